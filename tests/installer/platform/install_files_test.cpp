// Replacing, deleting and self-removal of the setup's and uninstaller's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "install_files.h"
#include "sandbox.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

// Waits (with a generous limit, for a loaded machine) until `done` holds.
template <typename Condition>
bool waitFor(Condition done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// True when some process runs `flock` on `file` (the script waiting for the lock).
bool flockWaitsOn(const fs::path& file)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string cmdline = test::readFile(entry.path() / "cmdline");
        if (cmdline.starts_with(std::string("flock\0", 6)) &&
            cmdline.find(file.string()) != std::string::npos)
            return true;
    }
    return false;
}

TEST(InstallFiles, ReplaceFileNeverWritesThroughALink)
{
    test::TempFolder folder;
    const fs::path outside = folder.write("outside", "keep");
    fs::create_symlink(outside, folder.file("script.txt"));
    replaceFile(folder.file("script.txt"), "new text");
    EXPECT_FALSE(fs::is_symlink(folder.file("script.txt")));
    EXPECT_EQ(test::readFile(folder.file("script.txt")), "new text");
    EXPECT_EQ(test::readFile(outside), "keep");
    EXPECT_THROW(replaceFile(folder.file("missing/x"), "x"), std::system_error);
}

TEST(InstallFiles, DeletesOnlyListedFilesInsideTheFolder)
{
    test::TempFolder root;
    const fs::path own = root.file("own");
    fs::create_directory(own);
    const fs::path outside = root.write("outside.txt", "keep");
    test::writeFile(own / "a.bin", "a");
    fs::create_symlink(outside, own / "link.bin");
    fs::create_directory(own / "sub");
    const std::string folder = own.string() + "/";
    EXPECT_TRUE(DeleteFileInFolder(folder, "a.bin"));
    EXPECT_FALSE(fs::exists(own / "a.bin"));
    // A link goes, its target stays.
    EXPECT_TRUE(DeleteFileInFolder(folder, "link.bin"));
    EXPECT_FALSE(fs::is_symlink(own / "link.bin"));
    EXPECT_EQ(test::readFile(outside), "keep");
    // Never a folder, never a name that leaves the folder, and a missing file fails.
    EXPECT_FALSE(DeleteFileInFolder(folder, "sub"));
    EXPECT_TRUE(fs::is_directory(own / "sub"));
    EXPECT_FALSE(DeleteFileInFolder(folder, "../outside.txt"));
    EXPECT_FALSE(DeleteFileInFolder(folder, ".."));
    EXPECT_FALSE(DeleteFileInFolder(folder, ""));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(DeleteFileInFolder(folder, "a.bin"));
}

// The uninstaller's self-removal: the script waits while the lock is held,
// then removes the uninstaller and itself.
TEST(InstallFiles, DelexecWaitsForTheUninstallersEnd)
{
    test::TempFolder root;
    const fs::path own = root.file("it's here");
    fs::create_directory(own);
    const fs::path uninstaller = own / "Uninstall0.exe";
    test::writeFile(uninstaller, "program");
    test::writeFile(own / "keep.txt", "k");
    {
        FileLock lock(uninstaller);
        ASSERT_TRUE(lock.held());
        ASSERT_TRUE(StartDelexec(own.string() + "/", uninstaller));
        ASSERT_TRUE(waitFor([&] { return flockWaitsOn(uninstaller); }));
        EXPECT_TRUE(fs::exists(uninstaller));
    }
    EXPECT_TRUE(waitFor([&] { return !fs::exists(uninstaller) && !fs::exists(own / "delexec.bat"); }));
    EXPECT_TRUE(fs::exists(own / "keep.txt"));
}

}  // namespace
}  // namespace fardel
