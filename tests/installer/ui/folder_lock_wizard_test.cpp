// The installation folder's lock seen through the wizard: another user's
// locks hold up neither the setup nor the uninstaller, and a wait for the
// lock of another setup or uninstaller of this user is shown and can be given
// up by Cancel or by closing the window, changing nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "exe_mod.h"
#include "folder_lock.h"
#include "form_install.h"
#include "form_install_text.h"
#include "install_files.h"
#include "modal_driver.h"
#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "store_intruder.h"
#include "wizard_images.h"
#include "wizard_program.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;
using Contents = std::map<std::string, std::string>;
using Kind = test::LockHolder::Kind;

constexpr const char* kGuid = "{0A1B2C3D-0000-4000-8000-00000000LOCK}";
const test::SetupFiles kFiles = {{"Demo", "#!/bin/sh\nexit 0\n"}, {"data.bin", "data"}};
const std::string kUninstallQuestion =
    "This program will uninstall Setup Demo from your hard drive.\r\nClick OK to continue.";

// Every entry of a folder with its bytes (a link as "link"; more than 64
// bytes as their count, so a difference reads well).
Contents folderContents(const fs::path& folder)
{
    Contents contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string bytes = fs::is_symlink(entry.path()) ? "link" : test::readFile(entry.path());
        if (bytes.size() > 64) bytes = std::to_string(bytes.size()) + " bytes";
        contents[entry.path().filename().string()] = bytes;
    }
    return contents;
}

// What an installation leaves outside its folder: the uninstall entry, the
// menu entry and the desktop entry, each there or not.
std::vector<bool> tracesOutside()
{
    const auto entry = RegistryHive::load(RootKey::LocalMachine)
                           .readString(std::string(kUninstallKey) + "\\" + kGuid, "DisplayName");
    return {entry.has_value(), fs::exists(xdgDataHome() / "applications/Demo.desktop"),
            fs::exists(xdgDesktopFolder() / "Demo.desktop")};
}

// Removes what an earlier installation left outside its folder.
void clearOutside()
{
    fs::remove(xdgDesktopFolder() / "Demo.desktop");
    fs::remove_all(homeFolder() / ".local");
    fs::remove_all(homeFolder() / ".config");
}

// Makes the empty lock file a setup of this user makes.
void makeLockFile(const fs::path& folder)
{
    const int fd = ::open((folder / kFolderLockName).c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ::close(fd);
}

class FolderLockWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearOutside();
        fs::create_directory(folder_.file("tmp"));
        ::setenv("TMPDIR", folder_.file("tmp").c_str(), 1);
        // The window's waits handle its events, as in the program.
        SetMessagePump([] { QCoreApplication::processEvents(); });
        folderLockWait() = std::chrono::seconds(30);
    }
    void TearDown() override
    {
        TFormInstall::StageSeam() = {};
        folderLockWait() = std::chrono::seconds(30);
        SetMessagePump({});
        ::unsetenv("TMPDIR");
    }

    fs::path uninstaller() const { return prod_ / kUninstallerName; }
    void useSetup()
    {
        const fs::path setup = folder_.file("Demo Setup.exe");
        test::writeFile(setup, test::setupImage("1.0", kFiles, prod_.string(), {kGuid, true}));
        program_.use(setup);
    }
    // Runs the setup through its pages to Install; the messages it showed.
    std::vector<std::string> install()
    {
        useSetup();
        TFormInstall wizard;
        test::ModalDriver driver;
        driver.answer(QMessageBox::Ok);
        for (int i = 0; i < 3; ++i) wizard.ButNextClick();
        EXPECT_EQ(wizard.currentPage(), wizard.Panel6);
        return driver.texts();
    }
    // Runs the uninstaller in the folder, answering its messages with OK; the
    // messages it showed.
    std::vector<std::string> uninstall()
    {
        program_.use(uninstaller());
        TFormInstall wizard;
        test::ModalDriver driver;
        for (int i = 0; i < 3; ++i) driver.answer(QMessageBox::Ok);
        wizard.ButNextClick();
        return driver.texts();
    }
    // Waits (with a limit only a hang reaches) until the uninstaller's
    // self-delete has removed its file, itself and the lock file.
    bool selfDeleteEnds() const
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (fs::exists(fs::symlink_status(uninstaller())) ||
               fs::exists(fs::symlink_status(prod_ / "delexec.bat")) ||
               fs::exists(fs::symlink_status(prod_ / kFolderLockName))) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    test::KeepCurrentFolder keep_;
    test::TempFolder folder_;
    fs::path prod_ = folder_.file("prod");
    test::WizardProgram program_;
};

