#include "bmp_codec.h"

#include <gtest/gtest.h>

#include "bmp_kinds.h"
#include "picture_bytes.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::BmpHeader;
using test::BmpKind;
using test::bytesOf;
using test::kKinds;
using test::kManyColours;
using test::patterned;
using test::TestPicture;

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

// The decoded form of a test picture: RGB rows bottom-up, padded with zeros.
std::vector<uint8_t> decodedForm(const TestPicture& p)
{
    const size_t stride = Picture::paddedRowSize(size_t(p.w), 3);
    std::vector<uint8_t> out(stride * size_t(p.h), 0);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            std::copy_n(p.at(x, p.h - 1 - y).data(), 3, &out[size_t(y) * stride + 3 * size_t(x)]);
    return out;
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

// A table whose length the header gives is that long, whatever the pixel
// offset says: a file cut short is refused, never read shifted.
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

// Guards rows read from the wrong place: an 8-bit picture whose pixels lie
// 12 bytes past its colour table (where the file header's offset says), cut
// short by a byte, no longer held its rows there, and they were read from
// right after the table instead, every row shifted.  Whole, it reads as the
// same picture without the gap; cut anywhere after the table, it is refused.
TEST(BmpCodec, PixelsAfterAGapAreReadAtTheOffsetOrNotAtAll)
{
    // Four entries: red, blue, green, white (blue, green, red, unused).
    const std::string table("\0\0\xFF\0\xFF\0\0\0\0\xFF\0\0\xFF\xFF\xFF\0", 16);
    std::string rows;  // 5 x 3, rows padded to 8 bytes
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) rows += char((x + y) % 4);
        rows += std::string(3, '\0');
    }
    const std::string gap(12, '\x03');  // white, should it ever be read
    const std::string file = test::bmp_detail::headers(5, 3, 8, 0, 54 + 16 + 12, 0, 4) + table + gap + rows;
    const PictureResult plain =
        decodeBmp(bytesOf(test::bmp_detail::headers(5, 3, 8, 0, 54 + 16, 0, 4) + table + rows));
    ASSERT_TRUE(plain.ok()) << plain.detail;
    const PictureResult whole = decodeBmp(bytesOf(file));
    ASSERT_TRUE(whole.ok()) << whole.detail;
    EXPECT_EQ(whole.picture.pixels, plain.picture.pixels);

    for (size_t n = file.size() - 1; n >= 54 + table.size(); --n) {
        SCOPED_TRACE(testing::Message() << "cut to " << n);
        const PictureResult r = decodeBmp(bytesOf(file.substr(0, n)));
        EXPECT_EQ(r.error, PictureError::kBmpData);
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
    // An OS/2 1.x core header: 16-bit sides, no biClrUsed (where a 40-byte
    // header keeps it, this one has pixels).
    std::string core = "BM";
    for (uint32_t v : {0u, 0u, 26u, 12u}) test::appendLE32(core, v);
    for (uint32_t v : {5u, 3u, 1u, 24u}) test::appendLE16(core, v);
    struct Case {
        const char* name;
        std::string headers;
        std::string between, rows;  // what lies between the headers and the rows
    } cases[] = {
        {"V4 header", BmpHeader{.width = 5, .height = 3, .infoSize = 108, .offBits = 122}.bytes(), "",
         rows24},
        {"V5 header", BmpHeader{.width = 5, .height = 3, .infoSize = 124, .offBits = 138}.bytes(), "",
         rows24},
        {"OS/2 2.x header", BmpHeader{.width = 5, .height = 3, .infoSize = 64, .offBits = 78}.bytes(), "",
         rows24},
        {"OS/2 1.x core header", core, "", rows24},
        {"top-down", BmpHeader{.width = 5, .height = -3}.bytes(), "", down24},
        {"32-bit", BmpHeader{.width = 5, .height = 3, .bitCount = 32}.bytes(), "", rows32},
        {"32-bit masks behind a 40-byte header",
         BmpHeader{.width = 5, .height = 3, .bitCount = 32, .compression = 3, .offBits = 66}.bytes(), masks,
         rows32},
        {"32-bit V5 with masks, top-down",
         BmpHeader{
             .width = 5, .height = -3, .bitCount = 32, .compression = 3, .infoSize = 124, .offBits = 138}
             .bytes(),
         "", down32},
        {"pixel data after a gap", BmpHeader{.width = 5, .height = 3, .offBits = 54 + 10}.bytes(),
         "0123456789", rows24},
        {"V5 header, gap for an ICC profile",
         BmpHeader{.width = 5, .height = 3, .infoSize = 124, .offBits = 150}.bytes(), "profile-here", rows24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPicture(decodeBmp(bytesOf(c.headers + c.between + c.rows)), 5, 3);
    }
    // Pictures without pixels stay empty, whatever order their rows have.
    expectPicture(decodeBmp(bytesOf(BmpHeader{.width = 0, .height = -3, .bitCount = 32}.bytes())), 0, 3);
    expectPicture(decodeBmp(bytesOf(BmpHeader{.width = 4, .height = 0}.bytes())), 4, 0);
}

// Every kind gives exactly the pixels of the picture it stores.
TEST(BmpCodec, EveryKindReadsAsThePictureItStores)
{
    for (const test::KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        const TestPicture p = patterned(c.colours);
        for (BmpKind kind : {BmpKind::Rgb24, c.kind}) {
            const PictureResult r = decodeBmp(bytesOf(test::bmpOfKind(p, kind)));
            ASSERT_TRUE(r.ok()) << r.detail;
            EXPECT_EQ(r.picture.width, 7u);
            EXPECT_EQ(r.picture.height, 5u);
            EXPECT_EQ(r.picture.channels, 3u);
            EXPECT_EQ(r.picture.pixels, decodedForm(p));
        }
    }
}

// Storage handed back from an earlier picture is overwritten whole: the
// pixels and the zero pads are those of a fresh decode.
TEST(BmpCodec, ReusedStorageGivesTheSamePicture)
{
    const TestPicture p = patterned(kManyColours);
    for (BmpKind kind : {BmpKind::Rgb24, BmpKind::Palette4, BmpKind::Rle8, BmpKind::Bitfields1010}) {
        SCOPED_TRACE(int(kind));
        const std::string file = test::bmpOfKind(p, kind);
        const PictureResult r = decodeBmp(bytesOf(file), std::vector<uint8_t>(4096, 0xAB));
        ASSERT_TRUE(r.ok()) << r.detail;
        EXPECT_EQ(r.picture.pixels, decodedForm(p));
    }
    // A 4 pixel wide 24-bit picture has no pads: the whole-picture path.
    const TestPicture wide = TestPicture::of(4, 3, [](int x, int y) {
        return test::Colour{uint8_t(x * 50), uint8_t(y * 70), uint8_t(x + y)};
    });
    const PictureResult r =
        decodeBmp(bytesOf(test::bmpOfKind(wide, BmpKind::Rgb24)), std::vector<uint8_t>(7, 1));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.picture.pixels, decodedForm(wide));
}

