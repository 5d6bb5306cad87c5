#include "bmp_reader.h"

#include <gtest/gtest.h>

#include "bmp_codec.h"
#include "bmp_kinds.h"
#include "picture_bytes.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::BmpKind;
using test::bytesOf;
using test::kKinds;
using test::kManyColours;
using test::patterned;
using test::TestPicture;

// Every kind gives exactly the pixels of the same picture stored in 24 bits.
TEST(BmpReader, EveryKindReadsAsItsTwentyFourBitCopy)
{
    for (const test::KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        const TestPicture p = patterned(c.colours);
        const PictureResult copy = decodeBmp(bytesOf(test::bmpOfKind(p, BmpKind::Rgb24)));
        ASSERT_TRUE(copy.ok());
        const PictureResult r = decodeAnyBmp(bytesOf(test::bmpOfKind(p, c.kind)));
        ASSERT_TRUE(r.ok()) << r.detail;
        EXPECT_EQ(r.picture.width, 7u);
        EXPECT_EQ(r.picture.height, 5u);
        EXPECT_EQ(r.picture.channels, 3u);
        EXPECT_EQ(r.picture.pixels, copy.picture.pixels);
    }
}

// The pictures the texture reader takes come out the same from both readers.
TEST(BmpReader, ReadsWhatTheTextureReaderReadsAlike)
{
    std::string rows24, rows32;
    for (int i = 0; i < 3 * 12; ++i) rows24 += char(17 * i + 3);  // 3 rows of 4 pixels
    for (int i = 0; i < 4 * 12; ++i) rows32 += char(29 * i + 1);
    std::string masks;
    for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) test::appendLE32(masks, m);
    const std::string files[] = {
        test::BmpHeader{.width = 4, .height = 3}.bytes() + rows24,
        test::BmpHeader{.width = 4, .height = -3, .offBits = 60}.bytes() + "gap..." + rows24,
        test::BmpHeader{.width = 4, .height = 3, .clrUsed = 2}.bytes() + "pal.pal." + rows24,
        test::BmpHeader{.width = 4, .height = -3, .bitCount = 32}.bytes() + rows32,
        test::BmpHeader{.width = 4, .height = 3, .bitCount = 32, .compression = 3, .offBits = 66}.bytes() +
            masks + rows32,
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.size());
        const PictureResult a = decodeBmp(bytesOf(file));
        const PictureResult b = decodeAnyBmp(bytesOf(file));
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(b.ok()) << b.detail;
        EXPECT_EQ(b.picture.pixels, a.picture.pixels);
    }
}

// A 4 x 3 picture of two-colour table {red, blue}, as run-length codes.
std::string rle8Of(const std::string& codes, int32_t width = 4, int32_t height = 3)
{
    return test::bmp_detail::headers(width, height, 8, 1, 62, uint32_t(codes.size()), 2) + std::string("\0\0\xFF\0\xFF\0\0\0", 8) + codes;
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
TEST(BmpReader, RunLengthCodesMoveAndClip)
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
        const PictureResult r = decodeAnyBmp(bytesOf(rle8Of(c.codes)));
        ASSERT_TRUE(r.ok()) << r.detail;
        EXPECT_EQ(letters(r.picture), c.rows);
    }
}

// A colour table that the pixel offset cuts short, or indices beyond it:
// black, never bytes from elsewhere.
TEST(BmpReader, MissingTableEntriesAreBlack)
{
    // 8 bits, 256 entries declared (biClrUsed 0) but two given before the
    // pixels; the pixels use indices 0, 1, 2 and 200.
    const std::string rows("\x00\x01\x02\xC8", 4);
    const std::string file = test::bmp_detail::headers(4, 1, 8, 0, 62) + std::string("\xFF\0\0\0\0\0\xFF\0", 8) + rows;
    const PictureResult r = decodeAnyBmp(bytesOf(file));
    ASSERT_TRUE(r.ok()) << r.detail;
    EXPECT_EQ(letters(r.picture), std::vector<std::string>{"BR.."});
}

// Damaged and unknown pictures are refused as bad bitmap data (a table
// running past the file as a bad palette), whatever length the file is cut to.
TEST(BmpReader, RefusesDamagedAndUnknownPictures)
{
    const TestPicture p = patterned(kManyColours);
    for (BmpKind kind : {BmpKind::Palette8, BmpKind::Rle8, BmpKind::Rle4, BmpKind::Rgb555, BmpKind::Core4}) {
        const std::string file = test::bmpOfKind(p, kind);
        ASSERT_TRUE(decodeAnyBmp(bytesOf(file)).ok());
        for (size_t n = 0; n < file.size(); ++n) {
            SCOPED_TRACE(testing::Message() << int(kind) << " cut to " << n);
            const PictureResult r = decodeAnyBmp(bytesOf(file.substr(0, n)));
            // Only the end code itself may go: the picture is whole without it.
            if (r.ok()) {
                EXPECT_EQ(r.picture.pixels, decodeAnyBmp(bytesOf(file)).picture.pixels);
                EXPECT_GE(n, file.size() - 2);
                continue;
            }
            EXPECT_TRUE(r.error == PictureError::kBmpData || r.error == PictureError::kBmpPalette);
            EXPECT_TRUE(r.picture.pixels.empty());
        }
    }

    using test::BmpHeader;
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
        {"JPEG inside", BmpHeader{.width = 4, .height = 4, .compression = 4}.bytes() + rows},
        {"negative width", BmpHeader{.width = -4, .height = 4}.bytes() + rows},
        {"too wide", BmpHeader{.width = 70000, .height = 1}.bytes() + rows},
        {"unknown header size", BmpHeader{.width = 4, .height = 4, .infoSize = 64}.bytes() + rows},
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
        const PictureResult r = decodeAnyBmp(bytesOf(c.file));
        EXPECT_EQ(r.error, PictureError::kBmpData);
        EXPECT_TRUE(r.picture.pixels.empty());
    }
    // The bound on the decoded size: just above it is refused, at it read.
    const std::string small = rle8Of(std::string("\x00\x01", 2), 40, 40);
    EXPECT_EQ(decodeAnyBmp(bytesOf(small), 40 * 120 - 1).error, PictureError::kBmpData);
    EXPECT_TRUE(decodeAnyBmp(bytesOf(small), 40 * 120).ok());
}

TEST(BmpReader, MissingFileIsAnOpenError)
{
    test::TempDir dir;
    EXPECT_EQ(loadAnyBmpFile(dir.file("none.bmp").string()).error, PictureError::kBmpOpen);
    const TestPicture p = patterned(kManyColours);
    EXPECT_TRUE(loadAnyBmpFile(dir.write("p.bmp", test::bmpOfKind(p, BmpKind::Rle4)).string()).ok());
}

}  // namespace
}  // namespace tavro
