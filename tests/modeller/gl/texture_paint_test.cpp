#include "texture_paint.h"

#include <gtest/gtest.h>

#include "gl_headers.h"
#include "headless_gl.h"
#include "surface.h"
#include "temp_dir.h"
#include "texture_layout.h"
#include "tga_codec.h"
#include "tiny_meshes.h"

namespace tavro {
namespace {

constexpr int kW = 672, kH = 273;

struct PaintServices : SceneServices {
    std::vector<std::string> messages;
    int viewMadeCurrent = 0;
    void showMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
    void makeViewCurrent() override { ++viewMadeCurrent; }
};

struct Rgb {
    int r, g, b;
};

// The editor surface at its design size in a headless context: one white
// element (a quad mesh with texture name 9), the start-up name counter,
// and brush pictures written into a temporary program folder.
class TexturePaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl_ = std::make_unique<test::HeadlessGL>(kW, kH);
        if (!gl_->ok()) GTEST_SKIP() << "no headless GL context available";
        gl_->makeCurrent();
        setCurrentSurface(surface);
        scene.services = &services;
        scene.Geospheres.assign(1, std::vector<TGeosphera>(3));
        scene.live(0) = test::singleQuad();
        scene.live(0).map = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        scene.live(0).tex = 9;
        scene.TexturePixels.assign(1, {AByte(size_t(kW) * kH * 3, 255)});
        scene.CurrentTex = 9;
    }
    void TearDown() override
    {
        clearCurrentSurface();
        gl_.reset();
    }

    // A brush picture of w x h RGBA pixels of one colour under BrushFiles[index].
    void writeBrush(int index, uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba)
    {
        Picture p{.width = w, .height = h, .channels = 4, .pixels = {}};
        for (uint32_t i = 0; i < w * h; ++i) p.pixels.insert(p.pixels.end(), rgba.begin(), rgba.end());
        folder.write(BrushFiles[size_t(index)], encodeTga(p));
    }

    void clearTo(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    Rgb pixel(int x, int y)
    {
        uint8_t p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    std::array<float, 4> currentColour()
    {
        std::array<float, 4> c{};
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    }

    // Draws the editor as "Texture Edit" does, with the given paint colour.
    void drawEditor(PaintColour colour = {})
    {
        DrawTextureEditor(scene, kW, kH, colour, scene.TextureFileName);
    }

    std::unique_ptr<test::HeadlessGL> gl_;
    GLSurface surface{"texture editor"};
    Scene scene;
    PaintServices services;
    test::TempDir folder;
};

#define EXPECT_RGB(actual, R, G, B)           \
    do {                                      \
        const Rgb a_ = (actual);              \
        EXPECT_NEAR(a_.r, (R), 1) << "red";   \
        EXPECT_NEAR(a_.g, (G), 1) << "green"; \
        EXPECT_NEAR(a_.b, (B), 1) << "blue";  \
    } while (0)

// The editor shows the element's buffer texel for pixel, and leaves the
// paint colour current, blending on and the surface's own coordinates.
TEST_F(TexturePaint, EditorShowsTheBufferAndLeavesThePaintColour)
{
    AByte& buffer = scene.TexturePixels[0][0];
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 7 % 251);
    clearTo(0, 0, 0);
    drawEditor({10, 20, 30, 40});
    AByte shown(buffer.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, shown.data());
    EXPECT_TRUE(shown == buffer);
    const auto c = currentColour();
    EXPECT_NEAR(c[0] * 255, 10, 0.01);
    EXPECT_NEAR(c[3] * 255, 40, 0.01);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kW);
    EXPECT_EQ(viewport[3], kH);
}

