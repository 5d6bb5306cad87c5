// The installation's files put in place together, and replacing, deleting
// and self-removal of the setup's and uninstaller's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "folder_lock.h"
#include "install_files.h"
#include "install_plan.h"
#include "self_delete.h"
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
    // Never a folder, never a name that leaves the folder.
    EXPECT_FALSE(DeleteFileInFolder(folder, "sub"));
    EXPECT_TRUE(fs::is_directory(own / "sub"));
    EXPECT_FALSE(DeleteFileInFolder(folder, "../outside.txt"));
    EXPECT_FALSE(DeleteFileInFolder(folder, ".."));
    EXPECT_FALSE(DeleteFileInFolder(folder, ""));
    EXPECT_TRUE(fs::exists(outside));
    // A file already gone is gone as the caller wants it.
    EXPECT_TRUE(DeleteFileInFolder(folder, "a.bin"));
}

// The uninstaller's self-removal: the script holds the folder's lock, handed
// to it, until it has removed the uninstaller, itself and the lock file; a
// setup meanwhile waits.
TEST(InstallFiles, DelexecHoldsTheFoldersLockUntilItEnds)
{
    test::TempFolder root;
    const fs::path own = root.file("it's here");
    fs::create_directory(own);
    const fs::path uninstaller = own / "Uninstall0.exe";
    test::writeFile(uninstaller, "program");
    test::writeFile(own / "keep.txt", "k");
    {
        FolderLock lock(own.string());
        ASSERT_EQ(lock.state(), FolderLock::State::Held);
        ASSERT_TRUE(StartDelexec(own.string() + "/", uninstaller, lock));
        EXPECT_EQ(lock.descriptor(), -1);  // handed over
    }
    // The next program gets the lock only once the script has ended.
    {
        FolderLock next(own.string(), {std::chrono::seconds(60), {}, {}});
        EXPECT_EQ(next.state(), FolderLock::State::Held);
        EXPECT_FALSE(fs::exists(uninstaller));
        EXPECT_FALSE(fs::exists(own / "delexec.bat"));
    }
    EXPECT_EQ(folderContents(own), (std::map<std::string, std::string>{{"keep.txt", "k"}}));
}

// The script removes the uninstaller only while its name holds the file it
// was started for: one that a setup put there since stays.
TEST(InstallFiles, DelexecLeavesAnUninstallerPutInItsPlace)
{
    test::TempFolder root;
    const fs::path uninstaller = root.write("Uninstall0.exe", "old");
    const auto id = identityOf(uninstaller.string());
    ASSERT_TRUE(id.has_value());
    const std::string idText = std::to_string(id->device) + ":" + std::to_string(id->inode);
    const fs::path script = root.file("delexec.bat");
    test::writeFile(script, delexecScript({uninstaller.string(), idText, script.string(), "", ""}));
    const fs::path newer = root.write("newer", "new");
    fs::rename(newer, uninstaller);
    ASSERT_EQ(std::system(("sh " + shellQuote(script.string())).c_str()), 0);
    EXPECT_EQ(test::readFile(uninstaller), "new");
    EXPECT_FALSE(fs::exists(script));

    // Its own file goes.
    const auto now = identityOf(uninstaller.string());
    test::writeFile(script, delexecScript({uninstaller.string(),
                                           std::to_string(now->device) + ":" + std::to_string(now->inode),
                                           script.string(), "", ""}));
    ASSERT_EQ(std::system(("sh " + shellQuote(script.string())).c_str()), 0);
    EXPECT_FALSE(fs::exists(uninstaller));
}

}  // namespace
}  // namespace fardel
