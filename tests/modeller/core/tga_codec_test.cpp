#include "tga_codec.h"

#include <gtest/gtest.h>

#include "memory_cap.h"
#include "picture_bytes.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::bytesOf;
using test::tgaHeader;

// Stored pixel i of a picture: blue, green, red (, alpha), all distinct.
std::string storedPixel(int i, int bpp)
{
    std::string s{char(i), char(100 + i), char(200 + i)};
    if (bpp == 4) s += char(50 + i);
    return s;
}

std::string storedPixels(int count, int bpp)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += storedPixel(i, bpp);
    return s;
}

// Checks that pixel i of the picture (in stored order, rows padded) is
// storedPixel(index(i)) with red and blue exchanged.
template <class Index>
void expectPixels(const PictureResult& r, uint32_t w, uint32_t h, int bpp, Index index)
{
    ASSERT_TRUE(r.ok()) << r.detail;
    ASSERT_EQ(r.picture.width, w);
    ASSERT_EQ(r.picture.height, h);
    ASSERT_EQ(r.picture.channels, uint32_t(bpp));
    const size_t stride = (w * bpp + 3) / 4 * 4;
    ASSERT_EQ(r.picture.pixels.size(), stride * h);
    for (uint32_t i = 0; i < w * h; ++i) {
        SCOPED_TRACE(i);
        const std::string s = storedPixel(index(i), bpp);
        const uint8_t* p = &r.picture.pixels[(i / w) * stride + (i % w) * bpp];
        EXPECT_EQ(p[0], uint8_t(s[2]));
        EXPECT_EQ(p[1], uint8_t(s[1]));
        EXPECT_EQ(p[2], uint8_t(s[0]));
        if (bpp == 4) {
            EXPECT_EQ(p[3], uint8_t(s[3]));
        }
    }
}

auto identity = [](uint32_t i) { return int(i); };

// 5 x 3 bytes a row is not a multiple of 4: rows must reach the picture
// intact in padded rows, in stored order.
TEST(TgaCodec, ReadsUncompressedPicturesOfBothDepths)
{
    for (int bpp : {3, 4}) {
        SCOPED_TRACE(bpp);
        const std::string file = tgaHeader(2, 5, 3, uint8_t(bpp * 8)) + storedPixels(15, bpp);
        expectPixels(decodeTga(bytesOf(file)), 5, 3, bpp, identity);
    }
}

// A 10-byte image ID field is skipped; a footer after the pixels is ignored.
TEST(TgaCodec, SkipsImageIdAndIgnoresFooter)
{
    const std::string pixels = storedPixels(6, 4);
    const std::string footer = std::string(8, '\0') + "TRUEVISION-XFILE." + '\0';
    const std::string file = tgaHeader(2, 3, 2, 32, 10) + "0123456789" + pixels + footer;
    expectPixels(decodeTga(bytesOf(file)), 3, 2, 4, identity);
}

// Packets cross row ends: a run of four over rows 0 and 1, then raw pixels.
//   row 0: R R R      (run of 4: pixel 7)
//   row 1: R 1 2      (raw 2: pixels 1, 2)
TEST(TgaCodec, DecodesRunLengthPacketsAcrossRows)
{
    for (int bpp : {3, 4}) {
        SCOPED_TRACE(bpp);
        const std::string file = tgaHeader(10, 3, 2, uint8_t(bpp * 8)) + char(0x83) + storedPixel(7, bpp) +
                                 char(0x01) + storedPixel(1, bpp) + storedPixel(2, bpp) + "trailing bytes";
        const int expected[] = {7, 7, 7, 7, 1, 2};
        expectPixels(decodeTga(bytesOf(file)), 3, 2, bpp, [&](uint32_t i) { return expected[i]; });
    }
}