// Painting at the vertex with texture coordinate (0.5, 0.5) hands the
// editor the position (336, 137), which stamps centred on surface point
// (336, 136): a 10-pixel stamp covers x 331..340 and y 131..140.
TEST_F(TexturePaint, StampLandsOnTheTexelOfTheTextureCoordinate)
{
    writeBrush(0, 4, 4, {255, 255, 255, 255});
    drawEditor({255, 0, 0, 255});
    const SurfacePoint at = EditorPositionOf({0.5f, 0.5f}, kW, kH);
    EXPECT_TRUE(StampBrush(scene, folder.path(), at.x, at.y, kH, 10));
    EXPECT_RGB(pixel(336, 136), 255, 0, 0);
    EXPECT_RGB(pixel(331, 131), 255, 0, 0);
    EXPECT_RGB(pixel(340, 140), 255, 0, 0);
    EXPECT_RGB(pixel(330, 136), 255, 255, 255);
    EXPECT_RGB(pixel(341, 136), 255, 255, 255);
    EXPECT_RGB(pixel(336, 130), 255, 255, 255);
    EXPECT_RGB(pixel(336, 141), 255, 255, 255);
    EXPECT_TRUE(services.messages.empty());
}

// The paint colour modulates the picture and its alpha scales the stamp:
// alpha 0 leaves the surface, white at 255 lays down the picture's colour
// weighted by the picture's own alpha.  Size 0 draws nothing.
TEST_F(TexturePaint, StampBlendsByPaintAlphaAndPictureAlpha)
{
    writeBrush(0, 4, 4, {200, 100, 40, 128});
    struct Case {
        const char* name;
        PaintColour colour;
        int size;
        Rgb centre;
    };
    // Over black: picture colour x 128 / 255.
    const Case cases[] = {
        {"alpha 0 leaves the surface", {255, 255, 255, 0}, 4, {0, 0, 0}},
        {"white at 255 copies the picture by its alpha", {255, 255, 255, 255}, 4, {100, 50, 20}},
        {"the paint colour multiplies the picture", {255, 0, 255, 255}, 4, {100, 0, 20}},
        {"size 0 stamps nothing", {255, 255, 255, 255}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawEditor(c.colour);
        clearTo(0, 0, 0);
        // Surface point (100, 100): the 4-pixel stamp covers pixels 98..101.
        StampBrush(scene, folder.path(), 100, kH - 100, kH, c.size);
        EXPECT_RGB(pixel(99, 99), c.centre.r, c.centre.g, c.centre.b);
        EXPECT_RGB(pixel(97, 99), 0, 0, 0);
    }
}

// Each stamp reads its picture again: a changed file shows at the next
// stamp; the picture follows BrushIndex.
TEST_F(TexturePaint, EveryStampReadsItsPictureFromTheFile)
{
    writeBrush(0, 4, 4, {255, 0, 0, 255});
    writeBrush(7, 8, 8, {0, 0, 255, 255});
    drawEditor({255, 255, 255, 255});
    StampBrush(scene, folder.path(), 100, kH - 100, kH, 4);
    EXPECT_RGB(pixel(99, 99), 255, 0, 0);
    writeBrush(0, 4, 4, {0, 255, 0, 255});
    StampBrush(scene, folder.path(), 100, kH - 100, kH, 4);
    EXPECT_RGB(pixel(99, 99), 0, 255, 0);
    scene.BrushIndex = 7;
    StampBrush(scene, folder.path(), 100, kH - 100, kH, 4);
    EXPECT_RGB(pixel(99, 99), 0, 0, 255);
}

// A missing picture: the loader's message at every stamp, the quad still
// drawn with whatever texture is bound.
TEST_F(TexturePaint, MissingBrushPictureShowsTheMessageAtEveryStamp)
{
    drawEditor({255, 255, 255, 255});
    clearTo(0, 0, 0);
    EXPECT_FALSE(StampBrush(scene, folder.path(), 100, kH - 100, kH, 4));
    EXPECT_FALSE(StampBrush(scene, folder.path(), 100, kH - 100, kH, 4));
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[0], "File not found  - " + (folder.path() / "round.tga").string());
    EXPECT_RGB(pixel(99, 99), 255, 255, 255);  // the element's white texture was bound
}

