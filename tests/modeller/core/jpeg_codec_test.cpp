#include "jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "memory_cap.h"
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
    // The bound counts the decoded bytes, four a pixel.
    EXPECT_EQ(decodeJpeg(bytesOf(file), 64 * 48 * 4 - 1).error, PictureError::kJpegRead);
    EXPECT_TRUE(decodeJpeg(bytesOf(file), 64 * 48 * 4).ok());
}

// Guards "Load Texture" filling the memory: a couple of hundred bytes whose
// frame header declares 64,250 x 64,250 pixels (16 GB decoded) made the
// reader allocate and fill the whole picture.  Such a picture, and one just
// past 1 GiB of decoded pixels, is refused as an unreadable JPEG before any
// pixel is allocated: in a process that may map only 256 MB more, reading
// it from a file ends with the refusal, not with a failed allocation.
TEST(JpegCodec, HugeFrameOverAFewBytesIsRefusedBeforeAllocating)
{
    const std::string tiny = encodeJpeg(redOverBlue(8, 8), 90, JpegColour::kGrey);
    test::TempDir dir;
    struct Case {
        const char* name;
        uint16_t width, height;
    };
    const Case cases[] = {
        {"64,250 x 64,250", 64250, 64250},
        {"a row past 1 GiB", 16384, 16385},
        {"the largest frame the decoder takes", 65500, 65500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string huge = test::jpegWithFrameSize(tiny, c.width, c.height);
        ASSERT_FALSE(huge.empty());
        ASSERT_LT(huge.size(), 400u);
        const std::string file = dir.write("huge.jpg", huge).string();
        const test::CappedEnd end = test::runWithMemoryCap(size_t(256) << 20, [&] {
            const PictureResult r = loadJpegFile(file);
            return r.error == PictureError::kJpegRead && r.picture.pixels.empty() && r.picture.width == 0;
        });
        EXPECT_EQ(end, test::CappedEnd::kTrue);
    }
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
