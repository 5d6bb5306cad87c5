#include "bmp_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "bmp_codec.h"
#include "picture_bytes.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::bytesOf;

TEST(BmpWriter, SaveImageNameAppendsBmpUnlessExactlyThere)
{
    struct Case {
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {
        {"tex", "tex.bmp"},
        {"tex.bmp", "tex.bmp"},
        {"tex.BMP", "tex.BMP.bmp"},
        {"tex.Bmp", "tex.Bmp.bmp"},
        {"tex.bmp.jpg", "tex.bmp.jpg.bmp"},
        {"/home/a.bmp/tex", "/home/a.bmp/tex.bmp"},  // a dot in a folder name is no extension
        {"/home/a/.bmp", "/home/a/.bmp"},
        {"tex.", "tex..bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(SaveImageFileName(c.chosen), c.written);
    }
}

// A 3 x 2 surface (rows of 9 bytes: the BMP pads them to 12), bottom row
// first in the buffer.
std::vector<uint8_t> smallSurface()
{
    std::vector<uint8_t> rgb(3 * 2 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(10 * i + 1);
    return rgb;
}

// Golden bytes: the header, then the bottom row first as blue, green, red,
// each row padded with zeros to 12 bytes.
TEST(BmpWriter, EncodesTheSurfaceBottomRowFirst)
{
    const std::vector<uint8_t> rgb = smallSurface();
    const std::string bmp = EncodeSurfaceBmp(3, 2, rgb);
    ASSERT_EQ(bmp.size(), 54u + 24u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(readLE32(bytesOf(bmp).data() + 2), 78u);   // bfSize
    EXPECT_EQ(readLE32(bytesOf(bmp).data() + 10), 54u);  // bfOffBits
    EXPECT_EQ(readLE32(bytesOf(bmp).data() + 14), 40u);  // biSize
    EXPECT_EQ(readLE32(bytesOf(bmp).data() + 18), 3u);
    EXPECT_EQ(readLE32(bytesOf(bmp).data() + 22), 2u);  // positive: bottom-up
    EXPECT_EQ(readLE16(bytesOf(bmp).data() + 28), 24u);
    EXPECT_EQ(readLE32(bytesOf(bmp).data() + 30), 0u);  // no compression
    const uint8_t expected[24] = {21,  11,  1,  51,  41,  31,  81,  71,  61,  0, 0, 0,
                                  111, 101, 91, 141, 131, 121, 171, 161, 151, 0, 0, 0};
    EXPECT_EQ(bmp.substr(54), std::string(reinterpret_cast<const char*>(expected), 24));
}

// Our own reader gives the buffer back: the picture is the surface upright.
TEST(BmpWriter, ReadsBackThroughOurReader)
{
    const std::vector<uint8_t> rgb = smallSurface();
    const PictureResult r = decodeBmp(bytesOf(EncodeSurfaceBmp(3, 2, rgb)));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.picture.width, 3u);
    ASSERT_EQ(r.picture.height, 2u);
    for (size_t y = 0; y < 2; ++y)
        for (size_t i = 0; i < 9; ++i) EXPECT_EQ(r.picture.pixels[y * 12 + i], rgb[y * 9 + i]);
}

TEST(BmpWriter, SaveReplacesAnOlderFileAndKeepsItsPermissions)
{
    test::TempDir dir;
    const std::string file = dir.write("tex.bmp", "old").string();
    ::chmod(file.c_str(), 0640);
    std::string error;
    const std::vector<uint8_t> rgb(672 * 273 * 3, 255);
    ASSERT_TRUE(SaveSurfaceBmp(file, 672, 273, rgb, error)) << error;
    EXPECT_EQ(test::TempDir::read(file), EncodeSurfaceBmp(672, 273, rgb));
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A folder that cannot be written: a sentence naming the file, the old file
// untouched, no temporary file left.
TEST(BmpWriter, UnwritableFolderIsReportedAndLeavesNothing)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    test::TempDir dir;
    const std::string file = dir.write("tex.bmp", "old").string();
    ::chmod(dir.path().c_str(), 0500);
    std::string error;
    const std::vector<uint8_t> rgb(4 * 4 * 3, 0);
    EXPECT_FALSE(SaveSurfaceBmp(file, 4, 4, rgb, error));
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(test::TempDir::read(file), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(BmpWriter, MissingFolderIsReported)
{
    test::TempDir dir;
    std::string error;
    const std::vector<uint8_t> rgb(4 * 4 * 3, 0);
    const std::string file = (dir.path() / "no" / "tex.bmp").string();
    EXPECT_FALSE(SaveSurfaceBmp(file, 4, 4, rgb, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
}

}  // namespace
}  // namespace tavro
