// ExeImage and the file operations on it, against a fake executable file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <system_error>

#include "exe_mod.h"
#include "sandbox.h"

namespace fardel {
namespace {

using namespace std::string_literals;

// A fake program folder with an "executable" holding `bytes`; ExeImage reads it.
class ExeModTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        exe_ = folder_.write("Setup",
                             "\x7f"
                             "ELF\x02\x01\x01\x00\x00"
                             "P rest of the program"s);
        SetExecutablePath(exe_);
        ExeImage.assign({});
    }
    void TearDown() override
    {
        ExeImage.assign({});
        SetExecutablePath({});
    }

    test::KeepCurrentFolder keep_;
    test::TempFolder folder_;
    std::filesystem::path exe_;
};

TEST_F(ExeModTest, ReadsBlocksFromTheLoadedImage)
{
    std::string data = "untouched";
    EXPECT_FALSE(ReadBlock("scriptFile0", data));  // loads the image
    EXPECT_EQ(data, "untouched");
    EXPECT_EQ(RunMode(), 'P');
    AppendStringBlock("scriptFile0", "Project=Demo\r\n");
    AppendFileBlock("YourFile0", folder_.write("a.bin", "\0\xB6\xFF"s));
    AppendFileBlock("", "/nonexistent");  // an empty name reads no file
    EXPECT_TRUE(ReadBlock("SCRIPTFILE0", data));
    EXPECT_EQ(data, "Project=Demo\r\n");
    EXPECT_TRUE(ReadBlock("yourfile0", data));
    EXPECT_EQ(data, "\0\xB6\xFF"s);
    // A file that cannot be read leaves no half block behind.
    const std::string before(ExeImage.view());
    EXPECT_THROW(AppendFileBlock("YourFile1", folder_.file("missing")), std::system_error);
    EXPECT_EQ(ExeImage.view(), before);
    EXPECT_FALSE(ReadBlock("YourFile1", data));
}

TEST_F(ExeModTest, WritesTheImageWithRunModeAndExecuteBits)
{
    AppendStringBlock("license0", "text");
    SetRunMode('A');
    const auto out = folder_.file("out") / "setup";
    std::filesystem::create_directory(out.parent_path());
    WriteExeImage(out);
    const std::string written = test::readFile(out);
    EXPECT_EQ(runModeOf(written), 'A');
    EXPECT_EQ(blockDataIn(written, "LICENSE0"), "text");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    // Nothing is written back to the running executable.
    EXPECT_EQ(runModeOf(test::readFile(exe_)), 'P');
}

TEST_F(ExeModTest, SavingMakesTheProgramFolderCurrent)
{
    test::TempFolder elsewhere;
    std::filesystem::current_path(elsewhere.path());
    SaveStringToFile("", "empty.txt");  // empty data: no file, folder unchanged
    EXPECT_EQ(std::filesystem::current_path(), elsewhere.path());
    SaveStringToFile("bytes", "relative.txt");
    EXPECT_EQ(std::filesystem::current_path(), folder_.path());
    EXPECT_EQ(test::readFile(folder_.file("relative.txt")), "bytes");
    EXPECT_FALSE(std::filesystem::exists(folder_.file("empty.txt")));
}

