// The builder window: creation, the project's loading and its name.
#include "form_creating.h"

#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QScreen>
#include <QTimer>

#include <system_error>

#include "builder_blocks.h"
#include "builder_pictures.h"
#include "exe_mod.h"
#include "shared_state.h"
#include "shell_registry.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

// The builder's README: beside the program, or at the top of the source tree
// whose build folder ("build/bin/") holds it.
fs::path findReadme(const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_regular_file(folder / "README.md", ec)) return folder / "README.md";
    const fs::path tree = fs::path(folder).parent_path().parent_path().parent_path();
    if (fs::is_directory(tree / "installer" / "ui", ec) && fs::is_regular_file(tree / "README.md", ec))
        return tree / "README.md";
    return {};
}

}  // namespace

TFormCreating::TFormCreating(QWidget* parent, std::unique_ptr<BuilderDialogs> dialogs)
    : QWidget(parent), dialogs_(dialogs ? std::move(dialogs) : makeQtBuilderDialogs())
{
    setObjectName("FormCreating");
    setWindowTitle("Kinto Installer version Beta 2.0");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(649, 622);
    createControls();
    connectHandlers();
    FormCreate();
}

TFormCreating::~TFormCreating() = default;

std::string TFormCreating::builderFolder() const
{
    std::string folder = ExecutablePath().parent_path().string();
    if (!folder.ends_with('/')) folder += '/';
    return folder;
}

void TFormCreating::message(BuilderDialogs::Kind kind, const std::string& text)
{
    dialogs_->message(this, kind, QString::fromStdString(text));
}

std::string TFormCreating::decimalSeparator()
{
    return QLocale::system().decimalPoint().toStdString();
}

void TFormCreating::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFormCreating::FormCreate()
{
    const std::string folder = builderFolder();
    EditFolder->setText(QString::fromStdString(folder));
    EditImage->setText(QString::fromStdString(folder));
    EditSmall->setText(QString::fromStdString(folder));
    LabTamanho->clear();

    readme_ = findReadme(folder);
    if (readme_.empty()) {
        Label5->setText("No README beside the builder");
        Label5->setEnabled(false);
    } else {
        Label5->setText("<a href=\"readme\">Read me: about this installer builder</a>");
        Label5->setToolTip(QString::fromStdString(readme_.string()));
    }

    if (RunMode() != kModeBuilder) return;
    const fs::path script = fs::path(folder) / (EditProject->text().toStdString() + ".txt");
    std::error_code ec;
    if (fs::exists(script, ec)) {
        loadProject();
    } else {
        try {
            ReplaceFile(script, "", false);
        } catch (const std::system_error&) {
            // An unwritable folder is reported below.
        }
    }
    checkBuilderFolder();
}

// A builder in a folder it cannot write (an installed copy) still opens, and
// says once why nothing can be saved.
void TFormCreating::checkBuilderFolder()
{
    const std::string folder = builderFolder();
    if (::access(folder.c_str(), W_OK) == 0) return;
    const std::string text = "The builder's folder " + folder +
                             " cannot be written.\r\nProject scripts and their copies are kept there, so "
                             "projects cannot be saved or compiled.\r\nCopy the builder to a folder you can "
                             "write to.";
    QTimer::singleShot(0, this, [this, text] { message(BuilderDialogs::Kind::Warning, text); });
}

// Project Name's Browser: a script of the builder's folder, by its name.
void TFormCreating::ButProjectClick()
{
    const QStringList chosen = dialogs_->openFiles(this, "Text (*.txt)", false);
    if (chosen.isEmpty()) return;
    ListBox1->clear();
    ListView1->clear();
    TotalSize = 0;
    // note: loading never renames the current project's script.
    renameSuspended_ = true;
    EditProject->setText(QString::fromStdString(fs::path(chosen.front().toStdString()).stem().string()));
    renameSuspended_ = false;
    LastProjectName = EditProject->text().toStdString();
    loadProject();
}

void TFormCreating::EditProjectChange()
{
    const std::string name = EditProject->text().toStdString();
    if (!renameSuspended_) renameProjectScript(builderFolder(), LastProjectName, name);
    LastProjectName = name;
}

// Reads builder folder + project name + ".txt" by line position into the fields.
void TFormCreating::loadProject()
{
    const ScriptReadResult read =
        loadProjectScript(fs::path(builderFolder()) / (EditProject->text().toStdString() + ".txt"));
    if (read.error == ScriptError::Empty) return;
    if (read.error != ScriptError::None) {
        message(BuilderDialogs::Kind::Error, read.message);
        return;
    }
    applyProject(read.script);
}

void TFormCreating::applyProject(const ProjectScript& s)
{
    // note: the project keeps the name of the script it was read from (its
    // "Project=" line may name another project's script, which the next
    // compile would overwrite); the compile writes the line anew.
    EditFolder->setText(QString::fromStdString(s.folder));
    EditProduct->setText(QString::fromStdString(s.product));
    EditVersion->setText(QString::fromStdString(s.version));
    EditManuf->setText(QString::fromStdString(s.manufacturer));
    ListView1->clear();
    ListBox1->clear();
    for (const std::string& file : s.files) addListedFile(file);
    recountTotal();
    EditShortCut->setText(QString::fromStdString(s.shortcut));
    CheckStart->setChecked(s.startMenu);
    CheckDesktop->setChecked(s.desktop);
    CheckQuick->setChecked(s.quickLaunch);

    EditIcon->setText(QString::fromStdString(s.icon));
    std::error_code ec;
    if (fs::is_regular_file(s.icon, ec)) {
        showIcon(s.icon);
    } else {
        ImageIcon->setPixmap(builtinIcon(ExeImage.view()).pixmap(QSize(32, 32)));
    }
    // The pictures and the licence of the previous project go; the new one's are packed.
    removePictureBlocks(kBigPicture, ExeImage);
    removePictureBlocks(kSmallPicture, ExeImage);
    removeLicenseBlock(ExeImage);
    BigImageExt.clear();
    SmallImageExt.clear();
    EditImage->setText(QString::fromStdString(s.imageSetup));
    EditSmall->setText(QString::fromStdString(s.imageSmall));
    ImageSetup->setPixmap(builtinPreview(ImageSetup->size() - QSize(2, 2), true));
    ImageSmall->setPixmap(builtinPreview(ImageSmall->size() - QSize(2, 2), false));
    if (fs::is_regular_file(s.imageSetup, ec)) showPicture(true, s.imageSetup, true);
    if (fs::is_regular_file(s.imageSmall, ec)) showPicture(false, s.imageSmall, true);
    EditLicense->setText(QString::fromStdString(s.license));
    if (fs::is_regular_file(s.license, ec)) packLicenseFile(s.license);

    std::string destination = s.destination.empty() ? GetWindowsDrive() : s.destination;
    if (!destination.ends_with('/')) destination += '/';
    EditDestination->setText(QString::fromStdString(destination));
    SetupGuid = s.guid.empty() ? NewGuidString() : s.guid;
    EditGUID->setText(QString::fromStdString(SetupGuid));
    FileFormat = s.format;
    EditFormat->setText(QString::fromStdString(s.format));
}

// "Close" ends the program: the wizard ends it this way too, with this window hidden.
void TFormCreating::ButCloseClick()
{
    close();
    QCoreApplication::quit();
}

// The link under the group boxes opens the builder's README, when there is one.
void TFormCreating::Label5Click()
{
    if (!readme_.empty()) dialogs_->openUrl(QUrl::fromLocalFile(QString::fromStdString(readme_.string())));
}

}  // namespace fardel
