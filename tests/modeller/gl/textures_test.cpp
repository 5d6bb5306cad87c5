#include "textures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../core/bmp_kinds.h"
#include "bmp_codec.h"
#include "headless_gl.h"
#include "jpeg_codec.h"
#include "surface.h"
#include "temp_dir.h"
#include "tga_codec.h"

namespace tavro {
namespace {

struct Message {
    std::string text, caption;
};

class TextureMessages : public SceneServices {
public:
    void showMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back({text, caption});
    }
    std::vector<Message> messages;
};

// A w x h picture with a different colour at every pixel (alpha varies too).
Picture pattern(uint32_t w, uint32_t h, uint32_t channels)
{
    Picture p{.width = w, .height = h, .channels = channels, .pixels = {}};
    p.pixels.assign(p.rowStride() * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                p.pixels[y * p.rowStride() + x * channels + c] = uint8_t(40 * x + 70 * y + 90 * c + 1);
    return p;
}

// The picture's pixels without row padding.
std::vector<uint8_t> tight(const Picture& p)
{
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.pixels.data() + y * p.rowStride();
        out.insert(out.end(), row, row + p.width * p.channels);
    }
    return out;
}

class TexturesTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped()) return;
        setCurrentSurface(surface);
        scene.Geospheres.assign(1, std::vector<TGeosphera>(3));
        scene.services = &services;
    }

    std::string write(const std::string& name, const std::string& bytes)
    {
        return dir.write(name, bytes).string();
    }

    // Level `level` of texture `name` of the surface, tightly packed.
    std::vector<uint8_t> image(uint32_t name, GLenum format, int level = 0)
    {
        surface.bindTexture(name);
        const int w = levelSize(name, GL_TEXTURE_WIDTH, level), h = levelSize(name, GL_TEXTURE_HEIGHT, level);
        std::vector<uint8_t> out(size_t(w) * h * (format == GL_RGBA ? 4 : 3));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return out;
    }

    int levelSize(uint32_t name, GLenum what, int level = 0)
    {
        surface.bindTexture(name);
        GLint v = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &v);
        return v;
    }

    GLint boundTexture()
    {
        GLint v = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
        return v;
    }

    GLSurface surface{"3D view"};
    Scene scene;
    TextureMessages services;
    test::TempDir dir;
};

// The ending is compared upper-cased; rows 5 pixels wide (15 bytes) reach
// the texture with their colours.
TEST_F(TexturesTest, BmpEndingInAnyCaseLoadsTheWholePicture)
{
    const Picture pic = pattern(5, 3, 3);
    const char* names[] = {"a.bmp", "b.BMP", "c.BmP"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        uint32_t tex = 77;
        LoadTexture(scene, write(n, encodeBmp24(pic)), tex);
        EXPECT_EQ(tex, uint32_t(scene.CurrentTex));
        EXPECT_EQ(image(tex, GL_RGB), tight(pic));
        EXPECT_EQ(boundTexture(), GLint(surface.glName(tex)));
    }
    EXPECT_EQ(scene.CurrentTex, 3);
    EXPECT_TRUE(services.messages.empty());

    GLint mode = 0, minFilter = 0, magFilter = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(mode, GL_MODULATE);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
}

// BMPs of every kind load the picture they store, as the 24-bit one does:
// colour tables, run-length data, 16- and 32-bit masks, OS/2 headers.
TEST_F(TexturesTest, BmpOfEveryKindLoadsThePictureItStores)
{
    for (const test::KindCase& c : test::kKinds) {
        SCOPED_TRACE(c.name);
        const test::TestPicture p = test::patterned(c.colours);
        std::vector<uint8_t> expected;  // rows bottom-up, tight
        for (int y = p.h - 1; y >= 0; --y)
            for (int x = 0; x < p.w; ++x)
                expected.insert(expected.end(), p.at(x, y).begin(), p.at(x, y).end());
        uint32_t tex = 0;
        ASSERT_TRUE(LoadTexture(scene, write("kind.bmp", test::bmpOfKind(p, c.kind)), tex));
        EXPECT_EQ(image(tex, GL_RGB), expected);
    }
    EXPECT_TRUE(services.messages.empty());
}

// Only the last four characters count: ".jpeg" and unknown endings load
// nothing and say nothing.
TEST_F(TexturesTest, UnknownEndingsLoadNothing)
{
    const std::string jpeg = encodeJpeg(pattern(8, 8, 3), 90);
    for (const char* n : {"p.jpeg", "p.png", "jpg", "p.jpg.txt"}) {
        SCOPED_TRACE(n);
        uint32_t tex = 77;
        LoadTexture(scene, write(n, jpeg), tex);
        EXPECT_EQ(tex, 77u);
    }
    EXPECT_EQ(scene.CurrentTex, 0);
    EXPECT_TRUE(services.messages.empty());
}

