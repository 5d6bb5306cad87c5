// Pictures and the licence packed while a project is edited, the files'
// total, and the script's rename.
#include <gtest/gtest.h>

#include "builder_blocks.h"
#include "sandbox.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

// The table fixes which extensions have a picture family: lowercase jpg and jpeg both give "jpg"
// and emf shares "wmf". Upper or mixed case, png, a bare name "jpg" with no dot, the dotfile
// ".jpg" and a folder path all give the empty family.
TEST(BuilderBlocks, PictureFamilyByCaseSensitiveExtension)
{
    const struct {
        const char* file;
        const char* family;
    } cases[] = {{"/p/a.jpg", "jpg"}, {"/p/a.jpeg", "jpg"}, {"/p/a.bmp", "bmp"}, {"/p/a.wmf", "wmf"},
                 {"/p/a.emf", "wmf"}, {"/p/a.ico", "ico"},  {"/p/a.JPG", ""},    {"/p/a.Bmp", ""},
                 {"/p/a.png", ""},    {"/p/jpg", ""},       {"/p/.jpg", ""},     {"/p/", ""}};
    // Streaming the path into the failure message lets a failing row name its own case.
    for (const auto& c : cases) EXPECT_EQ(pictureFamily(c.file), c.family) << c.file;
}

TEST(BuilderBlocks, APictureReplacesEveryFamilyOfItsSlot)
{
    test::TempFolder folder;
    PayloadImage image;
    image.assign("program");
    const fs::path bmp = folder.write("a.bmp", "BM first"), jpg = folder.write("b.jpg", "second jpeg");
    const fs::path small = folder.write("s.ico", "small icon"), png = folder.write("c.png", "png");
    EXPECT_TRUE(packPicture(bmp, kBigPicture, image));
    EXPECT_TRUE(packPicture(small, kSmallPicture, image));
    EXPECT_TRUE(packPicture(jpg, kBigPicture, image));
    EXPECT_FALSE(packPicture(png, kBigPicture, image));  // no family: the image is unchanged
    // The icon comes before the second jpeg, so the jpeg did not overwrite the bmp in place.
    // Packing into a slot drops the slot's old picture of any family and appends the new one at
    // the end.
    std::string expected = "program";
    AppendBlock("ico1", "small icon", expected);
    AppendBlock("jpg0", "second jpeg", expected);
    EXPECT_EQ(image.view(), expected);

    // Removing the small slot drops only "ico1". Each licence then replaces the one before under
    // the one name "license0", whatever its extension (txt, then rtf).
    removePictureBlocks(kSmallPicture, image);
    packLicense(folder.write("l.txt", "licence one"), image);
    packLicense(folder.write("m.rtf", "{\\rtf licence two}"), image);
    expected = "program";
    AppendBlock("jpg0", "second jpeg", expected);
    AppendBlock("license0", "{\\rtf licence two}", expected);
    EXPECT_EQ(image.view(), expected);
    removeLicenseBlock(image);
    EXPECT_FALSE(image.findBlock("license0").has_value());

    // A missing picture throws rather than returning false. An unknown extension returns false
    // before any file is opened.
    EXPECT_THROW(packPicture(folder.file("gone.jpg"), kBigPicture, image), std::system_error);
}

TEST(BuilderBlocks, TotalCountsReadableFilesAndNamesTheFirstProblem)
{
    test::TempFolder folder;
    const std::string a = folder.write("a", std::string(1000, 'a')).string();
    const std::string b = folder.write("b", std::string(24, 'b')).string();
    // 1000 + 24 bytes gives 1024.
    EXPECT_EQ(totalSizeOf({a, b}).bytes, 1024);
    EXPECT_FALSE(totalSizeOf({a, b}).error.has_value());
    // The missing file and the folder add nothing, the readable files still sum to 1024, and the
    // error names only the first problem, the missing file.
    const FilesTotal total = totalSizeOf({a, folder.file("gone").string(), folder.path().string(), b});
    EXPECT_EQ(total.bytes, 1024);
    EXPECT_EQ(total.error,
              "Cannot open file \"" + folder.file("gone").string() + "\". No such file or directory");
    // An empty list totals zero.
    EXPECT_EQ(totalSizeOf({}).bytes, 0);
}

TEST(BuilderBlocks, RenameNeverReplacesAScript)
{
    test::TempFolder folder;
    folder.write("My Project.txt", "mine");
    folder.write("Taken.txt", "taken");
    EXPECT_TRUE(renameProjectScript(folder.path(), "My Project", "D"));
    EXPECT_TRUE(renameProjectScript(folder.path(), "D", "Demo"));
    // A present target makes the rename fail, so "Taken.txt" keeps its own bytes; the same holds
    // below for a missing source and for a name unchanged.
    EXPECT_FALSE(renameProjectScript(folder.path(), "Demo", "Taken"));  // target present
    EXPECT_FALSE(renameProjectScript(folder.path(), "Gone", "Other"));  // source missing
    EXPECT_FALSE(renameProjectScript(folder.path(), "Demo", "Demo"));
    EXPECT_EQ(test::readFile(folder.file("Demo.txt")), "mine");
    EXPECT_EQ(test::readFile(folder.file("Taken.txt")), "taken");
    EXPECT_FALSE(fs::exists(folder.file("My Project.txt")));
    EXPECT_FALSE(fs::exists(folder.file("D.txt")));
}

}  // namespace
}  // namespace fardel
