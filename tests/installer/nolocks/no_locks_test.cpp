// The installer in a folder whose file system keeps no locks (flock fails
// with ENOLCK there, see no_locks.cpp): a setup works as it would alone, a
// change cut off there is healed, the wizard installs and uninstalls, and
// whatever is given up leaves no file of the installer's own behind (a
// journal, a staging file, the lock file).
#include <gtest/gtest.h>

#include <QMessageBox>
#include <chrono>
#include <map>
#include <thread>

#include "exe_mod.h"
#include "folder_lock.h"
#include "form_install.h"
#include "install_files.h"
#include "install_journal.h"
#include "install_versions.h"
#include "modal_driver.h"
#include "sandbox.h"
#include "wizard_images.h"
#include "wizard_program.h"
#include "xdg_folders.h"

namespace fardel::test {
void keepNoLocksBelow(const std::filesystem::path& folder);
}  // namespace fardel::test

namespace fardel {
namespace {

namespace fs = std::filesystem;
using test::Contents;
using test::folderContents;
using test::installersOwn;

using test::kV1;
using test::kV2;
using test::kV2Renames;
using test::Version;

// A folder on a file system without locks, holding the user's own file.
class NoLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(folder_);
        test::writeFile(folder_ / "notes.txt", "the user's own");
        locks(false);
    }
    void TearDown() override
    {
        test::keepNoLocksBelow({});
        commitSeams() = {};
        ::unsetenv("TMPDIR");
    }

    std::string dir() const { return folder_.string() + "/"; }
    // Whether the folder's files can be locked.
    void locks(bool kept) { test::keepNoLocksBelow(kept ? fs::path() : fs::canonical(folder_)); }
    // Installs `version` as the setup does, holding the folder's lock (none
    // can be had while the folder keeps no locks).
    void install(const Version& version)
    {
        const FolderLock lock(folder_.string());
        EXPECT_TRUE(lock.mayWork());
        InstallIntoFolder(dir(), version.plan(), version.uninstaller, {});
    }

    test::TempFolder root_;
    fs::path folder_ = root_.file("app");
    const Contents user_ = {{"notes.txt", "the user's own"}};
};

// A setup into a new folder and one over the version installed there work
// as they would alone, and leave no file of their own.  (Every setup once
// failed with "Resource temporarily unavailable", leaving eleven empty
// journals.)
TEST_F(NoLocks, InstallsAsItWouldAlone)
{
    // (the stand-in reaches the installer's code, and only in this folder)
    EXPECT_EQ(FolderLock(folder_.string()).state(), FolderLock::State::Unlocked);
    fs::create_directory(root_.file("elsewhere"));
    EXPECT_EQ(FolderLock(root_.file("elsewhere").string()).state(), FolderLock::State::Held);

    install(kV1);
    EXPECT_EQ(folderContents(folder_), kV1.whole(user_));
    EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
    install(kV2);
    EXPECT_EQ(folderContents(folder_), kV2.whole(kV1.whole(user_)));
    EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
}

// A change cut off before rename k, where locks worked or here, is healed
// where they do not: by the next setup, which installs its version whole,
// and by the uninstaller's heal, which keeps its own version.  (A heal once
// skipped every journal it could not lock.)
TEST_F(NoLocks, ACutOffChangeIsHealed)
{
    for (const bool cutOffWithLocks : {true, false}) {
        for (const std::size_t k : {std::size_t{0}, std::size_t{2}, kV2Renames}) {
            for (const bool bySetup : {true, false}) {
                SCOPED_TRACE(std::string(cutOffWithLocks ? "cut off with locks" : "cut off without locks") +
                             ", before rename " + std::to_string(k) +
                             (bySetup ? ", setup" : ", uninstaller"));
                fs::remove_all(folder_);
                fs::create_directory(folder_);
                test::writeFile(folder_ / "notes.txt", "the user's own");
                locks(true);
                install(kV1);
                locks(cutOffWithLocks);
                commitSeams().beforeRename = [k](std::size_t renamed) { return renamed != k; };
                try {
                    install(kV2);
                    ADD_FAILURE() << "the change was not cut off";
                } catch (const std::system_error& e) {
                    EXPECT_EQ(e.code().value(), ECANCELED) << e.what();
                }
                commitSeams() = {};
                ASSERT_NE(installersOwn(folder_), std::vector<std::string>{});  // the cut-off change's files

                locks(false);
                if (bySetup) {
                    install(kV2);
                    EXPECT_EQ(folderContents(folder_), kV2.whole(kV1.whole(user_)));
                } else {
                    EXPECT_EQ(HealFolder(dir(), true).healed, 1);
                    EXPECT_EQ(folderContents(folder_),
                              k == kV2Renames ? kV2.whole(kV1.whole(user_)) : kV1.whole(user_));
                }
                EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
            }
        }
    }
}

