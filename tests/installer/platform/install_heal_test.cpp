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

#include "folder_lock.h"
#include "install_files.h"
#include "install_journal.h"
#include "install_versions.h"
#include "sandbox.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;
using test::Contents;
using test::folderContents;
using test::installersOwn;

using test::kV1;
using test::kV2;
using test::kV2Renames;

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
    void TearDown() override
    {
        commitSeams() = {};
        healSeam() = {};
    }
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
        ASSERT_FALSE(installersOwn(folder_).empty());  // the kill left its change behind
    }

    // Back to v1 whole beside the user's files.
    void backToV1()
    {
        InstallIntoFolder(dir(), kV1.plan(), kV1.uninstaller, {});
        fs::remove(folder_ / "new.txt");
        fs::remove(folder_ / "more.txt");
        ASSERT_EQ(folderContents(folder_), kV1.whole(user_));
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
        EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
        backToV1();  // for the next kill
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
        EXPECT_EQ(HealFolder(dir(), true).healed, 1);
        const bool v2 = k == kV2Renames;
        EXPECT_EQ(folderContents(folder_), v2 ? kV2.whole(kV1.whole(user_)) : kV1.whole(user_));
        EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
        if (v2) backToV1();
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
    for (const std::string& name : installersOwn(folder_)) {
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
    // the ones it wrote any more).  Run as a user the "other user's" files
    // are ours: the staged one is removed with the change, and the journal is
    // healed too; it finds nothing left to do.
    struct stat planter {};
    ASSERT_EQ(::lstat((folder_ / temporaryFileName(2, TemporaryKind::Journal)).c_str(), &planter), 0);
    const bool othersJournal = planter.st_uid != ::geteuid();
    const int healed = HealFolder(dir(), false).healed;
    if (!othersJournal) {
        // (this user's own file at the change's staging name is the change's)
        expected.erase(temporaryFileName(2, TemporaryKind::Journal));
        expected.erase(staged[1]);
    }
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
    ASSERT_FALSE(installersOwn(folder_).empty());
    EXPECT_EQ(HealFolder(dir(), false).healed, 1);
    EXPECT_EQ(folderContents(folder_), kV1.whole(user_));
    EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
}

// A folder copied to new inodes after a kill keeps the change's names: the
// heal goes by them and reaches the end it reaches without the copy.  The
// setup installs v2 whole; the uninstaller (v1's until the last rename) gets
// v1 back whole, also when the kill came while the files only v2 has were
// being renamed into place (more.txt) or at the uninstaller's own rename.
TEST_F(InstallHeal, ACopiedFolderIsHealedByItsNames)
{
    for (const bool uninstaller : {false, true}) {
        for (std::size_t k : {std::size_t{1}, std::size_t{3}, kV2Renames - 1}) {
            SCOPED_TRACE(std::to_string(k) + (uninstaller ? " uninstaller" : " setup"));
            killedUpdate(k);
            test::copyToNewInodes(folder_);
            if (!uninstaller) {
                InstallIntoFolder(dir(), kV2.plan(), kV2.uninstaller, {});
                EXPECT_EQ(folderContents(folder_), kV2.whole(kV1.whole(user_)));
            } else {
                const HealResult healed = HealFolder(dir(), true);
                EXPECT_EQ(healed.healed, 1);
                EXPECT_TRUE(healed.problems.empty());
                EXPECT_EQ(folderContents(folder_), kV1.whole(user_));
            }
            EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
            backToV1();
        }
    }
}

// A user's own file put at a name the change took, in a folder that was not
// copied, is never taken for the change's: the undo leaves it.
TEST_F(InstallHeal, AUsersFileAtANewNameIsLeftByTheUndo)
{
    killedUpdate(3);  // Demo, data.bin and more.txt renamed
    // (saved as an editor does, so the new file cannot reuse the old inode)
    test::writeFile(folder_ / "more.txt.saved", "the user's more");
    fs::rename(folder_ / "more.txt.saved", folder_ / "more.txt");
    EXPECT_EQ(HealFolder(dir(), true).healed, 1);
    Contents expected = kV1.whole(user_);
    expected["more.txt"] = "the user's more";
    EXPECT_EQ(folderContents(folder_), expected);
}

// A heal killed while it finishes the change (some replaced files already
// gone) is finished by the next heal, the uninstaller's too, though its own
// version is the old one: nothing new is removed for a name that was not free.
TEST_F(InstallHeal, AFinishThatBeganIsFinished)
{
    // With a kill before rename 3, the setup's finish removes the two
    // replaced files (changes 0 and 1), then renames new.txt and the
    // uninstaller into place (changes 2 and 3).
    for (std::size_t m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        killedUpdate(3);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            healSeam() = [m](std::size_t changed) {
                if (changed == m) ::raise(SIGKILL);
            };
            HealFolder(dir(), false);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const HealResult healed = HealFolder(dir(), true);
        EXPECT_EQ(healed.healed, 1);
        EXPECT_TRUE(healed.problems.empty());
        EXPECT_EQ(folderContents(folder_), kV2.whole(kV1.whole(user_)));
        EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
        backToV1();
    }
}

// A file the heal cannot rename keeps the journal, and the setup says which
// and installs nothing; once the obstacle is gone the next setup heals and
// installs.
TEST_F(InstallHeal, WhatCannotBeHealedStaysForTheNextRun)
{
    killedUpdate(3);  // new.txt and the uninstaller still staged
    fs::create_directory(folder_ / "new.txt");
    const auto before = installersOwn(folder_);
    try {
        InstallIntoFolder(dir(), kV2.plan(), kV2.uninstaller, {});
        ADD_FAILURE() << "installed over a change it could not heal";
    } catch (const FolderHealError& e) {
        EXPECT_TRUE(isTemporaryName(e.fileName(), TemporaryKind::Staged)) << e.fileName();
        EXPECT_EQ(e.code().value(), EISDIR);
    }
    // The finish had begun: only the journal's staged new.txt is left of it.
    std::size_t journals = 0;
    for (const std::string& name : installersOwn(folder_))
        journals += isTemporaryName(name, TemporaryKind::Journal) ? 1 : 0;
    EXPECT_EQ(journals, 1u);
    EXPECT_TRUE(fs::is_directory(folder_ / "new.txt"));

    fs::remove(folder_ / "new.txt");
    InstallIntoFolder(dir(), kV2.plan(), kV2.uninstaller, {});
    EXPECT_EQ(folderContents(folder_), kV2.whole(kV1.whole(user_)));
    EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
}

// One setup or uninstaller at a time: a folder's lock is refused while
// another holds it, in this process or another, and is free again after;
// whoever holds it removes its file as it lets go.
TEST_F(InstallHeal, OneProgramAtATimeLocksTheFolder)
{
    using std::chrono::milliseconds;
    using State = FolderLock::State;
    const auto lockFor = [&](milliseconds limit) { return FolderLock::Wait{limit, {}, {}}; };
    {
        const FolderLock first(dir());
        ASSERT_EQ(first.state(), State::Held);
        EXPECT_EQ(FolderLock(dir()).state(), State::Busy);
        EXPECT_TRUE(fs::exists(folder_ / kFolderLockName));
    }
    EXPECT_FALSE(fs::exists(folder_ / kFolderLockName));
    EXPECT_EQ(FolderLock(dir()).state(), State::Held);

    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const FolderLock held(dir());
        char c = held.state() == State::Held ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    // (a bounded wait: it ends refused while the other still holds the lock,
    // having said once that it waits)
    int waited = 0;
    const FolderLock refused(dir(), {milliseconds(50), [&] { ++waited; }, {}});
    EXPECT_EQ(refused.state(), State::Busy);
    EXPECT_EQ(waited, 1);
    // A wait given up ends at once.
    EXPECT_EQ(FolderLock(dir(), {std::chrono::hours(1), {}, [] { return true; }}).state(), State::GivenUp);
    ASSERT_EQ(::write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(FolderLock(dir(), lockFor(milliseconds(0))).state(), State::Held);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    EXPECT_FALSE(fs::exists(folder_ / kFolderLockName));
}

// A program that waited gets the lock of the file at the name now: the one
// it waited on was removed by its holder, and a third program that came
// meanwhile made a new one.  Never two holders at once.
TEST_F(InstallHeal, AWaiterLocksTheFileAtTheNameNow)
{
    using State = FolderLock::State;
    auto first = std::make_unique<FolderLock>(dir());
    ASSERT_EQ(first->state(), State::Held);
    std::unique_ptr<FolderLock> third;
    bool thirdHeld = false;
    int looks = 0;
    // The waiter finds the lock taken; the first program then ends and a
    // third takes the folder, which ends only after the waiter's next look.
    const FolderLock waiter(dir(), {std::chrono::seconds(60),
                                    [&] {
                                        first.reset();
                                        third = std::make_unique<FolderLock>(dir());
                                        thirdHeld = third->state() == State::Held;
                                    },
                                    [&] {
                                        if (++looks == 2) third.reset();
                                        return false;
                                    }});
    EXPECT_TRUE(thirdHeld);
    EXPECT_GE(looks, 2);
    EXPECT_EQ(waiter.state(), State::Held);
    EXPECT_EQ(identityOf((folder_ / kFolderLockName).string()), waiter.file());
}

// A change still running holds its journal: a heal meanwhile touches nothing.
TEST_F(InstallHeal, ALiveChangeIsNotHealed)
{
    FolderUpdate update(folder_.string());
    update.stage("Demo", "two", false);
    update.stage("new.txt", "only in two", false);
    const auto during = folderContents(folder_);
    EXPECT_EQ(HealFolder(dir(), false).healed, 0);
    EXPECT_EQ(folderContents(folder_), during);
    update.commit();
    EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
    EXPECT_EQ(test::readFile(folder_ / "new.txt"), "only in two");
}

}  // namespace
}  // namespace fardel
