// A setup stopped part way through putting its files in place, then the
// wizard again: the setup run again leaves the new version whole, the
// uninstaller in the folder leaves the folder as an uninstallation does, and
// neither leaves a staging file.  Driven through the wizard's buttons.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <map>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

#include "exe_mod.h"
#include "form_install.h"
#include "install_files.h"
#include "install_journal.h"
#include "install_plan.h"
#include "modal_driver.h"
#include "sandbox.h"
#include "wizard_images.h"
#include "wizard_program.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;
using Contents = std::map<std::string, std::string>;

using test::setupImage;

Contents folderContents(const fs::path& folder)
{
    Contents contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            fs::is_symlink(entry.path()) ? "link" : test::readFile(entry.path());
    return contents;
}

bool hasTemporaries(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        for (TemporaryKind kind : {TemporaryKind::Staged, TemporaryKind::KeptAside, TemporaryKind::Journal})
            if (isTemporaryName(name, kind)) return true;
    }
    return false;
}

const Files kV1 = {{"Demo", "#!/bin/sh\necho one\n"}, {"data.bin", "first"}};
const Files kV2 = {{"Demo", "#!/bin/sh\necho two\n"}, {"data.bin", "second"}, {"new.txt", "only in two"}};
constexpr std::size_t kV2Renames = 4;  // three files and the uninstaller

class WizardHeal : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(homeFolder() / ".local");
        fs::create_directory(folder_.file("tmp"));
        ::setenv("TMPDIR", folder_.file("tmp").c_str(), 1);
    }
    void TearDown() override
    {
        commitSeams() = {};
        healSeam() = {};
        folderLockWait() = std::chrono::seconds(30);
        ::unsetenv("TMPDIR");
    }

    void useProgram(const fs::path& file) { program_.use(file); }
    // Runs a setup through its pages to Install; the messages it showed.
    std::vector<std::string> install(const Files& files, const std::string& version)
    {
        const fs::path setup = folder_.file("Demo Setup.exe");
        test::writeFile(setup, setupImage(version, files, prod_.string()));
        useProgram(setup);
        TFormInstall wizard;
        test::ModalDriver driver;
        driver.answer(QMessageBox::Ok);
        for (int i = 0; i < 3; ++i) wizard.ButNextClick();
        return driver.texts();
    }
    // v1 installed, the user's own file beside it, then v2 stopped before rename k.
    void stoppedUpdate(std::size_t k)
    {
        fs::remove_all(prod_);
        EXPECT_TRUE(install(kV1, "1.0").empty());
        test::writeFile(prod_ / "notes.txt", "the user's own");
        commitSeams().beforeRename = [k](std::size_t renamed) { return renamed != k; };
        EXPECT_EQ(install(kV2, "2.0").size(), 1u);  // the stop fails the installation
        commitSeams() = {};
        EXPECT_TRUE(hasTemporaries(prod_));
    }

    // Runs the uninstaller in the folder, answering every message with OK;
    // the messages it showed, once it has removed itself.
    std::vector<std::string> uninstall(int messages = 2)
    {
        const fs::path uninstaller = prod_ / kUninstallerName;
        useProgram(uninstaller);
        std::vector<std::string> texts;
        {
            TFormInstall wizard;
            test::ModalDriver driver;
            for (int i = 0; i < messages + 1; ++i) driver.answer(QMessageBox::Ok);
            wizard.ButNextClick();
            texts = driver.texts();
        }
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (fs::exists(uninstaller) || fs::exists(prod_ / "delexec.bat")) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the uninstaller was not removed";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return texts;
    }

    test::KeepCurrentFolder keep_;
    test::TempFolder folder_;
    fs::path prod_ = folder_.file("prod");
    test::WizardProgram program_;
};

const std::size_t kStops[] = {0, 1, 2, kV2Renames};

TEST_F(WizardHeal, TheSetupAgainLeavesTheNewVersionWhole)
{
    for (std::size_t k : kStops) {
        SCOPED_TRACE(k);
        stoppedUpdate(k);
        EXPECT_TRUE(install(kV2, "2.0").empty());
        Contents expected(kV2.begin(), kV2.end());
        expected["notes.txt"] = "the user's own";
        Contents found = folderContents(prod_);
        EXPECT_EQ(runModeOf(found[kUninstallerName]), 'U');
        EXPECT_NE(found[kUninstallerName].find("Version=2.0"), std::string::npos);
        found.erase(kUninstallerName);
        EXPECT_EQ(found, expected);
        EXPECT_FALSE(hasTemporaries(prod_));
    }
}

// The uninstaller in the folder (v1's until the last rename, then v2's)
// removes its version whole; only the user's file stays.
TEST_F(WizardHeal, TheUninstallerLeavesOnlyTheUsersFiles)
{
    for (std::size_t k : kStops) {
        SCOPED_TRACE(k);
        stoppedUpdate(k);
        EXPECT_EQ(uninstall().size(), 2u);  // the question and "Uninstall Successful."
        EXPECT_EQ(folderContents(prod_), (Contents{{"notes.txt", "the user's own"}}));
    }
}