// The origin bits of the image descriptor: a picture stored from its top
// row or right to left comes out bottom row first, left to right, for raw
// and run-length data alike.  Stored pixel i sits at column i % 3, stored
// row i / 3 of a 3 x 2 picture.
TEST(TgaCodec, HonoursTheOriginBits)
{
    struct Case {
        const char* name;
        uint8_t descriptorBits;
        int expected[6];  // stored pixel shown at picture pixel i (bottom row first)
    } cases[] = {
        {"bottom left", 0x00, {0, 1, 2, 3, 4, 5}},
        {"top left", 0x20, {3, 4, 5, 0, 1, 2}},
        {"bottom right", 0x10, {2, 1, 0, 5, 4, 3}},
        {"top right", 0x30, {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        for (int type : {2, 10}) {
            for (int bpp : {3, 4}) {
                SCOPED_TRACE(testing::Message() << c.name << ", type " << type << ", bpp " << bpp);
                std::string file = tgaHeader(uint8_t(type), 3, 2, uint8_t(bpp * 8));
                file[17] = char(file[17] | c.descriptorBits);
                if (type == 10) file += char(0x05);  // one raw packet of six pixels
                file += storedPixels(6, bpp);
                expectPixels(decodeTga(bytesOf(file)), 3, 2, bpp, [&](uint32_t i) { return c.expected[i]; });
            }
        }
        // Pictures without pixels stay empty.
        std::string empty = tgaHeader(2, 0, 2, 24);
        empty[17] = char(empty[17] | c.descriptorBits);
        expectPixels(decodeTga(bytesOf(empty)), 0, 2, 3, identity);
    }
}

TEST(TgaCodec, RunLengthWriterMatchesUncompressed)
{
    Picture p{.width = 7, .height = 5, .channels = 3, .pixels = {}};
    p.pixels.assign(p.rowStride() * p.height, 0);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                p.pixels[y * p.rowStride() + 3 * x + c] = uint8_t(x < 4 ? 9 * c : x * y + c);
    const std::string raw = encodeTga(p),
                      rle = encodeTga(p, {.runLength = true, .imageId = {}, .footer = true});
    EXPECT_LT(rle.size(), raw.size());
    const PictureResult a = decodeTga(bytesOf(raw)), b = decodeTga(bytesOf(rle));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.picture.pixels, p.pixels);
    EXPECT_EQ(b.picture.pixels, p.pixels);
}

// Packets that would write past the last pixel, or that stop before the
// picture is full, are refused instead of leaving the buffer.
TEST(TgaCodec, RefusesRunLengthDataThatOverrunsOrEndsEarly)
{
    struct Case {
        const char* name;
        std::string packets;
    } cases[] = {
        {"run past the end", char(0x86) + storedPixel(1, 3)},
        {"raw past the end", char(0x06) + storedPixels(7, 3)},
        {"ends after a full packet", char(0x83) + storedPixel(1, 3)},
        {"ends inside a run pixel", std::string(1, char(0x85)) + "ab"},
        {"ends inside raw pixels", char(0x05) + storedPixels(5, 3)},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeTga(bytesOf(tgaHeader(10, 3, 2, 24) + c.packets)).error, PictureError::kTgaData);
    }
}

TEST(TgaCodec, RefusesOtherKindsWithTheirErrors)
{
    struct Case {
        const char* name;
        std::string header;
        PictureError error;
    } cases[] = {
        {"16-bit", tgaHeader(2, 2, 2, 16), PictureError::kTgaDepth},
        {"8-bit", tgaHeader(10, 2, 2, 8), PictureError::kTgaDepth},
        {"grey-scale", tgaHeader(3, 2, 2, 8), PictureError::kTgaType},
        {"colour-mapped image type", tgaHeader(1, 2, 2, 8, 0, 1), PictureError::kTgaType},
        {"colour map with true colour", tgaHeader(2, 2, 2, 24, 0, 1), PictureError::kTgaColorMapped},
        {"run-length grey", tgaHeader(11, 2, 2, 8), PictureError::kTgaType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeTga(bytesOf(c.header + std::string(64, '\0'))).error, c.error);
    }
}

TEST(TgaCodec, RefusesTruncatedFilesAtEveryLength)
{
    const std::string files[] = {
        tgaHeader(2, 3, 2, 24, 4) + "abcd" + storedPixels(6, 3),
        tgaHeader(10, 3, 2, 32, 4) + "abcd" + char(0x82) + storedPixel(1, 4) + char(0x02) +
            storedPixels(3, 4),
    };
    for (const std::string& file : files) {
        ASSERT_TRUE(decodeTga(bytesOf(file)).ok());
        for (size_t n = 0; n < file.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(decodeTga(bytesOf(file.substr(0, n))).error, PictureError::kTgaData);
        }
    }
}

