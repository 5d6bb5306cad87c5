// The setup's side of the wizard: its pages' texts, Browser, and the
// installation behind Next on the Ready page.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>
#include <optional>
#include <system_error>

#include "browse_for_folder.h"
#include "exe_mod.h"
#include "form_install.h"
#include "form_install_pictures.h"
#include "form_install_text.h"
#include "format_byte_size.h"
#include "install_files.h"
#include "install_plan.h"
#include "registry_store.h"
#include "rtf_text.h"
#include "shell_registry.h"

namespace fardel {
namespace {

std::string currentDrive()
{
    // The error_code keeps a failure from throwing; current_path then yields an empty path, and
    // that empty string is what driveRootOf receives.
    std::error_code ec;
    return driveRootOf(std::filesystem::current_path(ec).string());
}

// The file size of the running setup, as the disk space it needs.
std::int64_t setupSize()
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(ExecutablePath(), ec);
    // A size that cannot be read counts as 0 bytes, so the destination page then shows zero as the
    // space required.
    return ec ? 0 : static_cast<std::int64_t>(size);
}

// Why a folder cannot take the installation; "" when it can.
std::string folderProblem(const std::string& folder)
{
    std::error_code ec;
    // Creates any missing parent folders too; a folder that already exists is not an error.
    std::filesystem::create_directories(folder, ec);
    if (ec) return ec.message();
    // A name that exists but is not a folder gets this text instead of a system message.
    if (!std::filesystem::is_directory(folder, ec)) return "it is not a folder";
    // note: permission bits do not tell (root, ACLs, read-only mounts): make a file.
    return folderWriteProblem(folder);
}

}  // namespace

void TFormInstall::FormCreateSetup()
{
    // note: the payload is checked before anything is shown or written.
    if (!readScript(true)) {
        // The window was never shown; endProgram sets ending_ and hands over to ProgramEnd.
        endProgram();
        return;
    }
    show();
    // Index 0 is the big picture for the welcome and finished pages; index 1 is the small one for
    // the four header strips.
    showPayloadPicture(script_.BigImageExt, 0, {ImageInstall, ImageFinal});
    showPayloadPicture(script_.SmallImageExt, 1, {ImageLicense, ImageSetup, ImageReady, ImageProgress});
    const QString title = q("Setup - " + script_.ProductName + " " + script_.ProductVersion);
    setWindowTitle(title);
    QCoreApplication::setApplicationName(title);
    LicenseText = LoadBlockLicense();
    InstallDir = script_.InstallDir;
    InstallDrive = currentDrive();
    // The script's drive is dropped and the drive of the current folder is put in front for the
    // field, so EditFolder shows InstallDrive + InstallDir.
    InstallDir = dropDrive(InstallDir);
    EditFolder->setText(q(InstallDrive + InstallDir));
    fillSetupTexts();
    // At least 1, because a Qt progress bar whose range is 0 to 0 shows a busy indicator instead
    // of a value.
    ProgressBar1->setMaximum(std::max(script_.CountFiles, 1));
    showPage(Panel1);
}

