// The installation's files put in place together, and replacing, deleting
// and self-removal of the setup's and uninstaller's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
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

// Every entry of a folder with its bytes (a link as "-> target", a folder as "/").
std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        contents[name] = entry.is_symlink()     ? "-> " + fs::read_symlink(entry.path()).string()
                         : entry.is_directory() ? "/"
                                                : test::readFile(entry.path());
    }
    return contents;
}

fs::perms permsOf(const fs::path& file)
{
    return fs::symlink_status(file).permissions() & fs::perms::all;
}

TEST(InstallFiles, InstallsThePlanAndTheUninstallerTogether)
{
    test::KeepCurrentFolder keep;
    test::TempFolder root;
    const fs::path own = root.file("app");
    fs::create_directory(own);
    const fs::path outside = root.write("outside.txt", "keep");
    test::writeFile(own / "old.txt", "old");
    fs::permissions(own / "old.txt", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(outside, own / "link.txt");
    const std::string program = "#!/bin/sh\n", uninstaller = std::string("\x7f") + "ELF U";
    const FilePlan plan{
        {{0, "old.txt", "new", false}, {1, "run", program, true}, {2, "link.txt", "mine", false}}, {}};
    std::vector<std::string> seen;
    InstallIntoFolder((own / "sub/").string(), plan, uninstaller, {});  // a new folder is made
    InstallIntoFolder(own.string() + "/", plan, uninstaller,
                      [&](const PlannedFile&, const std::string& path) { seen.push_back(path); });
    EXPECT_EQ(seen, (std::vector<std::string>{own.string() + "/old.txt", own.string() + "/run",
                                              own.string() + "/link.txt"}));
    EXPECT_EQ(folderContents(own), (std::map<std::string, std::string>{{"old.txt", "new"},
                                                                       {"run", program},
                                                                       {"link.txt", "mine"},
                                                                       {"Uninstall0.exe", uninstaller},
                                                                       {"sub", "/"}}));
    EXPECT_EQ(folderContents(own / "sub").size(), 4u);
    // A replaced file keeps its bits, a program gets execute bits, and the
    // link was replaced, not written through.
    EXPECT_EQ(permsOf(own / "old.txt"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(permsOf(own / "run") & fs::perms::owner_exec, fs::perms::none);
    EXPECT_NE(permsOf(own / "Uninstall0.exe") & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(test::readFile(outside), "keep");
}

// A rename that fails part way through (here something took a name after
// the new files were written) gives every name its old file back, removes
// the names it had newly taken, and leaves no temporary file.
TEST(InstallFiles, AFailedCommitPutsEveryNameBack)
{
    test::TempFolder root;
    const fs::path own = root.file("app");
    fs::create_directory(own);
    test::writeFile(own / "a.txt", "old a");
    fs::create_symlink("a.txt", own / "l.txt");
    test::writeFile(own / "mine.txt", "the user's own");
    const auto before = folderContents(own);
    {
        FolderUpdate update(own.string());
        update.stage("a.txt", "new a", false);
        update.stage("l.txt", "new l", false);
        update.stage("n.txt", "new n", false);
        update.stage("z.txt", "new z", false);
        fs::create_directory(own / "z.txt");
        EXPECT_THROW(update.commit(), std::system_error);
    }
    auto expected = before;
    expected["z.txt"] = "/";
    EXPECT_EQ(folderContents(own), expected);
    // Without a commit nothing changes at all.
    {
        FolderUpdate update(own.string());
        update.stage("a.txt", "new a", false);
        update.stage("b.txt", "new b", false);
    }
    EXPECT_EQ(folderContents(own), expected);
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