// A stopped update in a folder then copied to new inodes: the setup again
// leaves v2 whole, the uninstaller only the user's file; no hidden file of
// the change is left either way.  (A stop at the uninstaller's own rename,
// after new.txt took its free name, once left new.txt behind.)
TEST_F(WizardHeal, ACopiedFolderIsHealedWhole)
{
    for (const bool setup : {true, false}) {
        for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{2}, kV2Renames - 1, kV2Renames}) {
            SCOPED_TRACE(std::to_string(k) + (setup ? " setup" : " uninstaller"));
            stoppedUpdate(k);
            test::copyToNewInodes(prod_);
            Contents expected = {{"notes.txt", "the user's own"}};
            if (setup) {
                EXPECT_TRUE(install(kV2, "2.0").empty());
                expected.insert(kV2.begin(), kV2.end());
                Contents found = folderContents(prod_);
                EXPECT_NE(found[kUninstallerName].find("Version=2.0"), std::string::npos);
                found.erase(kUninstallerName);
                EXPECT_EQ(found, expected);
            } else {
                EXPECT_EQ(uninstall().size(), 2u);
                EXPECT_EQ(folderContents(prod_), expected);
            }
            EXPECT_FALSE(hasTemporaries(prod_));
        }
    }
}

// A stopped update, then a setup killed inside its heal while it finished
// the change (a replaced file already gone), then v1's uninstaller: it
// finishes the change and removes v2, the version now installed, with no
// message but its own two.
TEST_F(WizardHeal, AFinishThatBeganIsFinishedByTheUninstaller)
{
    stoppedUpdate(2);  // Demo and data.bin renamed, new.txt and the uninstaller staged
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        healSeam() = [](std::size_t changed) {
            if (changed == 1) ::raise(SIGKILL);
        };
        HealFolder(prod_.string() + "/", false);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_NE(test::readFile(prod_ / kUninstallerName).find("Version=1.0"), std::string::npos);

    EXPECT_EQ(uninstall().size(), 2u);  // the question and "Uninstall Successful."
    EXPECT_EQ(folderContents(prod_), (Contents{{"notes.txt", "the user's own"}}));
    EXPECT_FALSE(hasTemporaries(prod_));
}

// A staged file that cannot take its name (a folder stands there): the setup
// finishes what it can of the change, says so once and installs nothing;
// the uninstaller (now v2's) says so once and goes on; the change's files
// stay for a later run.
TEST_F(WizardHeal, WhatCannotBeHealedIsSaidOnce)
{
    stoppedUpdate(2);  // new.txt and the uninstaller still staged
    fs::create_directory(prod_ / "new.txt");
    const std::vector<std::string> setup = install(kV2, "2.0");
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_NE(setup[0].find("could not finish or undo it"), std::string::npos) << setup[0];
    EXPECT_TRUE(hasTemporaries(prod_));

    // The question, the heal's message, new.txt (a folder) not deleted, the end.
    const std::vector<std::string> texts = uninstall(4);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(texts[1].find("could not finish or undo it"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2], (prod_ / "new.txt").string() + " not deleted.");
    EXPECT_EQ(texts[3], "Uninstall Successful.");
    EXPECT_TRUE(hasTemporaries(prod_));
    EXPECT_EQ(test::readFile(prod_ / "notes.txt"), "the user's own");
}

// A setup started while the uninstaller heals the folder waits for it, then
// says another program works there and installs nothing: the uninstallation
// is the outcome, whole.
TEST_F(WizardHeal, ASetupNeverRunsBesideAnUninstaller)
{
    stoppedUpdate(2);
    const fs::path uninstaller = prod_ / kUninstallerName;
    const fs::path setup = folder_.file("Demo Setup.exe");
    test::writeFile(setup, setupImage("2.0", kV2, prod_.string()));
    folderLockWait() = std::chrono::milliseconds(0);
    QWidget* setupPage = nullptr;
    healSeam() = [&](std::size_t changed) {
        if (changed != 0) return;
        useProgram(setup);
        TFormInstall wizard;
        for (int i = 0; i < 3; ++i) wizard.ButNextClick();
        setupPage = wizard.currentPage() == wizard.Panel4 ? wizard.Panel4 : nullptr;
        EXPECT_EQ(wizard.currentPage(), wizard.Panel4);  // back on Ready, nothing installed
        // The uninstaller's image again, read now: its self-delete may remove
        // the file before the window has closed.
        useProgram(uninstaller);
        ReadExeImage();
    };
    const std::vector<std::string> texts = uninstall(3);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[1].find("Another setup or uninstaller is working in the folder"), std::string::npos)
        << texts[1];
    EXPECT_EQ(texts[2], "Uninstall Successful.");
    EXPECT_NE(setupPage, nullptr);
    EXPECT_EQ(folderContents(prod_), (Contents{{"notes.txt", "the user's own"}}));
    EXPECT_FALSE(hasTemporaries(prod_));
}

}  // namespace
}  // namespace fardel
