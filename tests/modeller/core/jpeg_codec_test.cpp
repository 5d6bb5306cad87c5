#include "jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "picture_bytes.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::bytesOf;

// A w x h RGB picture (bottom-up) whose top half is red and bottom half blue.
Picture redOverBlue(uint32_t w, uint32_t h)
{
    Picture p{.width = w, .height = h, .channels = 3, .pixels = {}};
    p.pixels.assign(p.rowStride() * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) p.pixels[y * p.rowStride() + 3 * x + (y >= h / 2 ? 0 : 2)] = 255;
    return p;
}

// Colour of pixel (x, y) of an RGBA picture, rows counted from the bottom.
std::array<int, 4> at(const Picture& p, uint32_t x, uint32_t y)
{
    const uint8_t* q = &p.pixels[(size_t(y) * p.width + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

void expectNear(std::array<int, 4> got, std::array<int, 4> want)
{
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 12) << "channel " << c;
}

// Picture rows come top first in the file; the texture wants the bottom row first.
TEST(JpegCodec, DecodesFullSizeBottomUpWithOpaqueAlpha)
{
    const std::string file = encodeJpeg(redOverBlue(21, 16), 95);
    ASSERT_FALSE(file.empty());
    const PictureResult r = decodeJpeg(bytesOf(file));
    ASSERT_TRUE(r.ok()) << r.detail;
    ASSERT_EQ(r.picture.width, 21u);
    ASSERT_EQ(r.picture.height, 16u);
    ASSERT_EQ(r.picture.channels, 4u);
    ASSERT_EQ(r.picture.pixels.size(), 21u * 16 * 4);
    expectNear(at(r.picture, 3, 1), {0, 0, 255, 255});    // bottom: blue
    expectNear(at(r.picture, 17, 14), {255, 0, 0, 255});  // top: red
    for (size_t i = 3; i < r.picture.pixels.size(); i += 4) ASSERT_EQ(r.picture.pixels[i], 255);
}

TEST(JpegCodec, DecodesGreyAndCmykPictures)
{
    const PictureResult grey = decodeJpeg(bytesOf(encodeJpeg(redOverBlue(8, 8), 95, JpegColour::kGrey)));
    ASSERT_TRUE(grey.ok()) << grey.detail;
    const auto g = at(grey.picture, 2, 6);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
    EXPECT_EQ(g[3], 255);

    // Adobe CMYK stores 255 - ink: no cyan, full magenta, no yellow, no black.
    Picture cmyk{.width = 8, .height = 8, .channels = 4, .pixels = {}};
    for (int i = 0; i < 64; ++i) cmyk.pixels.insert(cmyk.pixels.end(), {255, 0, 255, 255});
    const PictureResult m = decodeJpeg(bytesOf(encodeJpeg(cmyk, 95, JpegColour::kCmyk)));
    ASSERT_TRUE(m.ok()) << m.detail;
    expectNear(at(m.picture, 4, 4), {255, 0, 255, 255});
}

// A cut inside the headers is refused; a cut inside the coded data decodes
// as far as it goes.  No length may crash or read outside the bytes.
TEST(JpegCodec, TruncatedFiles)
{
    const std::string file = encodeJpeg(redOverBlue(64, 48), 90);
    const size_t scanStart = file.find("\xFF\xDA");
    ASSERT_NE(scanStart, std::string::npos);
    for (size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        const PictureResult r = decodeJpeg(bytesOf(file.substr(0, n)));
        if (n <= scanStart) {
            EXPECT_EQ(r.error, PictureError::kJpegRead);
        } else if (r.ok()) {
            EXPECT_EQ(r.picture.pixels.size(), 64u * 48 * 4);
        }
    }
    const PictureResult half = decodeJpeg(bytesOf(file.substr(0, (scanStart + file.size()) / 2)));
    ASSERT_TRUE(half.ok()) << half.detail;
    EXPECT_EQ(half.picture.width, 64u);
}

TEST(JpegCodec, RefusesGarbageAndOversizePictures)
{
    EXPECT_EQ(decodeJpeg({}).error, PictureError::kJpegRead);
    EXPECT_EQ(decodeJpeg(bytesOf("not a picture at all")).error, PictureError::kJpegRead);
    const std::string file = encodeJpeg(redOverBlue(64, 48), 90);
    EXPECT_EQ(decodeJpeg(bytesOf(file), 64 * 48 - 1).error, PictureError::kJpegRead);
    EXPECT_TRUE(decodeJpeg(bytesOf(file), 64 * 48).ok());
}

TEST(JpegCodec, MissingFileIsAReadError)
{
    test::TempDir dir;
    EXPECT_EQ(loadJpegFile(dir.file("none.jpg").string()).error, PictureError::kJpegRead);
    const auto path = dir.write("ok.jpg", encodeJpeg(redOverBlue(8, 8), 90));
    EXPECT_TRUE(loadJpegFile(path.string()).ok());
}

}  // namespace
}  // namespace tavro