// An installation that fails leaves the folder as it was, with no journal or
// other file of its own: a folder at a file's name from the start (refused
// while staging) or made there once the file was staged (refused by its
// rename).
TEST_F(NoLocks, AFailedInstallationLeavesNoFileOfItsOwn)
{
    locks(true);
    install(kV1);
    locks(false);
    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart ? "from the start" : "once staged");
        const fs::path planted = folder_ / (fromTheStart ? "data.bin" : "new.txt");
        if (fromTheStart) {
            fs::remove(planted);
            fs::create_directory(planted);
        }
        const Contents before = fromTheStart ? folderContents(folder_) : [&] {
            Contents contents = folderContents(folder_);
            contents["new.txt"] = "folder";
            return contents;
        }();
        try {
            const FolderLock lock(folder_.string());
            InstallIntoFolder(dir(), kV2.plan(), kV2.uninstaller,
                              [&](const PlannedFile& file, const std::string&) {
                                  if (!fromTheStart && file.name == "new.txt") fs::create_directory(planted);
                              });
            ADD_FAILURE() << "installed over a folder";
        } catch (const FolderUpdateError& e) {
            EXPECT_EQ(e.code().value(), EISDIR) << e.what();
            EXPECT_EQ(e.fileName(), planted.filename().string());
        }
        EXPECT_EQ(folderContents(folder_), before);
        EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});
        fs::remove(planted);
    }
}

// The wizard installs and the uninstaller removes, saying nothing but their
// own messages; nothing of theirs is left in the folder, the lock file and
// the self-delete's script included.
TEST_F(NoLocks, TheWizardInstallsAndUninstalls)
{
    fs::remove_all(homeFolder() / ".local");
    fs::remove_all(homeFolder() / ".config");
    fs::create_directory(root_.file("tmp"));
    ::setenv("TMPDIR", root_.file("tmp").c_str(), 1);
    const test::KeepCurrentFolder keep;
    test::WizardProgram program;
    const fs::path setup = root_.file("Demo Setup.exe");
    test::writeFile(setup, test::setupImage("1.0", test::SetupFiles(kV1.files.begin(), kV1.files.end()),
                                            folder_.string(), {"{0A1B2C3D-0000-4000-8000-0000000NOLCK}"}));
    program.use(setup);
    {
        TFormInstall wizard;
        test::ModalDriver driver;
        driver.answer(QMessageBox::Ok);
        for (int i = 0; i < 3; ++i) wizard.ButNextClick();
        EXPECT_EQ(driver.texts(), std::vector<std::string>{});
        EXPECT_EQ(wizard.currentPage(), wizard.Panel6);
    }
    Contents expected = user_;
    expected.insert(kV1.files.begin(), kV1.files.end());
    Contents found = folderContents(folder_);
    EXPECT_EQ(runModeOf(found[kUninstallerName]), 'U');
    found.erase(kUninstallerName);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(installersOwn(folder_), std::vector<std::string>{});

    const fs::path uninstaller = folder_ / kUninstallerName;
    program.use(uninstaller);
    {
        TFormInstall wizard;
        test::ModalDriver driver;
        for (int i = 0; i < 3; ++i) driver.answer(QMessageBox::Ok);
        wizard.ButNextClick();
        EXPECT_EQ(driver.texts(),
                  (std::vector<std::string>{
                      "This program will uninstall Setup Demo from your hard drive.\r\nClick OK to continue.",
                      "Uninstall Successful."}));
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::exists(uninstaller) || fs::exists(folder_ / "delexec.bat") ||
           fs::exists(folder_ / kFolderLockName)) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the self-delete did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(folderContents(folder_), user_);
}

}  // namespace
}  // namespace fardel