// A 4 x 3 picture of two-colour table {red, blue}, as run-length codes.
std::string rle8Of(const std::string& codes, int32_t width = 4, int32_t height = 3)
{
    return test::bmp_detail::headers(width, height, 8, 1, 62, uint32_t(codes.size()), 2) +
           std::string("\0\0\xFF\0\xFF\0\0\0", 8) + codes;
}

// Rows of the picture as letters, top row first: R red, B blue, . black.
std::vector<std::string> letters(const Picture& p)
{
    std::vector<std::string> rows;
    for (uint32_t y = p.height; y-- > 0;) {
        std::string row;
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.pixels[y * p.rowStride() + 3 * x];
            row += px[0] == 255 && px[2] == 0   ? 'R'
                   : px[2] == 255 && px[0] == 0 ? 'B'
                   : px[0] == 0                 ? '.'
                                                : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Line ends, deltas, an early end and runs past a row's end: skipped
// pixels keep colour 0, nothing lands outside the picture.
TEST(BmpCodec, RunLengthCodesMoveAndClip)
{
    using S = std::string;
    struct Case {
        const char* name;
        std::string codes;
        std::vector<std::string> rows;  // top row first
    } cases[] = {
        {"runs and line ends",
         S("\x02\x01\x02\x00\x00\x00\x04\x01\x00\x00\x01\x01\x00\x01", 14),
         {"BRRR", "BBBB", "BBRR"}},
        {"a delta skips pixels", S("\x01\x01\x00\x02\x02\x01\x01\x01\x00\x01", 10), {"RRRR", "RRRB", "BRRR"}},
        {"end of picture early", S("\x04\x01\x00\x01\x04\x01", 6), {"RRRR", "RRRR", "BBBB"}},
        {"no end code after the last pixel", S("\x00\x02\x00\x02\x04\x01", 6), {"BBBB", "RRRR", "RRRR"}},
        {"a run past the row end is clipped",
         S("\xFF\x01\x03\x00\x00\x00\x01\x01\x00\x01", 10),
         {"RRRR", "BRRR", "BBBB"}},
        {"stored pixels past the row end",
         S("\x00\x05\x01\x00\x01\x00\x01\x00\x00\x01", 10),
         {"RRRR", "RRRR", "BRBR"}},
        {"a delta beyond the top row ends it",
         S("\x01\x01\x00\x02\x00\x09\x04\x01", 8),
         {"RRRR", "RRRR", "BRRR"}},
        {"a delta far right drops the row's rest",
         S("\x00\x02\xFF\x00\x04\x01\x00\x00\x01\x01\x00\x01", 12),
         {"RRRR", "BRRR", "RRRR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureResult r = decodeBmp(bytesOf(rle8Of(c.codes)));
        ASSERT_TRUE(r.ok()) << r.detail;
        EXPECT_EQ(letters(r.picture), c.rows);
    }
}

// A colour table of implied length that the pixel offset cuts short, or
// indices beyond it: black, never bytes from elsewhere.
TEST(BmpCodec, MissingTableEntriesAreBlack)
{
    // 8 bits, 256 entries implied (biClrUsed 0) but two given before the
    // pixels; the pixels use indices 0, 1, 2 and 200.
    const std::string rows("\x00\x01\x02\xC8", 4);
    const std::string file =
        test::bmp_detail::headers(4, 1, 8, 0, 62) + std::string("\xFF\0\0\0\0\0\xFF\0", 8) + rows;
    const PictureResult r = decodeBmp(bytesOf(file));
    ASSERT_TRUE(r.ok()) << r.detail;
    EXPECT_EQ(letters(r.picture), std::vector<std::string>{"BR.."});
}

// Damaged and unknown pictures are refused as bad bitmap data (a table
// running past the file as a bad palette), whatever length the file is cut to.
TEST(BmpCodec, RefusesDamagedAndUnknownPictures)
{
    const TestPicture p = patterned(kManyColours);
    for (BmpKind kind : {BmpKind::Palette8, BmpKind::Rle8, BmpKind::Rle4, BmpKind::Rgb555, BmpKind::Core4,
                         BmpKind::Os2v2Palette8}) {
        const std::string file = test::bmpOfKind(p, kind);
        ASSERT_TRUE(decodeBmp(bytesOf(file)).ok());
        for (size_t n = 0; n < file.size(); ++n) {
            SCOPED_TRACE(testing::Message() << int(kind) << " cut to " << n);
            const PictureResult r = decodeBmp(bytesOf(file.substr(0, n)));
            // Only the end code itself may go: the picture is whole without it.
            if (r.ok()) {
                EXPECT_EQ(r.picture.pixels, decodeBmp(bytesOf(file)).picture.pixels);
                EXPECT_GE(n, file.size() - 2);
                continue;
            }
            EXPECT_TRUE(r.error == PictureError::kBmpData || r.error == PictureError::kBmpPalette);
            EXPECT_TRUE(r.picture.pixels.empty());
        }
    }

    const std::string rows(4096, '\x11');
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"2 bits", BmpHeader{.width = 4, .height = 4, .bitCount = 2}.bytes() + rows},
        {"run-length 8 bits on a 4-bit picture",
         BmpHeader{.width = 4, .height = 4, .bitCount = 4, .compression = 1}.bytes() + rows},
        {"run-length on 16 bits",
         BmpHeader{.width = 4, .height = 4, .bitCount = 16, .compression = 1}.bytes() + rows},
        {"top-down run-length",
         BmpHeader{.width = 4, .height = -4, .bitCount = 8, .compression = 1}.bytes() + rows},
        {"24 bits with masks", BmpHeader{.width = 4, .height = 4, .compression = 3}.bytes() + rows},
        {"OS/2 2.x 1-bit Huffman",
         BmpHeader{.width = 4, .height = 4, .bitCount = 1, .compression = 3, .infoSize = 64}.bytes() + rows},
        {"JPEG inside", BmpHeader{.width = 4, .height = 4, .compression = 4}.bytes() + rows},
        {"negative width", BmpHeader{.width = -4, .height = 4}.bytes() + rows},
        {"too wide", BmpHeader{.width = 70000, .height = 1}.bytes() + rows},
        {"unknown header size", BmpHeader{.width = 4, .height = 4, .infoSize = 20}.bytes() + rows},
        {"masks cut off",
         BmpHeader{.width = 4, .height = 4, .bitCount = 16, .compression = 3}.bytes() + "\xE0"},
        {"run-length cut inside a delta", rle8Of(std::string("\x00\x02\x01", 3))},
        {"run-length cut inside stored pixels", rle8Of(std::string("\x00\x04\x01\x00", 4))},
        {"a run-length code cut in half", rle8Of(std::string("\x02", 1))},
        {"run-length data ending early", rle8Of(std::string("\x04\x01\x00\x00\x03\x01", 6))},
        // A few bytes that ask for a picture far larger than the file.
        {"huge run-length picture", rle8Of(std::string("\x00\x01", 2), 65535, 65535)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureResult r = decodeBmp(bytesOf(c.file));
        EXPECT_EQ(r.error, PictureError::kBmpData);
        EXPECT_TRUE(r.picture.pixels.empty());
    }
    // The bound on the decoded size: just above it is refused, at it read.
    const std::string small = rle8Of(std::string("\x00\x01", 2), 40, 40);
    EXPECT_EQ(decodeBmpBounded(bytesOf(small), 40 * 120 - 1).error, PictureError::kBmpData);
    EXPECT_TRUE(decodeBmpBounded(bytesOf(small), 40 * 120).ok());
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

TEST(BmpCodec, ReadsFilesAndAMissingOneIsAnOpenError)
{
    test::TempDir dir;
    EXPECT_EQ(loadBmpFile(dir.file("none.bmp").string()).error, PictureError::kBmpOpen);
    EXPECT_EQ(loadBmpFile(dir.path().string()).error, PictureError::kBmpOpen);  // a folder
    const TestPicture p = patterned(kManyColours);
    const PictureResult r = loadBmpFile(dir.write("p.bmp", test::bmpOfKind(p, BmpKind::Rle4)).string());
    ASSERT_TRUE(r.ok()) << r.detail;
    EXPECT_EQ(r.picture.pixels, decodedForm(p));
}

}  // namespace
}  // namespace tavro
