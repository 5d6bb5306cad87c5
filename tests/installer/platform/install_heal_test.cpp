// An installation killed part way through its renames is finished or undone
// by the next setup or uninstaller in that folder, which leaves no staging
// file behind and touches nothing the installer did not make.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "install_files.h"
#include "install_journal.h"
#include "sandbox.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;
using Contents = std::map<std::string, std::string>;

// Every entry of a folder with its bytes (a link as "-> target").
Contents folderContents(const fs::path& folder)
{
    Contents contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        contents[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                            : test::readFile(entry.path());
    }
    return contents;
}

// The installer's temporary names in a folder.
std::vector<std::string> temporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        for (TemporaryKind kind : {TemporaryKind::Staged, TemporaryKind::KeptAside, TemporaryKind::Journal})
            if (isTemporaryName(name, kind)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Version {
    Contents files;
    std::string uninstaller;
    FilePlan plan() const
    {
        FilePlan plan;
        for (const auto& [name, data] : files) plan.files.push_back({0, name, data, false});
        return plan;
    }
    // The folder holding this version whole, beside `others`.
    Contents whole(Contents others) const
    {
        for (const auto& [name, data] : files) others[name] = data;
        others[kUninstallerName] = uninstaller;
        return others;
    }
};

const Version kV1{{{"Demo", "one"}, {"data.bin", "first"}, {"old.txt", "only in one"}}, "U1"};
const Version kV2{
    {{"Demo", "two"}, {"data.bin", "second"}, {"more.txt", "two more"}, {"new.txt", "only in two"}}, "U2"};
constexpr std::size_t kV2Renames = 5;  // four files and the uninstaller

// A folder with v1 installed and the user's own files beside it.
class InstallHeal : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(folder_);
        InstallIntoFolder(dir(), kV1.plan(), kV1.uninstaller, {});
        test::writeFile(folder_ / "notes.txt", "the user's own");
        test::writeFile(folder_ / ".fardel-write-test", "also the user's");
        user_ = {{"notes.txt", "the user's own"}, {".fardel-write-test", "also the user's"}};
    }
    void TearDown() override { commitSeams() = {}; }
    std::string dir() const { return folder_.string() + "/"; }

    // Installs v2 in a child process that is killed (SIGKILL) before rename k.
    void killedUpdate(std::size_t k)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            commitSeams().beforeRename = [k](std::size_t renamed) {
                if (renamed == k) ::raise(SIGKILL);
                return true;
            };
            try {
                InstallIntoFolder(dir(), kV2.plan(), kV2.uninstaller, {});
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_FALSE(temporaries(folder_).empty());  // the kill left its change behind
    }

    test::TempFolder root_;
    fs::path folder_ = root_.file("app");
    Contents user_;
};

// Kills before the first rename, after one, in the middle and after the last.
const std::size_t kKills[] = {0, 1, 3, kV2Renames};

// The setup run again finishes the change and installs v2 whole.
TEST_F(InstallHeal, TheSetupAgainLeavesTheNewVersionWhole)
{
    for (std::size_t k : kKills) {
        SCOPED_TRACE(k);
        killedUpdate(k);
        InstallIntoFolder(dir(), kV2.plan(), kV2.uninstaller, {});
        EXPECT_EQ(folderContents(folder_), kV2.whole(kV1.whole(user_)));
        EXPECT_EQ(temporaries(folder_), std::vector<std::string>{});
        // Back to v1 for the next kill.
        InstallIntoFolder(dir(), kV1.plan(), kV1.uninstaller, {});
        fs::remove(folder_ / "new.txt");
        fs::remove(folder_ / "more.txt");
    }
}

// The uninstaller keeps the version it belongs to: v1's (in the folder until
// the last rename) gets v1 back whole, v2's gets v2 whole; a setup that finds
// a staged file gone cannot finish and undoes the change.
TEST_F(InstallHeal, TheUninstallerKeepsItsOwnVersion)
{
    for (std::size_t k : kKills) {
        SCOPED_TRACE(k);
        killedUpdate(k);
        EXPECT_EQ(HealFolder(dir(), true), 1);
        const bool v2 = k == kV2Renames;
        EXPECT_EQ(folderContents(folder_), v2 ? kV2.whole(kV1.whole(user_)) : kV1.whole(user_));
        EXPECT_EQ(temporaries(folder_), std::vector<std::string>{});
        if (v2) {
            InstallIntoFolder(dir(), kV1.plan(), kV1.uninstaller, {});
            fs::remove(folder_ / "new.txt");
            fs::remove(folder_ / "more.txt");
        }
    }
}

