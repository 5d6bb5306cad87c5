#include "jpeg_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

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

// A w x h RGB picture with detail at every scale: a stretched ramp, a wave
// and an exclusive-or pattern, one in each channel.
Picture textured(uint32_t w, uint32_t h)
{
    Picture p{.width = w, .height = h, .channels = 3, .pixels = {}};
    p.pixels.assign(p.rowStride() * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* q = &p.pixels[y * p.rowStride() + 3 * x];
            q[0] = uint8_t(x * x / 7 + y);
            q[1] = uint8_t(128 + 100 * std::sin(x * 0.01 + y * 0.02));
            q[2] = uint8_t(x ^ y);
        }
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
    // A progressive picture adds libjpeg's coefficients, 128 bytes an 8 x 8
    // block: at 4:2:0, 65 x 40 pixels are 9 x 5 luma blocks, rounded up to
    // 10 x 6 by the 2 x 2 sampling, and 5 x 3 blocks of each chroma channel.
    const std::string progressive =
        encodeJpeg(redOverBlue(65, 40), 90, JpegColour::kColour, {.scans = JpegScans::kProgressive});
    const size_t needed = 65 * 40 * 4 + (10 * 6 + 2 * 5 * 3) * 128;
    EXPECT_EQ(decodeJpeg(bytesOf(progressive), needed - 1).error, PictureError::kJpegRead);
    EXPECT_TRUE(decodeJpeg(bytesOf(progressive), needed).ok());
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

// The most address space this process has had mapped at once (VmPeak; a
// forked child starts from what it maps at the fork), 0 when unknown.
size_t peakMappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0) return size_t(std::stoull(line.substr(7))) << 10;
    return 0;
}

// Guards a progressive JPEG taking up to 2.6 times the bound: for a picture
// coded in several scans libjpeg keeps every block's coefficients (6 bytes
// a pixel at 4:4:4, 3 at 4:2:0) beside our 4 bytes a pixel, and only ours
// were counted.  About 550 bytes declaring 16,384 x 16,384 pixels, the
// bound exactly when decoded, read as a grey picture at a peak of 2.6 GB
// (1.8 GB at 4:2:0) after seconds of work.  Now such a file is refused on
// its headers: a process that may map a little more than the bound ends
// with the refusal, having mapped hardly anything for it.
TEST(JpegCodec, MultiScanFrameOverTheBoundIsRefusedBeforeAllocating)
{
    test::TempDir dir;
    struct Case {
        const char* name;
        JpegLayout layout;
    };
    const Case cases[] = {
        {"progressive 4:4:4", {.scans = JpegScans::kProgressive, .fullChroma = true}},
        {"progressive 4:2:0", {.scans = JpegScans::kProgressive, .fullChroma = false}},
        {"a scan per channel 4:2:0", {.scans = JpegScans::kPerChannel, .fullChroma = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string huge = test::jpegWithFrameSize(
            encodeJpeg(redOverBlue(16, 16), 90, JpegColour::kColour, c.layout), 16384, 16384);
        ASSERT_FALSE(huge.empty());
        ASSERT_LT(huge.size(), 1000u);
        const std::string file = dir.write("huge.jpg", huge).string();
        const test::CappedEnd end =
            test::runWithMemoryCap(kMaxExpandedPictureBytes + (size_t(64) << 20), [&] {
                const size_t before = peakMappedBytes();
                const PictureResult r = loadJpegFile(file);
                const size_t taken = peakMappedBytes() - before;
                return before != 0 && taken < (size_t(16) << 20) && r.error == PictureError::kJpegRead &&
                       r.picture.pixels.empty() && r.picture.width == 0;
            });
        EXPECT_EQ(end, test::CappedEnd::kTrue);
    }
}

// Progressive pictures, as cameras and painting programs write them, and
// pictures with a scan per channel keep reading at their size, to the very
// pixels of the same picture coded in one scan (libjpeg's coefficients are
// the same, only their order in the file differs).
TEST(JpegCodec, MultiScanPicturesReadAsTheirSingleScanTwin)
{
    const Picture picture = textured(3001, 2003);
    for (const bool fullChroma : {true, false}) {
        SCOPED_TRACE(fullChroma ? "4:4:4" : "4:2:0");
        const PictureResult one =
            decodeJpeg(bytesOf(encodeJpeg(picture, 90, JpegColour::kColour, {.fullChroma = fullChroma})));
        ASSERT_TRUE(one.ok()) << one.detail;
        for (const JpegScans scans : {JpegScans::kProgressive, JpegScans::kPerChannel}) {
            SCOPED_TRACE(scans == JpegScans::kProgressive ? "progressive" : "a scan per channel");
            const std::string file =
                encodeJpeg(picture, 90, JpegColour::kColour, {.scans = scans, .fullChroma = fullChroma});
            size_t scanCount = 0;  // start-of-scan markers
            for (size_t pos = file.find("\xFF\xDA"); pos != std::string::npos;
                 pos = file.find("\xFF\xDA", pos + 2))
                ++scanCount;
            EXPECT_GE(scanCount, 3u);
            const PictureResult r = decodeJpeg(bytesOf(file));
            ASSERT_TRUE(r.ok()) << r.detail;
            EXPECT_EQ(r.picture.width, 3001u);
            EXPECT_EQ(r.picture.height, 2003u);
            EXPECT_TRUE(r.picture.pixels == one.picture.pixels);
        }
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
