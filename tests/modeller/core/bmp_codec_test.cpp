#include "bmp_codec.h"

#include <gtest/gtest.h>

#include "picture_bytes.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::BmpHeader;
using test::bytesOf;

// Stored colour of pixel (x, y): distinct in every row and column.
uint8_t blueAt(uint32_t x, uint32_t)
{
    return uint8_t(10 * x + 1);
}
uint8_t greenAt(uint32_t, uint32_t y)
{
    return uint8_t(100 + 7 * y);
}
uint8_t redAt(uint32_t x, uint32_t y)
{
    return uint8_t(200 + x + 3 * y);
}

// Pixel rows of a w x h picture as stored: blue, green, red (and a fourth
// byte for 32 bits), rows padded with zeros to 4 bytes (`padByte` lets a
// test dirty the padding), bottom row first unless `topDown`.
std::string storedRows(uint32_t w, uint32_t h, char padByte = 0, int bytesPerPixel = 3, bool topDown = false)
{
    std::string s;
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t y = topDown ? h - 1 - i : i;
        for (uint32_t x = 0; x < w; ++x) {
            s += char(blueAt(x, y));
            s += char(greenAt(x, y));
            s += char(redAt(x, y));
            if (bytesPerPixel == 4) s += char(0x80 + x);
        }
        while (s.size() % 4) s += padByte;
    }
    return s;
}

void expectPicture(const PictureResult& r, uint32_t w, uint32_t h)
{
    ASSERT_TRUE(r.ok()) << r.detail;
    ASSERT_EQ(r.picture.width, w);
    ASSERT_EQ(r.picture.height, h);
    ASSERT_EQ(r.picture.channels, 3u);
    const size_t stride = (w * 3 + 3) / 4 * 4;
    ASSERT_EQ(r.picture.rowStride(), stride);
    ASSERT_EQ(r.picture.pixels.size(), stride * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const uint8_t* p = &r.picture.pixels[y * stride + 3 * x];
            EXPECT_EQ(p[0], redAt(x, y));
            EXPECT_EQ(p[1], greenAt(x, y));
            EXPECT_EQ(p[2], blueAt(x, y));
        }
        for (size_t i = w * 3; i < stride; ++i)
            EXPECT_EQ(r.picture.pixels[y * stride + i], 0) << "pad of row " << y;
    }
}

// A 5-pixel-wide picture has 15-byte rows padded to 16: every row must come
// out with its own colours whether biSizeImage is given or 0.
TEST(BmpCodec, ReadsPaddedRowsWithAndWithoutSizeImage)
{
    const std::string rows = storedRows(5, 3, char(0xEE));
    struct Case {
        const char* name;
        uint32_t sizeImage;
        std::string extra;
    } cases[] = {
        {"biSizeImage 0", 0, ""},
        {"exact biSizeImage", uint32_t(rows.size()), ""},
        {"biSizeImage with trailing bytes", uint32_t(rows.size() + 4), "tail"},
        // Files that other programs write and every viewer shows: the size
        // field is off, the file holds every row.
        {"biSizeImage 40 bytes beyond the file", uint32_t(rows.size() + 40), ""},
        {"biSizeImage of unpadded rows", 5 * 3 * 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpHeader h{.width = 5, .height = 3, .sizeImage = c.sizeImage};
        expectPicture(decodeBmp(bytesOf(h.bytes() + rows + c.extra)), 5, 3);
    }
}

// A size field larger than the rows does not excuse rows that are missing.
TEST(BmpCodec, RowsMissingAreRefusedWhateverTheSizeField)
{
    const std::string rows = storedRows(5, 3);
    for (uint32_t sizeImage : {0u, uint32_t(rows.size()), uint32_t(rows.size() + 40)}) {
        const std::string file = BmpHeader{.width = 5, .height = 3, .sizeImage = sizeImage}.bytes() + rows;
        for (size_t cut = 1; cut <= rows.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << sizeImage << " less " << cut);
            EXPECT_EQ(decodeBmp(bytesOf(file.substr(0, file.size() - cut))).error, PictureError::kBmpData);
        }
    }
}

TEST(BmpCodec, SkipsTheColourTable)
{
    BmpHeader h{.width = 2, .height = 2, .clrUsed = 3};
    expectPicture(decodeBmp(bytesOf(h.bytes() + std::string(12, 'p') + storedRows(2, 2))), 2, 2);
}

TEST(BmpCodec, RefusesTruncatedFilesAtEveryLength)
{
    BmpHeader h{.width = 3, .height = 2, .clrUsed = 1};
    const std::string file = h.bytes() + "pal!" + storedRows(3, 2);
    ASSERT_TRUE(decodeBmp(bytesOf(file)).ok());
    for (size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        const PictureResult r = decodeBmp(bytesOf(file.substr(0, n)));
        const bool inPalette = n >= 54 && n < 58;
        EXPECT_EQ(r.error, inPalette ? PictureError::kBmpPalette : PictureError::kBmpData);
        EXPECT_TRUE(r.picture.pixels.empty());
    }
}