void TFormInstall::fillSetupTexts()
{
    const QString P = q(script_.ProductName), V = q(script_.ProductVersion);
    appendEmptyLines(RichEdit1, 2);
    appendLine(RichEdit1, "   Welcome to " + P, LineStyle::Heading);
    appendLine(RichEdit1, "   Setup Wizard", LineStyle::Heading);
    appendEmptyLines(RichEdit1, 1);
    appendLine(RichEdit1, "This will install " + P + " version " + V + " on your computer.");
    appendEmptyLines(RichEdit1, 1);
    appendLine(RichEdit1, "It is recommended that you close all other applications before");
    appendLine(RichEdit1, "continuing.");
    appendEmptyLines(RichEdit1, 1);
    appendLine(RichEdit1, "Click Next to continue, or Cancel to exit Setup.");

    writeHeader(RichEditDestination, "Select Destination Location", "Where should " + P + " be installed?");
    appendEmptyLines(RichEditFolder, 2);
    appendLine(RichEditFolder, "Setup will install " + P + " into the following folder.");
    appendEmptyLines(RichEditFolder, 2);
    appendLine(RichEditFolder,
               "To continue, click Next. If you would like to select a different folder, click Browser.");
    appendEmptyLines(RichEditFolder, 6);  // the folder field lies over these lines
    appendLine(RichEditFolder, "Free disk space required: " + q(FormatByteSize(setupSize())));

    writeHeader(RichEditMenu1, "License Agreement",
                "Please read the following License Agreement. before continuing installation.");
    appendEmptyLines(RichEditLicense1, 1);
    appendLine(RichEditLicense1, "License Agreement");
    // A licence stored as RTF is converted to plain text; any other text is shown as it is.
    RichEditLicense0->setPlainText(q(looksLikeRtf(LicenseText) ? rtfToText(LicenseText) : LicenseText));

    writeHeader(RichEditReadyMenu, "Ready to Install",
                "Setup is now ready to begin installing " + P + " on your computer.");
    appendEmptyLines(RichEditReady1, 1);
    appendLine(
        RichEditReady1,
        "Click Install to continue with the installation, or click Back if you want change any settings.");
    writeReadySummary();

    writeHeader(RichEditInstallMenu, "Installing",
                "Please wait while Setup installs " + P + " on your computer.");
    // Five lines so that index 3 (the step) and index 4 (the current file) exist; setStatusLine
    // and lockFolder later overwrite just those two.
    statusLines_ = {QString(), QString(), QString(), "Extracting files...", QString()};
    RichEditInstall1->setPlainText(statusLines_.join('\n'));

    appendEmptyLines(RichEditFinal, 2);
    appendLine(RichEditFinal, "Completing the " + P + " Installer", LineStyle::Heading);
    appendEmptyLines(RichEditFinal, 1);
    appendLine(RichEditFinal, "Setup has finished installing " + P + " version " + V + " on your computer.");
    appendLine(RichEditFinal, "The aplication may be lauched by selecting the installed icons.");
    appendEmptyLines(RichEditFinal, 1);
    appendLine(RichEditFinal, "Click Finish to exit Setup.");
    appendEmptyLines(RichEditFinal, 5);
    appendLine(RichEditFinal, "Installer created with Kinto Installer Version Beta 2.0", LineStyle::Centred);
}

void TFormInstall::writeReadySummary()
{
    // Rewritten from scratch each time, so Browser can refresh the summary without duplicating
    // lines.
    RichEditReady->clear();
    RichEditReady->setProperty("written", false);
    appendLine(RichEditReady, "Destination Location = " + EditFolder->text());
    appendEmptyLines(RichEditReady, 1);
    appendLine(RichEditReady, q(script_.StartMenuLine));
    appendLine(RichEditReady, q(script_.DesktopLine));
    appendLine(RichEditReady, q(script_.QuickLaunchLine));
}

void TFormInstall::ButBrowserClick()
{
    std::string chosen;
    // A cancelled dialog keeps the previous destination unchanged.
    if (!BrowseForFolder(this, "Choose Project Folder", EditFolder->text().toStdString(), "", false, chosen))
        return;
    InstallDir = browsedInstallDir(chosen, script_.ProjectName);
    // The drive in front is looked up again, while InstallDrive keeps the value from the start;
    // the summary is then rebuilt so the Ready page shows the new folder.
    EditFolder->setText(q(currentDrive() + InstallDir));
    writeReadySummary();
}

bool TFormInstall::prepareInstallFolder(const std::string& folder)
{
    const std::string problem = folderProblem(folder);
    if (problem.empty()) return true;
    plainTextMessage(this, QMessageBox::Warning,
                     "Setup cannot install into the folder " + folder + ": " + problem +
                         ".\r\n\r\nNothing was installed. Please choose another folder with Browser.");
    // Back on the destination page so another folder can be chosen; nothing was written.
    showPage(Panel2);
    return false;
}