// Another user who can only read the folder holds a lock on the folder itself
// (shared or exclusive) and one on the uninstaller's file: the setup installs
// at once with no message (it once waited for the folder's lock and said
// another setup worked there), that user cannot even open the lock file, and
// the uninstaller removes everything, its own file, its script and the lock
// file included, while both locks are still held (its self-delete once
// waited on the uninstaller's file for ever).
TEST_F(FolderLockWizard, AnotherUsersLocksHoldNothingUp)
{
    if (::geteuid() != 0) GTEST_SKIP() << "running a lock holder as another user needs root";
    // (no wait at all: a lock that user could hold would be refused at once)
    folderLockWait() = std::chrono::milliseconds(0);
    for (const Kind kind : {Kind::Shared, Kind::Exclusive}) {
        SCOPED_TRACE(kind == Kind::Shared ? "shared" : "exclusive");
        fs::create_directory(prod_);
        const test::FolderOpenToOthers open(prod_);
        const test::LockHolder onFolder(prod_, true, kind);
        ASSERT_TRUE(onFolder.holds()) << onFolder.refusal();
        std::string intruder = "never tried";
        TFormInstall::StageSeam() = [&](std::string_view stage) {
            if (stage != "staging") return;
            const test::LockHolder holder(prod_ / kFolderLockName, true, Kind::Exclusive);
            intruder = holder.holds() ? "holds the lock" : holder.refusal();
        };
        EXPECT_EQ(install(), std::vector<std::string>{});
        TFormInstall::StageSeam() = {};
        EXPECT_EQ(intruder, std::strerror(EACCES));
        ASSERT_TRUE(fs::exists(uninstaller()));
        EXPECT_FALSE(fs::exists(prod_ / kFolderLockName));

        fs::permissions(uninstaller(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
        const test::LockHolder onUninstaller(uninstaller(), true, Kind::Exclusive);
        ASSERT_TRUE(onUninstaller.holds()) << onUninstaller.refusal();
        EXPECT_EQ(uninstall(), (std::vector<std::string>{kUninstallQuestion, "Uninstall Successful."}));
        EXPECT_TRUE(selfDeleteEnds());
        EXPECT_EQ(folderContents(prod_), Contents{});
        EXPECT_EQ(tracesOutside(), (std::vector<bool>{false, false, false}));
        // (not let go by their own end meanwhile)
        EXPECT_TRUE(onFolder.stillThere());
        EXPECT_TRUE(onUninstaller.stillThere());
        fs::remove_all(prod_);
    }
}

// How the user gives a wait up.
enum class GiveUp { Cancel, Close };

// What a program showed while it waited for another one's lock.
struct Waited {
    bool shown = false;                 // the waiting text with Cancel enabled
    std::vector<std::string> messages;  // every message box, in order
};

// Clicks Next on `wizard` (Install, or Ok on the uninstall page) while
// another program holds the folder's lock.  Once the page says `waiting`
// and Cancel is enabled, the wait is given up as `how` says, and then
// `afterwards` runs (when given) before the program looks at the lock again.
// Every message box is answered (Yes, else OK) and kept.
Waited giveUpWaiting(TFormInstall& wizard, const std::string& waiting, GiveUp how,
                     const std::function<void()>& afterwards)
{
    Waited waited;
    // note: a timer never fires inside its own handler, so the boxes that
    // giving up opens need a timer of their own.
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        waited.messages.push_back(box->text().toStdString());
        QAbstractButton* button = box->button(QMessageBox::Yes);
        if (button == nullptr) button = box->button(QMessageBox::Ok);
        if (button == nullptr) button = box->buttons().value(0);
        button->click();
    });
    bool acted = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (acted ||
            wizard.RichEditInstall1->toPlainText().toStdString().find(waiting) == std::string::npos ||
            !wizard.ButCancel->isEnabled())
            return;
        acted = true;
        waited.shown = true;
        if (how == GiveUp::Cancel) {
            wizard.ButCancel->click();
        } else {
            wizard.close();
        }
        if (afterwards) afterwards();
    });
    answer.start();
    watch.start();
    wizard.ButNextClick();
    return waited;
}