// At 10 one more name is made; from 11 on every load writes into the
// selected element's own texture.
TEST_F(TexturesTest, CounterAtElevenWritesIntoTheSelectedElementsTexture)
{
    scene.CurrentTex = 10;
    const Picture first = pattern(4, 2, 3), second = pattern(3, 3, 3);
    uint32_t tex = 0;
    LoadTexture(scene, write("first.bmp", encodeBmp24(first)), tex);
    EXPECT_EQ(tex, 1u);  // the surface's first name
    EXPECT_EQ(scene.CurrentTex, 11);

    scene.live(0).tex = 5;
    uint32_t again = 0;
    LoadTexture(scene, write("second.bmp", encodeBmp24(second)), again);
    EXPECT_EQ(again, 5u);
    EXPECT_EQ(scene.CurrentTex, 11);
    EXPECT_EQ(image(5, GL_RGB), tight(second));
    EXPECT_EQ(image(1, GL_RGB), tight(first));
    EXPECT_EQ(surface.generateTexture(), 2u) << "no name was made past the limit";
}

// A picture loaded into a given name fills that object and makes no name;
// a new element's texture gets a name of its own even past the counter's
// limit, also when its picture cannot be read.  The counter never moves.
TEST_F(TexturesTest, LoadsIntoAGivenNameAndIntoANewOne)
{
    const Picture picture = pattern(4, 2, 3);
    const std::string file = write("p.bmp", encodeBmp24(picture));
    scene.CurrentTex = 11;
    scene.live(0).tex = 5;
    EXPECT_TRUE(LoadTextureInto(scene, file, 8));
    EXPECT_EQ(boundTexture(), GLint(surface.glName(8)));
    EXPECT_EQ(image(8, GL_RGB), tight(picture));

    const uint32_t fresh = LoadNewTexture(scene, file);
    EXPECT_NE(fresh, 5u);
    EXPECT_NE(fresh, 8u);
    EXPECT_EQ(image(fresh, GL_RGB), tight(picture));
    const uint32_t unread = LoadNewTexture(scene, dir.file("none.bmp").string());
    EXPECT_NE(unread, fresh);
    EXPECT_NE(unread, 5u);
    EXPECT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(scene.CurrentTex, 11);
    EXPECT_EQ(image(5, GL_RGB), std::vector<uint8_t>{}) << "the selected element's texture is untouched";
}

// 24-bit rows of 15 bytes arrive intact; 32-bit pictures get RGBA and
// mipmaps; a 10-byte image ID field changes nothing.
TEST_F(TexturesTest, TgaPicturesOfBothDepths)
{
    const Picture rgb = pattern(5, 3, 3), rgba = pattern(4, 4, 4);
    uint32_t a = 0, b = 0, c = 0;
    LoadTexture(scene, write("rgb.tga", encodeTga(rgb)), a);
    LoadTexture(scene, write("rgba.TGA", encodeTga(rgba)), b);
    LoadTexture(
        scene, write("id.tga", encodeTga(rgba, {.runLength = true, .imageId = "0123456789", .footer = true})),
        c);
    ASSERT_TRUE(services.messages.empty());
    EXPECT_EQ(image(a, GL_RGB), tight(rgb));
    EXPECT_EQ(levelSize(a, GL_TEXTURE_WIDTH, 1), 0) << "RGB textures have no mipmaps";
    EXPECT_EQ(image(b, GL_RGBA), tight(rgba));
    EXPECT_EQ(levelSize(b, GL_TEXTURE_WIDTH, 1), 2);
    EXPECT_EQ(levelSize(b, GL_TEXTURE_WIDTH, 2), 1);
    EXPECT_EQ(image(c, GL_RGBA), tight(rgba));
}

