#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace tavro::test {

namespace {

class FontTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped()) return;
        setCurrentSurface(view);
        scene.services = &services;
    }
    void TearDown() override
    {
        clearCurrentSurface();
        GLTest::TearDown();
    }

    // Raster x after printing the text from x = 10.
    float advanceOf(std::u16string_view text)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, 0, kHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRasterPos2f(10, 10);
        PrintText(scene, text);
        GLfloat pos[4] = {};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
        return pos[0] - 10;
    }

    Scene scene;
    FrameServices services;
    GLSurface view{"PanelCentro"};
};

}  // namespace

// 256 lists, one per code; the base goes to the surface and the scene.
TEST_F(FontTest, BuildsOneListPerCode)
{
    const uint32_t base = BuildFont(scene, spellingGlyphs());
    ASSERT_NE(base, 0u);
    EXPECT_EQ(scene.FontBase, base);
    EXPECT_EQ(view.fontBase, base);
    EXPECT_TRUE(glIsList(base));
    EXPECT_TRUE(glIsList(base + 255));
    EXPECT_TRUE(services.errors.empty());
    // glyph c advances c + 1 pixels
    EXPECT_FLOAT_EQ(advanceOf(u"A"), 'A' + 1);
    EXPECT_FLOAT_EQ(advanceOf(u"\u00ff"), 256);
    // codes above 255 have no glyph and draw nothing
    EXPECT_FLOAT_EQ(advanceOf(u"A\u0100B\u4e00"), 'A' + 1 + 'B' + 1);
}

// The glyph bits land in the framebuffer as given (rows bottom-up, MSB
// first, rows padded to whole bytes only).
TEST_F(FontTest, DrawsTheGlyphBits)
{
    auto glyphs = spellingGlyphs();
    // 10 x 2: bottom row pixels 0 and 9, top row pixel 1
    glyphs['X'] = GlyphBitmap{10, 2, 0, 0, 12, {0x80, 0x40, 0x40, 0x00}};
    ASSERT_NE(BuildFont(scene, glyphs), 0u);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    DrawText2D(scene, u"X", 20, 30);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glFinish();
    auto lit = [](int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0] > 100 && p[0] == p[1] && p[1] == p[2];  // grey
    };
    EXPECT_TRUE(lit(20, 30));
    EXPECT_TRUE(lit(29, 30));
    EXPECT_TRUE(lit(21, 31));
    EXPECT_FALSE(lit(21, 30));
    EXPECT_FALSE(lit(20, 31));
}

// A wrong glyph set is refused with the font error and changes nothing.
TEST_F(FontTest, RefusesIncompleteGlyphs)
{
    scene.FontBase = 77;
    auto shortBits = spellingGlyphs();
    shortBits[65] = GlyphBitmap{9, 2, 0, 0, 10, {0xff, 0xff, 0xff}};  // needs 4 bytes
    auto negative = spellingGlyphs();
    negative[3].height = -1;
    const std::vector<std::vector<GlyphBitmap>> bad = {
        {}, std::vector<GlyphBitmap>(255), std::vector<GlyphBitmap>(257), shortBits, negative};
    for (const auto& glyphs : bad) {
        EXPECT_EQ(BuildFont(scene, glyphs), 0u);
        EXPECT_EQ(scene.FontBase, 77u);
        EXPECT_EQ(view.fontBase, 0u);
    }
    EXPECT_EQ(services.errors, std::vector<std::string>(bad.size(), "Error fonts! Error 41"));
    // empty glyphs (width or height 0) are fine: they only advance
    EXPECT_NE(BuildFont(scene, std::vector<GlyphBitmap>(256)), 0u);
}

// A glyph without ink (the blank) still moves the pen by its advance, alone
// and between letters.
TEST_F(FontTest, BlankGlyphAdvances)
{
    auto glyphs = spellingGlyphs();
    glyphs[' '] = GlyphBitmap{0, 0, 0, 0, 7, {}};
    ASSERT_NE(BuildFont(scene, glyphs), 0u);
    EXPECT_FLOAT_EQ(advanceOf(u" "), 7);
    EXPECT_FLOAT_EQ(advanceOf(u"A B"), 'A' + 1 + 7 + 'B' + 1);
}

// With GL objects shared, the second surface's font gets other lists; each
// surface prints with its own.
TEST_F(FontTest, EachSurfacePrintsWithItsOwnFont)
{
    GLSurface editor{"PanelCentroTex"};
    const uint32_t viewBase = BuildFont(scene, spellingGlyphs());
    setCurrentSurface(editor);
    auto wide = spellingGlyphs();
    for (auto& g : wide) g.advance += 100;
    const uint32_t editorBase = BuildFont(scene, wide);
    EXPECT_NE(viewBase, editorBase);
    EXPECT_EQ(scene.FontBase, editorBase);  // the font built last
    EXPECT_FLOAT_EQ(advanceOf(u"A"), 'A' + 101);
    setCurrentSurface(view);
    EXPECT_FLOAT_EQ(advanceOf(u"A"), 'A' + 1);
}

}  // namespace tavro::test