// The read-back takes the surface bottom row first, tightly packed, and
// sizes a wrong buffer to the surface.
TEST_F(TexturePaint, ReadBackIsBottomUpAndSizedToTheSurface)
{
    clearTo(0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kW, 1);
    clearTo(1, 0, 0);
    glScissor(kW - 1, kH - 1, 1, 1);
    clearTo(0, 1, 0);
    glDisable(GL_SCISSOR_TEST);
    scene.TexturePixels[0][0].resize(12);
    ReadTexturePixels(scene, 0, kW, kH);
    const AByte& b = scene.TexturePixels[0][0];
    ASSERT_EQ(b.size(), size_t(kW) * kH * 3);
    EXPECT_EQ(b[0], 255);  // bottom-left: red
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[size_t(kW) * 3 + 2], 255);  // second row: blue
    EXPECT_EQ(b[b.size() - 2], 255);        // top-right: green
    EXPECT_EQ(b[b.size() - 3], 0);
    ReadTexturePixels(scene, 5, kW, kH);  // no such element: nothing happens
}

TEST_F(TexturePaint, UploadMakesTheViewCurrentAndGivesTheTextureTheBuffer)
{
    AByte& buffer = scene.TexturePixels[0][0];
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i % 253);
    UploadTexturePixels(scene, kW, kH, 0);
    EXPECT_EQ(services.viewMadeCurrent, 1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), surface.glName(9));
    AByte image(buffer.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    EXPECT_TRUE(image == buffer);

    // A short buffer is not uploaded.
    scene.TexturePixels[0][0].assign(10, 0);
    UploadTexturePixels(scene, kW, kH, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    EXPECT_EQ(image[0], buffer[0]);
}

// "New Texture": the surface and then the buffer all white.
TEST_F(TexturePaint, ClearToWhiteThenReadBackMakesTheBufferWhite)
{
    scene.TexturePixels[0][0].assign(size_t(kW) * kH * 3, 7);
    ClearSurfaceWhite();
    ReadTexturePixels(scene, 0, kW, kH);
    for (uint8_t b : scene.TexturePixels[0][0]) ASSERT_EQ(b, 255);
}

// "UV unwrap" of a quad mesh: white lines along the four sides and the
// diagonal, whatever texture is bound; then the paint colour is current.
TEST_F(TexturePaint, UVLayoutDrawsWhiteLinesAndTheDiagonal)
{
    TGeosphera& quad = scene.live(0);
    quad.map = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
    scene.TexturePixels[0][0].assign(size_t(kW) * kH * 3, 0);
    drawEditor({1, 2, 3, 4});  // the element's black texture stays bound
    EXPECT_RGB(pixel(336, 136), 0, 0, 0);
    DrawUVLayout(scene, kW, kH, {1, 2, 3, 4});
    auto lit = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (pixel(x + dx, y + dy).r == 255 && pixel(x + dx, y + dy).b == 255) return true;
        return false;
    };
    // Corners at (168, 68) and (504, 205); the diagonal passes (336, 136).
    EXPECT_TRUE(lit(336, 136)) << "diagonal";
    EXPECT_TRUE(lit(336, 68)) << "bottom side";
    EXPECT_TRUE(lit(504, 136)) << "right side";
    EXPECT_TRUE(lit(336, 205)) << "top side";
    EXPECT_TRUE(lit(168, 136)) << "left side";
    EXPECT_FALSE(lit(250, 170)) << "inside the upper triangle";
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint mode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    const auto c = currentColour();
    EXPECT_NEAR(c[2] * 255, 3, 0.01);
}

// An element whose texture is a picture file that cannot be read: the
// message at every editor draw, the surface still drawn, nothing else.
TEST_F(TexturePaint, EditorRetriesAMissingPictureAtEveryDraw)
{
    scene.live(0).load = 1;
    scene.TextureFileName = (folder.path() / "gone.bmp").string();
    drawEditor();
    drawEditor();
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[1], "Error opening " + scene.TextureFileName);
    EXPECT_EQ(scene.live(0).tex, 9u);
    EXPECT_EQ(scene.CurrentTex, 9);
}

}  // namespace
}  // namespace tavro