TEST_F(ExeModTest, ExtractsToFoldersWithTheirParents)
{
    AppendStringBlock("YourFileName0", "readme.txt");
    AppendStringBlock("YourFile0", "hello");
    AppendStringBlock("YourFile1", "");
    const std::string target = (folder_.path() / "opt" / "Demo").string() + "/";
    std::string name;
    ASSERT_TRUE(ReadBlock("YourFileName0", name));
    EXPECT_TRUE(ExtractBlockToFolder("YourFile0", name, target));
    EXPECT_EQ(test::readFile(target + "readme.txt"), "hello");
    EXPECT_EQ(std::filesystem::current_path().string() + "/", target);
    // Empty data and absent blocks extract no file.
    EXPECT_FALSE(ExtractBlockToFolder("YourFile1", "empty.txt", target));
    EXPECT_FALSE(ExtractBlockToFile("YourFile1", folder_.file("empty.txt")));
    EXPECT_FALSE(ExtractBlockToFile("YourFile9", folder_.file("absent.txt")));
    EXPECT_FALSE(std::filesystem::exists(target + "empty.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder_.file("empty.txt")));
    EXPECT_TRUE(ExtractBlockToFile("YourFile0", folder_.file("copy.txt")));
    EXPECT_EQ(test::readFile(folder_.file("copy.txt")), "hello");
}

// A file name from the payload must never lead outside the target folder.
TEST_F(ExeModTest, ExtractRefusesNamesThatLeaveTheFolder)
{
    AppendStringBlock("YourFile0", "payload");
    const std::string target = (folder_.path() / "inside").string() + "/";
    // A control character (a line break above all) could never be listed in
    // the line-based script, so nothing could remove such a file again.
    for (const std::string& bad :
         {""s, "."s, ".."s, "../escape.txt"s, "/tmp/abs.txt"s, "sub/file.txt"s, "a\0b"s, "two\nlines.txt"s,
          "cr\r"s, "tab\t.txt"s, "esc\x1b[2J"s, "del\x7f"s, "next line \xC2\x85"s}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ExtractBlockToFolder("YourFile0", bad, target));
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.file("escape.txt")));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(ExtractBlockToFolder("YourFile0", "..dots.txt", target));
    EXPECT_TRUE(ExtractBlockToFolder("YourFile0", "caf\xC3\xA9 \xC2\xA0.txt", target));
}

// A link planted at a payload file's name (or at the name a program is
// written to) is replaced by the new file, never written through.
TEST_F(ExeModTest, WritesReplaceLinksInsteadOfFollowingThem)
{
    AppendStringBlock("YourFile0", "payload");
    const auto outside = folder_.write("outside.txt", "keep me");
    const std::string target = (folder_.path() / "inside").string() + "/";
    std::filesystem::create_directory(target);
    std::filesystem::create_symlink(outside, target + "readme.txt");
    std::filesystem::create_symlink(outside, folder_.file("uninstall"));
    std::filesystem::create_symlink(folder_.file("absent.txt"), target + "dangling.txt");

    EXPECT_TRUE(ExtractBlockToFolder("YourFile0", "readme.txt", target));
    EXPECT_TRUE(ExtractBlockToFolder("YourFile0", "dangling.txt", target));
    WriteExeImage(folder_.file("uninstall"));
    EXPECT_EQ(test::readFile(outside), "keep me");
    EXPECT_FALSE(std::filesystem::exists(folder_.file("absent.txt")));
    for (const auto& written : {std::filesystem::path(target + "readme.txt"),
                                std::filesystem::path(target + "dangling.txt"), folder_.file("uninstall")}) {
        SCOPED_TRACE(written);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(written)));
    }
    EXPECT_EQ(test::readFile(target + "readme.txt"), "payload");
    EXPECT_EQ(test::readFile(folder_.file("uninstall")), ExeImage.view());
    // No temporary file is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target), {}), 2);
}

// Replacing a file keeps its permission bits; a folder at the name is refused.
TEST_F(ExeModTest, ReplacingKeepsTheModeAndRefusesFolders)
{
    const auto script = folder_.write("script.txt", "old");
    std::filesystem::permissions(script, std::filesystem::perms(0640));
    SaveStringToFile("new", script);
    EXPECT_EQ(test::readFile(script), "new");
    EXPECT_EQ(std::filesystem::status(script).permissions(), std::filesystem::perms(0640));
    std::filesystem::create_directory(folder_.file("folder"));
    EXPECT_THROW(SaveStringToFile("x", folder_.file("folder")), std::system_error);
    EXPECT_TRUE(std::filesystem::is_directory(folder_.file("folder")));
}

TEST_F(ExeModTest, LoadingAMissingFileRaises)
{
    std::string data;
    EXPECT_THROW(LoadFileToString(folder_.file("missing"), data), std::system_error);
}

TEST(ExeMod, StringToStreamRewinds)
{
    std::stringstream stream;
    StringToStream("picture\0bytes"s, stream);
    std::string back(13, '\0');
    stream.read(back.data(), 13);
    EXPECT_EQ(back, "picture\0bytes"s);
}

TEST(ExeMod, DelayRunsTheMessagePump)
{
    int pumped = 0;
    SetMessagePump([&] { ++pumped; });
    const auto start = std::chrono::steady_clock::now();
    Delay(20);
    SetMessagePump({});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_GT(pumped, 0);
}

}  // namespace
}  // namespace fardel