TEST_F(TexturesTest, JpegLoadsAsOpaqueRgbaWithMipmaps)
{
    uint32_t tex = 0;
    LoadTexture(scene, write("p.JPG", encodeJpeg(pattern(16, 8, 3), 95)), tex);
    ASSERT_EQ(tex, 1u);
    EXPECT_EQ(levelSize(tex, GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(levelSize(tex, GL_TEXTURE_HEIGHT), 8);
    EXPECT_EQ(levelSize(tex, GL_TEXTURE_WIDTH, 1), 8);
    const std::vector<uint8_t> px = image(tex, GL_RGBA);
    for (size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 255);
}

// Failures show their box and change nothing: not the variable, not the
// counter, not the bound texture.
TEST_F(TexturesTest, FailuresShowTheirMessageAndChangeNothing)
{
    const std::string badTga = write("grey.tga", encodeTga(pattern(2, 2, 3)).replace(16, 1, 1, char(16)));
    const std::string shortBmp = write("short.bmp", encodeBmp24(pattern(4, 4, 3)).substr(0, 80));
    // An 8-bit picture whose 256-entry colour table runs past the file, and
    // a 2-bit one, a kind no tool writes.
    std::string palette = encodeBmp24(pattern(4, 4, 3)).substr(0, 54 + 100);
    palette[28] = 8;
    std::string twoBits = encodeBmp24(pattern(4, 4, 3));
    twoBits[28] = 2;
    const std::string shortTable = write("table.bmp", palette), unknownKind = write("two.bmp", twoBits);
    // A few hundred bytes declaring 64,250 x 64,250 pixels: refused on its
    // header, nothing allocated for it.
    const std::string hugeJpeg =
        write("huge.jpg", test::jpegWithFrameSize(encodeJpeg(pattern(8, 8, 3), 90), 64250, 64250));
    struct Case {
        std::string file;
        Message message;
    } cases[] = {
        {dir.file("none.bmp").string(), {"Error opening " + dir.file("none.bmp").string(), "BMP Unit"}},
        {shortBmp, {"Error reading bitmap data", "BMP Unit"}},
        {shortTable, {"Error reading palette", "BMP Unit"}},
        {unknownKind, {"Error reading bitmap data", "BMP Unit"}},
        {dir.file("none.jpg").string(),
         {"Couldn't load JPG - \"" + dir.file("none.jpg").string() + "\"", "BMP Unit"}},
        {hugeJpeg, {"Couldn't load JPG - \"" + hugeJpeg + "\"", "BMP Unit"}},
        {dir.file("none.tga").string(),
         {"File not found  - " + dir.file("none.tga").string(), "TGA Texture"}},
        {badTga,
         {"Couldn't load \"" + badTga + "\". Only 24 and 32 bit TGA files supported.", "TGA File Error"}},
    };
    surface.bindTexture(42);
    const GLint bound = boundTexture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        services.messages.clear();
        uint32_t tex = 77;
        LoadTexture(scene, c.file, tex);
        EXPECT_EQ(tex, 77u);
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0].text, c.message.text);
        EXPECT_EQ(services.messages[0].caption, c.message.caption);
        EXPECT_EQ(boundTexture(), bound);
    }
    EXPECT_EQ(scene.CurrentTex, 0);
}

TEST_F(TexturesTest, BlankTextureIsWrittenAndLoadsWhite)
{
    write("circ3.bmp", "an older file");
    ASSERT_TRUE(CreateBlankTexture(dir.path(), 3));
    uint32_t tex = 0;
    ASSERT_TRUE(LoadBMPTexture(scene, dir.file("circ3.bmp").string(), tex));
    EXPECT_EQ(levelSize(tex, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(levelSize(tex, GL_TEXTURE_HEIGHT), 512);
    for (uint8_t b : image(tex, GL_RGB)) ASSERT_EQ(b, 255);
    EXPECT_FALSE(CreateBlankTexture(dir.file("no such folder"), 1));
}

// The generated program folder: start-up's nine loads give names 1 to 9
// without a message.
TEST_F(TexturesTest, StartupLoadsTheNinePictures)
{
    const char* programDir = std::getenv("TAVRO_PROGRAM_DIR");
    if (!programDir) GTEST_SKIP() << "TAVRO_PROGRAM_DIR not set (run through ctest)";
    LoadStartupTextures(scene, programDir);
    for (const auto& m : services.messages) ADD_FAILURE() << m.caption << ": " << m.text;
    EXPECT_EQ(scene.CurrentTex, 9);
    EXPECT_EQ(scene.EditTexture, 9u);
    EXPECT_EQ(scene.live(0).tex, 9u);
    EXPECT_EQ(scene.TextureFileName, "circ0.bmp");
    EXPECT_EQ(boundTexture(), GLint(surface.glName(9)));
    GLint wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_CLAMP);
    for (uint32_t name = 1; name <= 8; ++name) {
        SCOPED_TRACE(BrushFiles[name - 1]);
        EXPECT_GT(levelSize(name, GL_TEXTURE_WIDTH), 0);
        EXPECT_GT(levelSize(name, GL_TEXTURE_WIDTH, 1), 0) << "brush pictures have mipmaps";
        GLint alphaBits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
        EXPECT_GT(alphaBits, 0);
    }
    EXPECT_EQ(levelSize(9, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(levelSize(9, GL_TEXTURE_HEIGHT), 512);
}

}  // namespace
}  // namespace tavro