// A header promising a huge picture over a few bytes is refused before any
// buffer of that size is made.
TEST(TgaCodec, RefusesHugeHeadersOverShortData)
{
    EXPECT_EQ(decodeTga(bytesOf(tgaHeader(2, 65535, 65535, 32) + "tiny")).error, PictureError::kTgaData);
    EXPECT_EQ(decodeTga(bytesOf(tgaHeader(10, 65535, 65535, 32) + "tiny")).error, PictureError::kTgaData);
    EXPECT_EQ(decodeTga(bytesOf(tgaHeader(10, 64250, 64250, 32) + std::string(160, '\xFF'))).error,
              PictureError::kTgaData);
}

// Guards the memory against a run-length picture far larger than its file:
// each run packet of five bytes gives 128 pixels, so 10 MB of packets asked
// for a picture past 1 GiB, and a 168 MB file for 17 GB.  Such a picture is
// refused before anything is allocated for it: in a process that may map
// only 256 MB more, decoding it ends with the refusal.
TEST(TgaCodec, RunLengthPicturePastOneGibIsRefusedBeforeAllocating)
{
    const uint16_t w = 16384, h = 16385;  // 4 bytes a pixel: 64 KiB past 1 GiB
    const uint64_t packets = (uint64_t(w) * h + 127) / 128;
    std::string file = tgaHeader(10, w, h, 32);
    file.reserve(file.size() + packets * 5);
    for (uint64_t k = 0; k < packets; ++k) file += std::string("\xFF\x10\x20\x30\xFF", 5);
    const test::CappedEnd end = test::runWithMemoryCap(size_t(256) << 20, [&] {
        const PictureResult r = decodeTga(bytesOf(file));
        return r.error == PictureError::kTgaData && r.picture.pixels.empty();
    });
    EXPECT_EQ(end, test::CappedEnd::kTrue);
}

TEST(TgaCodec, MissingFileIsNotFoundAndFolderUnreadable)
{
    test::TempDir dir;
    EXPECT_EQ(loadTgaFile(dir.file("none.tga").string()).error, PictureError::kTgaNotFound);
    EXPECT_EQ(loadTgaFile(dir.path().string()).error, PictureError::kTgaData);
}

TEST(PictureMessages, TextsAndCaptions)
{
    const std::string f = "/p/brush.tga";
    struct Case {
        PictureError error;
        const char* text;
        const char* caption;
    } cases[] = {
        {PictureError::kBmpOpen, "Error opening /p/brush.tga", "BMP Unit"},
        {PictureError::kBmpPalette, "Error reading palette", "BMP Unit"},
        {PictureError::kBmpData, "Error reading bitmap data", "BMP Unit"},
        {PictureError::kJpegRead, "Couldn't load JPG - \"/p/brush.tga\"", "BMP Unit"},
        {PictureError::kTgaNotFound, "File not found  - /p/brush.tga", "TGA Texture"},
        {PictureError::kTgaType, "Couldn't load \"/p/brush.tga\". Only 24 and 32bit TGA supported.",
         "TGA File Error"},
        {PictureError::kTgaColorMapped,
         "Couldn't load \"/p/brush.tga\". Colormapped TGA files not supported.", "TGA File Error"},
        {PictureError::kTgaDepth, "Couldn't load \"/p/brush.tga\". Only 24 and 32 bit TGA files supported.",
         "TGA File Error"},
        {PictureError::kTgaData, "Couldn't read file \"/p/brush.tga\".", "TGA File Error"},
    };
    for (const auto& c : cases) {
        const PictureMessage m = pictureErrorMessage(c.error, f);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.caption, c.caption);
    }
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// Storage handed back for reuse may hold anything: row padding must still
// come out zero and the pixels right.
TEST(TgaCodec, ReusedStorageGivesTheSamePicture)
{
    const std::string file = tgaHeader(10, 5, 3, 24) + char(0x8E) + storedPixel(4, 3);
    const PictureResult fresh = decodeTga(bytesOf(file));
    const PictureResult reused = decodeTga(bytesOf(file), std::vector<uint8_t>(100, 0xEE));
    ASSERT_TRUE(fresh.ok() && reused.ok());
    EXPECT_EQ(reused.picture.pixels, fresh.picture.pixels);
    EXPECT_EQ(fresh.picture.pixels[15], 0);
}

}  // namespace
}  // namespace tavro