// The forms common tools write by default all give the same picture.
TEST(BmpCodec, ReadsTheFormsToolsWrite)
{
    const std::string rows24 = storedRows(5, 3), rows32 = storedRows(5, 3, 0, 4);
    const std::string down24 = storedRows(5, 3, 0, 3, true), down32 = storedRows(5, 3, 0, 4, true);
    std::string masks;
    for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) test::appendLE32(masks, m);
    struct Case {
        const char* name;
        BmpHeader header;
        std::string between, rows;  // what lies between the headers and the rows
    } cases[] = {
        {"V4 header", {.width = 5, .height = 3, .infoSize = 108, .offBits = 122}, "", rows24},
        {"V5 header", {.width = 5, .height = 3, .infoSize = 124, .offBits = 138}, "", rows24},
        {"top-down", {.width = 5, .height = -3}, "", down24},
        {"32-bit", {.width = 5, .height = 3, .bitCount = 32}, "", rows32},
        {"32-bit masks behind a 40-byte header",
         {.width = 5, .height = 3, .bitCount = 32, .compression = 3, .offBits = 66},
         masks,
         rows32},
        {"32-bit V5 with masks, top-down",
         {.width = 5, .height = -3, .bitCount = 32, .compression = 3, .infoSize = 124, .offBits = 138},
         "",
         down32},
        {"pixel data after a gap", {.width = 5, .height = 3, .offBits = 54 + 10}, "0123456789", rows24},
        {"V5 header, gap for an ICC profile",
         {.width = 5, .height = 3, .infoSize = 124, .offBits = 150},
         "profile-here",
         rows24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPicture(decodeBmp(bytesOf(c.header.bytes() + c.between + c.rows)), 5, 3);
    }
    // Pictures without pixels stay empty, whatever order their rows have.
    expectPicture(decodeBmp(bytesOf(BmpHeader{.width = 0, .height = -3, .bitCount = 32}.bytes())), 0, 3);
    expectPicture(decodeBmp(bytesOf(BmpHeader{.width = 4, .height = 0}.bytes())), 4, 0);
}

// Kinds the reader does not take are refused as bad bitmap data, before the
// colour table is looked at.
TEST(BmpCodec, RefusesOtherKindsOfBitmap)
{
    const std::string rows = storedRows(4, 4) + std::string(64, '\0');
    struct Case {
        const char* name;
        BmpHeader header;
    } cases[] = {
        {"8-bit with a palette", {.width = 4, .height = 4, .bitCount = 8, .clrUsed = 256}},
        {"4-bit", {.width = 4, .height = 4, .bitCount = 4, .clrUsed = 16}},
        {"16-bit", {.width = 4, .height = 4, .bitCount = 16}},
        {"16-bit with masks", {.width = 4, .height = 4, .bitCount = 16, .compression = 3, .infoSize = 124}},
        {"run-length compressed", {.width = 4, .height = 4, .bitCount = 8, .compression = 1}},
        {"24-bit with bit fields", {.width = 4, .height = 4, .compression = 3}},
        {"32-bit with other masks",
         {.width = 4,
          .height = 4,
          .bitCount = 32,
          .compression = 3,
          .infoSize = 108,
          .masks = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0}}},
        {"negative width", {.width = -4, .height = 4}},
        {"unknown header size", {.width = 4, .height = 4, .infoSize = 64}},
        {"too wide", {.width = 70000, .height = 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeBmp(bytesOf(c.header.bytes() + rows)).error, PictureError::kBmpData);
    }

    // An OS/2 file: a 12-byte core header, whose bytes where a 40-byte
    // header keeps biClrUsed hold pixels.
    std::string os2 = "BM";
    test::appendLE32(os2, 0);
    test::appendLE32(os2, 0);
    test::appendLE32(os2, 26);
    test::appendLE32(os2, 12);
    test::appendLE16(os2, 4);
    test::appendLE16(os2, 4);
    test::appendLE16(os2, 1);
    test::appendLE16(os2, 24);
    os2 += std::string(48, char(0xFF));
    EXPECT_EQ(decodeBmp(bytesOf(os2)).error, PictureError::kBmpData);
}

TEST(BmpCodec, BlankPictureIsWhite512Square)
{
    const std::string file = encodeBlankBmp();
    EXPECT_EQ(file.size(), 54u + 512 * 512 * 3);
    EXPECT_EQ(file.substr(0, 2), "BM");
    const PictureResult r = decodeBmp(bytesOf(file));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.picture.width, 512u);
    EXPECT_EQ(r.picture.height, 512u);
    for (uint8_t b : r.picture.pixels) ASSERT_EQ(b, 255);
}

TEST(BmpCodec, WriterRoundTripsOddWidths)
{
    Picture p{.width = 5, .height = 2, .channels = 4, .pixels = {}};
    for (int i = 0; i < 40; ++i) p.pixels.push_back(uint8_t(i * 5));
    const PictureResult r = decodeBmp(bytesOf(encodeBmp24(p)));
    ASSERT_TRUE(r.ok());
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(r.picture.pixels[y * 16 + 3 * x + c], p.pixels[y * 20 + 4 * x + c]);
}

TEST(BmpCodec, MissingFileIsAnOpenError)
{
    test::TempDir dir;
    EXPECT_EQ(loadBmpFile(dir.file("none.bmp").string()).error, PictureError::kBmpOpen);
    EXPECT_EQ(loadBmpFile(dir.path().string()).error, PictureError::kBmpOpen);  // a folder
}

}  // namespace
}  // namespace tavro
