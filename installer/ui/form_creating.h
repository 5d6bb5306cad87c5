// The builder window.
#pragma once

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "builder_dialogs.h"
#include "project_script.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace fardel {

// The installer builder's window; the application's main window in every run
// mode (hidden unless the RunMode is 'P').  The controls keep the names the
// handlers use; the handlers live in form_creating*.cpp by concern.
class TFormCreating : public QWidget {
    Q_OBJECT
public:
    // `dialogs` answers the window's dialogs and messages (the Qt ones when null).
    explicit TFormCreating(QWidget* parent = nullptr, std::unique_ptr<BuilderDialogs> dialogs = {});
    ~TFormCreating() override;

    // The builder's folder (the running program's), with a trailing '/'.
    std::string builderFolder() const;
    // The project as the fields hold it.
    ProjectScript projectFromFields() const;
    // The sum of the listed files' sizes (recomputed by Insert, Delete and loading).
    std::int64_t TotalSize = 0;
    // The project name whose script the next rename moves.
    std::string LastProjectName = "My Project";

    // Handlers, bound to the controls below.
    void FormCreate();
    void ButInsertClick();
    void ButDeleteClick();
    void ButCompileClick();
    void ButCloseClick();
    void ButProjectClick();
    void ButFolderClick();
    void ButShortCutClick();
    void EditProjectChange();
    void ButIconClick();
    void ButImageBigClick();
    void ButImageSmallClick();
    void Button3Click();  // Browser beside "License File:"
    void Button4Click();  // "Generate" (GUID)
    void Label5Click();   // the link: the builder's README

    // "Setup Configuration"
    QGroupBox* GroupConfig = nullptr;
    QLineEdit* EditProject = nullptr;
    QPushButton* ButProject = nullptr;
    QLineEdit* EditFolder = nullptr;
    QPushButton* ButFolder = nullptr;
    QLineEdit* EditProduct = nullptr;
    QLineEdit* EditVersion = nullptr;
    QLineEdit* EditManuf = nullptr;
    QListWidget* ListView1 = nullptr;  // file names with small icons
    QListWidget* ListBox1 = nullptr;   // hidden: full paths, same order
    QPushButton* ButInsert = nullptr;
    QPushButton* ButDelete = nullptr;
    QLabel* LabTamanho = nullptr;
    QLineEdit* EditShortCut = nullptr;
    QPushButton* ButShortCut = nullptr;
    QCheckBox* CheckStart = nullptr;
    QCheckBox* CheckDesktop = nullptr;
    QCheckBox* CheckQuick = nullptr;
    QLineEdit* EditFormat = nullptr;
    // "Design Form"
    QGroupBox* GroupDesign = nullptr;
    QLabel* ImageSetup = nullptr;
    QLineEdit* EditImage = nullptr;
    QPushButton* ButImageBig = nullptr;
    QLabel* ImageSmall = nullptr;
    QLineEdit* EditSmall = nullptr;
    QPushButton* ButImageSmall = nullptr;
    QLineEdit* EditLicense = nullptr;
    QPushButton* Button3 = nullptr;
    QLineEdit* EditDestination = nullptr;
    QLineEdit* EditGUID = nullptr;
    QPushButton* Button4 = nullptr;
    QLabel* ImageIcon = nullptr;
    QLineEdit* EditIcon = nullptr;
    QPushButton* ButIcon = nullptr;
    // Bottom row
    QPushButton* ButCompile = nullptr;
    QPushButton* ButClose = nullptr;
    QLabel* Label5 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // form_creating_layout.cpp
    void createControls();
    void connectHandlers();
    // form_creating.cpp
    void loadProject();
    void applyProject(const ProjectScript& project);
    void checkBuilderFolder();
    // form_creating_files.cpp
    void addListedFile(const std::string& path);
    void recountTotal();
    void showPicture(bool big, const std::string& file, bool pack);
    void showIcon(const std::string& file);
    void packLicenseFile(const std::string& file);
    void pictureFieldEdited(bool big);
    void licenseFieldEdited();
    // form_creating_compile.cpp
    void showCompileResult(int status, const std::string& message);

    void message(BuilderDialogs::Kind kind, const std::string& text);

    std::unique_ptr<BuilderDialogs> dialogs_;
    bool renameSuspended_ = false;
    bool centred_ = false;
    std::filesystem::path readme_;  // the link's page; empty when there is none
};

}  // namespace fardel