void TFormInstall::Installation()
{
    // The trailing slash lets the folder and the file names be joined directly, here and in
    // registerInstallation.
    InstallDir = withTrailingSlash(InstallDir);
    const std::string folder = InstallDrive + InstallDir;
    if (!prepareInstallFolder(folder)) return;
    showPage(Panel5);
    // The buttons rest while the files are written (the waits below handle messages).
    for (QPushButton* button : {ButBack, ButNext, ButCancel}) button->setEnabled(false);
    ProgressBar1->setMaximum(std::max(script_.CountFiles, 1));
    // Reset for a retry after an earlier failure left the bar part way.
    ProgressBar1->setValue(0);
    // One setup or uninstaller at a time works in a folder: from the heal of
    // what an earlier one left to the last write of the files and the registry.
    std::unique_ptr<FolderLock> lock = lockFolder(folder, "Setup");
    // GivenUp comes from ending_ being set by Cancel or closing the window during the wait, so
    // endProgram is already under way.
    if (lock->state() == FolderLock::State::GivenUp) return;  // the program ends: nothing was changed
    if (lock->state() == FolderLock::State::Busy) {
        // The buttons come back and the Ready page returns so Install can be clicked again.
        for (QPushButton* button : {ButBack, ButNext, ButCancel}) button->setEnabled(true);
        plainTextMessage(
            this, QMessageBox::Warning,
            "Another setup or uninstaller is working in the folder " + folder +
                ".\r\n\r\nNothing was installed. Please click Install again once it has finished.");
        showPage(Panel4);
        return;
    }
    // note: the files and the uninstaller take their names together at the
    // end, so an installation that fails part way leaves the folder as it
    // was (a previous version's files whole) and nothing registered; the
    // payload still holds every file.
    const FilePlan plan = planFiles(script_.CountFiles, ExeImage);
    std::string uninstaller = uninstallerImage(script_.CountFiles, ExeImage);
    try {
        InstallIntoFolder(folder, plan, uninstaller, [&](const PlannedFile& file, const std::string& path) {
            // Runs for each written file; the seam gets "staging" only when the file is the plan's
            // first.
            if (file.slot == plan.files.front().slot) stage("staging");
            setStatusLine(4, q(path));
            // repaint draws at once rather than when the event loop next runs; the value is slot +
            // 1, so slot 0 shows 1 of CountFiles.
            RichEditInstall1->repaint();
            RichEditInstallMenu->repaint();
            ImageProgress->repaint();
            ProgressBar1->setValue(file.slot + 1);
            ProgressBar1->repaint();
        });
    } catch (const std::system_error& e) {
        // Buttons and status lines go back to their starting state, so a later try begins from a
        // clean page.
        for (QPushButton* button : {ButBack, ButNext, ButCancel}) button->setEnabled(true);
        setStatusLine(3, "Extracting files...");
        setStatusLine(4, QString());
        // A failed heal of an earlier cut-off change gets its own message naming the file it left
        // as it is.
        if (const auto* heal = dynamic_cast<const FolderHealError*>(&e)) {
            plainTextMessage(
                this, QMessageBox::Warning,
                "An earlier installation into the folder " + folder +
                    " was cut off, and Setup could not finish or undo it: the file " + folder +
                    heal->fileName() + " could not be changed: " + e.code().message() +
                    ".\r\n\r\nNothing was installed. The file is left as it is for the next run.");
            showPage(Panel2);
            return;
        }
        const auto* failed = dynamic_cast<const FolderUpdateError*>(&e);
        // Without a file name the message speaks of the folder as a whole.
        const std::string file = failed && !failed->fileName().empty() ? folder + failed->fileName() : "";
        plainTextMessage(this, QMessageBox::Warning,
                         (file.empty() ? "Setup could not write the files into the folder "
                                       : "Setup could not write the file " + file + " into the folder ") +
                             folder + ": " + e.code().message() +
                             ".\r\n\r\nNothing was installed. Please choose another folder with Browser.");
        showPage(Panel2);
        return;
    }
    ProgressBar1->setValue(script_.CountFiles);
    setStatusLine(3, "         Registrando....");
    // The image is now the uninstaller's: no file blocks, RunMode 'U'.
    ExeImage.assign(uninstaller);
    // ExeImage now holds the uninstaller, so the local copy is emptied.
    uninstaller = {};
    std::error_code ec;
    InstallDrive = driveRootOf(std::filesystem::current_path(ec).string());
    // From here InstallDir carries the drive too; registerInstallation and Finish's start of the
    // program both join file names onto it.
    InstallDir = InstallDrive + dropDrive(InstallDir);
    stage("registry");
    registerInstallation();
    // The lock is released only after the registry writes, so no other setup or uninstaller can
    // step in between.
    lock.reset();
    for (QPushButton* button : {ButBack, ButNext, ButCancel}) button->setEnabled(true);
    setStatusLine(3, "         Installation completed.");
    Delay(60);
    // One message for every name the setup could not take (nothing else was
    // said about them).
    if (!plan.refused.empty())
        plainTextMessage(this, QMessageBox::Information, refusedNamesMessage(plan.refused));
    // The finished page; showPage turns Next into Finish and hides Back and Cancel.
    showPage(Panel6);
}

