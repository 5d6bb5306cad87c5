// The setup wizard and uninstaller window.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folder_lock.h"
#include "setup_script.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace fardel {

// The wizard window: in RunMode 'A' the setup's pages, in RunMode 'U' the
// uninstall page; it shows itself from its creation in those modes.
class TFormInstall : public QWidget {
    Q_OBJECT
public:
    explicit TFormInstall(QWidget* parent = nullptr);
    ~TFormInstall() override;

    // Ends the program: closes the builder window (the main window) and
    // leaves the message loop.  Tests replace it to watch the end.
    static std::function<void()>& ProgramEnd();
    // Test seam: runs at each stage of an installation or uninstallation
    // with its name: "staging" (after the first file is written), "registry"
    // (before the registry writes), "deleting" (after each file the
    // uninstaller removes), "final message", "unregister" and "self-delete"
    // (once the script that removes the uninstaller runs).
    static std::function<void(std::string_view stage)>& StageSeam();

    // Pages, buttons and boxes, by their names.
    QWidget *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr,
            *Panel6 = nullptr, *PanelUninstall = nullptr;
    QPushButton *ButBack = nullptr, *ButNext = nullptr, *ButCancel = nullptr, *ButBrowser = nullptr;
    QTextEdit *RichEdit1 = nullptr, *RichEditDestination = nullptr, *RichEditFolder = nullptr,
              *RichEditMenu1 = nullptr, *RichEditLicense1 = nullptr, *RichEditLicense0 = nullptr,
              *RichEditReadyMenu = nullptr, *RichEditReady1 = nullptr, *RichEditReady = nullptr,
              *RichEditInstallMenu = nullptr, *RichEditInstall1 = nullptr, *RichEditFinal = nullptr,
              *RichEditUninstall = nullptr;
    QLineEdit* EditFolder = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QCheckBox* CheckExecute = nullptr;
    QLabel *ImageInstall = nullptr, *ImageSetup = nullptr, *ImageLicense = nullptr, *ImageReady = nullptr,
           *ImageProgress = nullptr, *ImageFinal = nullptr, *ImageUninstall = nullptr;

    // The page in front.
    QWidget* currentPage() const { return current_; }

    // The script values (read by key from the payload's script).
    const SetupScript& script() const { return script_; }
    const std::string& installDrive() const { return InstallDrive; }
    const std::string& installDir() const { return InstallDir; }
    // The uninstaller's list of files to delete.
    const std::vector<std::string>& uninstallList() const { return uninstallList_; }

public slots:
    void ButNextClick();
    void ButBackClick();
    void ButCancelClick();
    void ButBrowserClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormCreateSetup();
    void FormCreateUninstall();
    void FormClose();
    void buildPages();
    void showPage(QWidget* page);
    void endProgram();
    // Removes the script's copy in the temporary folder when the file at its
    // name is still the one this run made.
    void removeTempCopy();

    // Reads the payload's script; false (after the message) when the payload
    // is damaged, so nothing is shown and nothing written.
    bool readScript(bool setupMode);
    void loadPictures(bool setupMode);
    void fillSetupTexts();
    void fillUninstallTexts();
    void writeReadySummary();
    void setStatusLine(int line, const QString& text);
    void stage(std::string_view name);

    // Takes the lock of `folder`: while another setup or uninstaller holds
    // it, the progress page says so and Cancel (or closing the window) gives
    // the wait up.  `waiter` names this program in that text.
    std::unique_ptr<FolderLock> lockFolder(const std::string& folder, const QString& waiter);

    // Next on the Ready page: the installation.
    void Installation();
    bool prepareInstallFolder(const std::string& folder);
    void registerInstallation();
    // Next on the uninstall page.
    void Uninstallation();
    // Heals a change cut off in the uninstaller's folder (said once when it
    // cannot), then takes the files of the version installed there now: when
    // "Uninstall0.exe" is no longer the file the program started with (a
    // heal or a setup put another in place), that one's.
    void healFolder();

    SetupScript script_;
    std::string InstallDrive;
    std::string InstallDir;
    std::string LicenseText;
    std::vector<std::string> uninstallList_;
    std::string ownFolder_;  // the uninstaller's folder, ending in '/'
    QStringList statusLines_;
    QWidget* current_ = nullptr;
    bool uninstallMode_ = false;
    bool ending_ = false;
    bool waitingForLock_ = false;
    // "Uninstall0.exe" in the uninstaller's folder as the program started,
    // kept open so that no other file can take its inode meanwhile.
    std::optional<FileIdentity> startedWith_;
    int startedWithFd_ = -1;
    // The script's copy in the temporary folder as this run made it.
    struct TempCopy {
        std::filesystem::path path;
        std::uint64_t device = 0, inode = 0;
    };
    std::optional<TempCopy> tempCopy_;
};

}  // namespace fardel