// What is not the change's own is left alone: a link or another user's file
// put at a staging name (the setup then undoes the change instead), and a
// journal that is a link, another user's, or damaged.
TEST_F(InstallHeal, LeavesLinksAndOtherUsersFilesAlone)
{
    const fs::path outside = root_.write("outside.txt", "outside");
    killedUpdate(2);  // Demo and data.bin renamed, more.txt, new.txt and the uninstaller staged
    std::vector<std::string> staged;
    std::string journal;
    for (const std::string& name : temporaries(folder_)) {
        if (isTemporaryName(name, TemporaryKind::Staged)) staged.push_back(name);
        if (isTemporaryName(name, TemporaryKind::Journal)) journal = name;
    }
    ASSERT_EQ(staged.size(), 3u);
    fs::remove(folder_ / staged[0]);
    test::plantLink(outside, folder_ / staged[0]);
    // (made before the staged file goes, so it never gets its inode number)
    test::writeFile(root_.file("planted"), "another user's");
    test::giveToPlanter(root_.file("planted"));
    fs::rename(root_.file("planted"), folder_ / staged[1]);
    // Planted journals naming the real staging file: never read.
    const std::string text = test::readFile(folder_ / journal);
    const fs::path linked = root_.write("journal", text);
    test::plantLink(linked, folder_ / temporaryFileName(1, TemporaryKind::Journal));
    test::writeFile(folder_ / temporaryFileName(2, TemporaryKind::Journal), text);
    test::giveToPlanter(folder_ / temporaryFileName(2, TemporaryKind::Journal));
    test::writeFile(folder_ / temporaryFileName(3, TemporaryKind::Journal),
                    journalHeader() + "s notes.txt\ns " + staged[2] + "\n");

    const Contents planted = {{staged[0], "-> " + outside.string()},
                              {staged[1], "another user's"},
                              {temporaryFileName(1, TemporaryKind::Journal), "-> " + linked.string()},
                              {temporaryFileName(3, TemporaryKind::Journal),
                               journalHeader() + "s notes.txt\ns " + staged[2] + "\n"}};
    Contents expected = kV1.whole(user_);
    expected.insert(planted.begin(), planted.end());
    expected[temporaryFileName(2, TemporaryKind::Journal)] = text;

    // Run as root the planted files belong to another user: only our own
    // journal is healed, and it undoes the change (two staged files are not
    // the ones it wrote any more).  Run as a user the "other user's" journal
    // is ours and is healed too; it finds nothing left to do.
    struct stat planter {};
    ASSERT_EQ(::lstat((folder_ / temporaryFileName(2, TemporaryKind::Journal)).c_str(), &planter), 0);
    const bool othersJournal = planter.st_uid != ::geteuid();
    const int healed = HealFolder(dir(), false);
    if (!othersJournal) expected.erase(temporaryFileName(2, TemporaryKind::Journal));
    EXPECT_EQ(healed, othersJournal ? 1 : 2);
    EXPECT_EQ(folderContents(folder_), expected);
    EXPECT_EQ(test::readFile(outside), "outside");
}

// A kill while the files are still being written (most of an installation's
// time) renamed nothing: the next setup removes what was staged.
TEST_F(InstallHeal, AKillWhileStagingLeavesNothingBehind)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstallIntoFolder(dir(), kV2.plan(), kV2.uninstaller,
                          [](const PlannedFile&, const std::string& path) {
                              if (path.ends_with("more.txt")) ::raise(SIGKILL);
                          });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_FALSE(temporaries(folder_).empty());
    EXPECT_EQ(HealFolder(dir(), false), 1);
    EXPECT_EQ(folderContents(folder_), kV1.whole(user_));
    EXPECT_EQ(temporaries(folder_), std::vector<std::string>{});
}

// A change still running holds its journal: a heal meanwhile touches nothing.
TEST_F(InstallHeal, ALiveChangeIsNotHealed)
{
    FolderUpdate update(folder_.string());
    update.stage("Demo", "two", false);
    update.stage("new.txt", "only in two", false);
    const auto during = folderContents(folder_);
    EXPECT_EQ(HealFolder(dir(), false), 0);
    EXPECT_EQ(folderContents(folder_), during);
    update.commit();
    EXPECT_EQ(temporaries(folder_), std::vector<std::string>{});
    EXPECT_EQ(test::readFile(folder_ / "new.txt"), "only in two");
}

}  // namespace
}  // namespace fardel