void TFormInstall::registerInstallation()
{
    // InstallDir already includes the drive and the trailing slash here.
    const std::string uninstaller = InstallDir + kUninstallerName;
    // What the registry store did not take, and why: said once at the end.
    std::vector<std::string> notWritten;
    try {
        // Without the uninstaller file, nothing at all is written to the registry.
        if (!std::filesystem::exists(uninstaller)) {
            QMessageBox::critical(
                this, windowTitle(),
                "Error to register in Control Panel.\r\nPlease, reinstall this application.");
            return;
        }
        // note: RegisterUninstall refuses an empty GUID, which would name the
        // whole uninstall key.
        const std::string displayName = script_.ProductName + " " + script_.ProductVersion;
        std::string problem;
        // Only a failure that comes with a reason is collected; a failure with an empty problem
        // text adds no line.
        if (!script_.SetupGuid.empty() &&
            !RegisterUninstall(script_.SetupGuid, displayName, uninstaller, &problem) && !problem.empty())
            notWritten.push_back("The uninstall entry of " + displayName + " was not written: " + problem +
                                 ".");
        // The shortcuts and the file type start the program as installed.
        const std::string target = InstallDir + fileNameOf(script_.ShortcutTarget);
        // Each shortcut is made only when its line in the script is not empty, the same lines the
        // Ready summary shows.
        if (!script_.StartMenuLine.empty()) CreateShortcut(target, "Create_Shortcut", "Programs", false);
        if (!script_.DesktopLine.empty()) CreateShortcut(target, "Create_Shortcut", "Desktop", false);
        if (!script_.QuickLaunchLine.empty()) CreateShortcut(target, "Create_Shortcut", "Startup", false);
        const std::string& format = script_.FileFormat;
        // Only a pattern of the form "*.ext" is registered: "*.abc" passes, while "*.*" and a bare
        // "*." (two characters) are skipped.
        if (format.size() > 2 && format != "*.*" && format.starts_with("*.")) {
            try {
                RegisterFileType(format, "File" + script_.ProductName, script_.Manufacturer + " File",
                                 target);
            } catch (const RegistryError& e) {
                notWritten.push_back("The file type " + format + " was not registered: " + e.what() + ".");
            }
        }
    } catch (const std::exception&) {
        // Any other exception stops the remaining writes, but the reasons already collected are
        // still reported below.
        QMessageBox::warning(this, windowTitle(), "Error to create Exe.");
    }
    // Nothing to report when every registry write succeeded or was never tried.
    if (notWritten.empty()) return;
    std::string text = "The files are installed, but Setup could not write to the registry store.\r\n";
    for (const std::string& line : notWritten) text += "\r\n" + line;
    plainTextMessage(this, QMessageBox::Warning,
                     text + "\r\n\r\nRun Setup again later to write what is missing.");
}

}  // namespace fardel