// One wait to give up: the program, how, and what it says while it waits.
struct WaitCase {
    const char* name;
    bool setup;
    GiveUp how;
    std::vector<std::string> messages;  // the boxes shown until the program ended
};

const std::string kExit = kExitQuestion;
const WaitCase kWaitCases[] = {
    {"setup, Cancel", true, GiveUp::Cancel, {kExit}},
    {"setup, closed", true, GiveUp::Close, {}},
    {"uninstaller, Cancel", false, GiveUp::Cancel, {kUninstallQuestion}},
    {"uninstaller, closed", false, GiveUp::Close, {kUninstallQuestion}},
};

// Runs a case against a lock of this user's held on the folder: the setup
// into a folder holding only the user's file, the uninstaller in a folder
// where the setup installed.  The program must say that it waits, with
// Cancel enabled, and end as soon as the wait is given up, changing nothing:
// while the holder holds on, the folder (the holder's lock file included)
// and what lies outside stay as they were, and so they do once it has let
// go.  With `letGoAtOnce` the holder lets go right after the wait was given
// up.
class FolderLockWait : public FolderLockWizard {
protected:
    void giveUp(const WaitCase& c, bool letGoAtOnce)
    {
        clearOutside();
        fs::remove_all(prod_);
        fs::create_directory(prod_);
        test::writeFile(prod_ / "notes.txt", "the user's own");
        if (!c.setup) {
            ASSERT_EQ(install(), std::vector<std::string>{});
        }
        const fs::path lockFile = prod_ / kFolderLockName;
        makeLockFile(prod_);
        const auto holdersFile = identityOf(lockFile.string());
        auto holder = std::make_unique<test::LockHolder>(lockFile, false, Kind::Exclusive);
        ASSERT_TRUE(holder->holds()) << holder->refusal();
        // It ends as a setup does: its lock file goes, then its lock.
        const auto letGo = [&] {
            fs::remove(lockFile);
            holder.reset();
        };
        const Contents before = folderContents(prod_);
        const std::vector<bool> outside = tracesOutside();

        if (c.setup) {
            useSetup();
        } else {
            program_.use(uninstaller());
        }
        const std::string waiting = "\nAnother setup or uninstaller is working in the folder " +
                                    prod_.string() + "/.\n" + (c.setup ? "Setup" : "The uninstaller") +
                                    " waits until it has finished. Click Cancel to exit.";
        Waited waited;
        {
            TFormInstall wizard;
            if (c.setup) {
                wizard.ButNextClick();
                wizard.ButNextClick();  // the Ready page, with Install
            }
            waited =
                giveUpWaiting(wizard, waiting, c.how, letGoAtOnce ? std::function<void()>(letGo) : nullptr);
            EXPECT_FALSE(wizard.isVisible());
        }
        EXPECT_TRUE(waited.shown);
        EXPECT_EQ(waited.messages, c.messages);
        EXPECT_EQ(program_.ends, 1);
        program_.ends = 0;
        if (!letGoAtOnce) {
            // (the wait ended at once: the holder still runs, not let go by its own end)
            EXPECT_TRUE(holder->stillThere());
            EXPECT_EQ(folderContents(prod_), before);
            EXPECT_EQ(identityOf(lockFile.string()), holdersFile);
            EXPECT_EQ(tracesOutside(), outside);
            letGo();
        }
        // Nothing happens once the holder has let go either.
        QCoreApplication::processEvents();
        Contents after = before;
        after.erase(kFolderLockName);
        EXPECT_EQ(folderContents(prod_), after);
        EXPECT_EQ(tracesOutside(), outside);
    }
};

// The wait for another setup's or uninstaller's lock shows itself and ends
// by Cancel or by closing the window, changing nothing.  (The page once said
// "Extracting files..." with Cancel disabled; closing only hid the window,
// and the program installed or removed everything once the lock was free.)
TEST_F(FolderLockWait, CancelOrClosingTheWindowEndsTheWait)
{
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.name);
        giveUp(c, false);
    }
}

// A lock let go right after the wait was given up is not taken: the program
// still ends changing nothing.  (Guards against a wait that looks at the
// lock once more before asking whether it was given up.)
TEST_F(FolderLockWait, ALockFreedRightAfterGivingUpIsNotTaken)
{
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.name);
        giveUp(c, true);
    }
}

}  // namespace
}  // namespace fardel
