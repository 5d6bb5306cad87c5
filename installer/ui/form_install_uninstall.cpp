// The uninstaller's side of the wizard: its page, and the removal behind "Ok".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <filesystem>
#include <optional>
#include <system_error>

#include "exe_mod.h"
#include "form_install.h"
#include "form_install_pictures.h"
#include "form_install_text.h"
#include "install_files.h"
#include "install_plan.h"
#include "self_delete.h"
#include "setup_script.h"
#include "shared_state.h"
#include "shell_registry.h"

namespace fardel {
namespace {

// A message with no icon and one OK button.
void plainMessage(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, owner->windowTitle(), text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

void TFormInstall::FormCreateUninstall()
{
    uninstallMode_ = true;
    if (!readScript(false)) {
        endProgram();
        return;
    }
    show();
    showPage(PanelUninstall);
    ButNext->setText("Ok");
    ButBack->hide();
    // note: the uninstaller works on the folder it lies in, whatever the
    // script's destination was, and deletes nothing outside it.
    ownFolder_ = withTrailingSlash(ExecutablePath().parent_path().string());
    startedWithFd_ = ::open((ownFolder_ + kUninstallerName).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat started {};
    if (startedWithFd_ >= 0 && ::fstat(startedWithFd_, &started) == 0)
        startedWith_ = FileIdentity{started.st_dev, started.st_ino};
    InstallDrive = driveRootOf(ownFolder_);
    InstallDir = dropDrive(ownFolder_);
    uninstallList_ = uninstallFileList(script_, ownFolder_);
    showPayloadPicture(script_.BigImageExt, 0, {ImageUninstall});
    showPayloadPicture(script_.SmallImageExt, 1, {ImageProgress});
    const QString title = q("Uninstall - " + script_.ProductName + " " + script_.ProductVersion);
    setWindowTitle(title);
    QCoreApplication::setApplicationName(title);
    fillUninstallTexts();
}

void TFormInstall::fillUninstallTexts()
{
    const QString P = q(script_.ProductName), V = q(script_.ProductVersion);
    appendEmptyLines(RichEditUninstall, 2);
    appendLine(RichEditUninstall, "Welcome to " + P, LineStyle::Heading);
    appendLine(RichEditUninstall, "Uninstall Setup", LineStyle::Heading);
    appendEmptyLines(RichEditUninstall, 1);
    appendLine(RichEditUninstall, "This will uninstall " + P + " version " + V + " from your computer.");
    appendEmptyLines(RichEditUninstall, 1);
    appendLine(RichEditUninstall,
               "It is recommended that you close all other applications before continuing.");
    appendEmptyLines(RichEditUninstall, 1);
    appendLine(RichEditUninstall, "Click Ok to continue, or Cancel to exit Setup.");

    writeHeader(RichEditInstallMenu, "Uninstalling",
                "Please wait while Setup uninstalls " + P + " from your computer.");
    statusLines_ = {QString(), QString(), QString(), "         Deleting files..."};
    RichEditInstall1->setPlainText(statusLines_.join('\n'));
}

void TFormInstall::healFolder()
{
    // A setup cut off in this folder is first finished or undone: to the
    // version this uninstaller belongs to, unless its finish had begun.
    const HealResult healed = HealFolder(ownFolder_, true);
    if (!healed.problems.empty()) {
        const HealProblem& first = healed.problems.front();
        plainTextMessage(this, QMessageBox::Warning,
                         "An earlier installation into the folder " + ownFolder_ +
                             " was cut off, and the uninstaller could not finish or undo it: the file " +
                             ownFolder_ + first.name +
                             " could not be changed: " + std::generic_category().message(first.error) +
                             ".\r\n\r\nIt is left as it is for the next run.");
    }
    // The heal, or a setup that ran while this program waited, put another
    // uninstaller here: its version's files are the ones installed now.
    const std::string own = ownFolder_ + kUninstallerName;
    struct stat now {};
    if (!startedWith_ || ::lstat(own.c_str(), &now) != 0 || !S_ISREG(now.st_mode) ||
        *startedWith_ == FileIdentity{now.st_dev, now.st_ino})
        return;
    PayloadImage image;
    try {
        image.loadFile(own);
    } catch (const std::system_error&) {
        return;
    }
    if (checkPayload(image, false)) return;
    const SetupScriptRead read = ReadSetupScript(packedScript(image)->text, true);
    if (!read.script) return;
    script_ = *read.script;
    SetupGuid = script_.SetupGuid;
    uninstallList_ = uninstallFileList(script_, ownFolder_);
}

void TFormInstall::Uninstallation()
{
    const QString question = q("This program will uninstall Setup " + script_.ProductName +
                               " from your hard drive.\r\nClick OK to continue.");
    if (QMessageBox::information(this, windowTitle(), question, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    showPage(Panel5);
    for (QPushButton* button : {ButNext, ButCancel}) button->setEnabled(false);
    // One setup or uninstaller at a time works in a folder: from the heal and
    // the reading of what is installed to the start of the self-delete, which
    // holds the lock on until the uninstaller's file is gone.
    std::unique_ptr<FolderLock> lock = lockFolder(ownFolder_, "The uninstaller");
    if (lock->state() == FolderLock::State::GivenUp) return;  // the program ends: nothing was removed
    if (lock->state() == FolderLock::State::Busy) {
        for (QPushButton* button : {ButNext, ButCancel}) button->setEnabled(true);
        plainTextMessage(this, QMessageBox::Warning,
                         "Another setup or uninstaller is working in the folder " + ownFolder_ +
                             ".\r\n\r\nNothing was removed. Please click Ok again once it has finished.");
        showPage(PanelUninstall);
        return;
    }
    healFolder();

    // Shortcuts go from all three folders while the program is still there.
    const std::string program = fileNameOf(script_.ShortcutTarget);
    const std::string target = InstallDrive + InstallDir + program;
    if (!program.empty() && std::filesystem::exists(target)) {
        for (const char* kind : {"Programs", "Desktop", "Startup"})
            CreateShortcut(target, "Create_Shortcut", kind, true);
    }

    ProgressBar1->setMaximum(std::max(script_.CountFiles, 1));
    ProgressBar1->setValue(0);
    for (const std::string& path : uninstallList_) {
        // note: a file already gone (an earlier run removed it) is removed
        // as far as the user is concerned.
        if (!DeleteFileInFolder(ownFolder_, fileNameOf(path))) plainMessage(this, q(path + " not deleted."));
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        ProgressBar1->repaint();
        stage("deleting");
    }
    Delay(75);
    stage("final message");
    plainMessage(this, "Uninstall Successful.");

    // note: an empty GUID would name the whole uninstall key; nothing is removed then.
    stage("unregister");
    std::string problem;
    if (!script_.SetupGuid.empty() && !UnregisterUninstall(script_.SetupGuid, &problem) && !problem.empty()) {
        plainTextMessage(this, QMessageBox::Warning,
                         "The uninstall entry of " + script_.ProductName + " " + script_.ProductVersion +
                             " was not removed: " + problem + ".");
    }

    // The script removes this program's file and the folder's lock file,
    // holding the lock until then.
    if (StartDelexec(ownFolder_, ExecutablePath(), *lock)) stage("self-delete");
    close();
}

}  // namespace fardel
