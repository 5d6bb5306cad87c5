// The builder window: the file list and its total, the pictures, the licence,
// the icon, the folders and the GUID.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <filesystem>
#include <system_error>

#include "builder_blocks.h"
#include "builder_pictures.h"
#include "exe_mod.h"
#include "form_creating.h"
#include "format_byte_size.h"
#include "shared_state.h"
#include "shell_registry.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

const QString kPictureFilter =
    "All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
    "Bitmaps (*.bmp);;Icons (*.ico);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf)";

std::string fileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

std::string extensionOf(const std::string& path)
{
    return fs::path(path).extension().string();
}

std::vector<std::string> itemsOf(const QListWidget* list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
}

}  // namespace

void TFormCreating::addListedFile(const std::string& path)
{
    const QString qpath = QString::fromStdString(path);
    ListView1->addItem(new QListWidgetItem(smallFileIcon(qpath), QString::fromStdString(fileNameOf(path))));
    ListBox1->addItem(qpath);
}

// TotalSize := the sum of the listed files' sizes; a file that cannot be
// read is reported with the platform's file error.
void TFormCreating::recountTotal()
{
    const FilesTotal total = totalSizeOf(itemsOf(ListBox1));
    TotalSize = total.bytes;
    LabTamanho->setText(QString::fromStdString("Total: " + FormatByteSize(TotalSize)));
    if (total.error) message(BuilderDialogs::Kind::Error, *total.error);
}

// "Insert": files whose name is not listed yet join the list.
void TFormCreating::ButInsertClick()
{
    const QStringList chosen = dialogs_->openFiles(this, "All (*)", true);
    for (const QString& file : chosen) {
        const std::string path = file.toStdString();
        const std::string name = fileNameOf(path);
        bool listed = false;
        for (int i = 0; i < ListView1->count() && !listed; ++i)
            listed = ListView1->item(i)->text().toStdString() == name;
        if (!listed) addListedFile(path);
    }
    recountTotal();
}

// "Delete": the files selected in the list leave both lists.
void TFormCreating::ButDeleteClick()
{
    if (ListView1->count() == 0) return;
    for (int i = ListView1->count() - 1; i >= 0; --i) {
        if (!ListView1->item(i)->isSelected()) continue;
        delete ListView1->takeItem(i);
        delete ListBox1->takeItem(i);
    }
    recountTotal();
}

void TFormCreating::ButFolderClick()
{
    if (const auto folder =
            dialogs_->chooseFolder(this, "Choose Project Folder", EditFolder->text().toStdString()))
        EditFolder->setText(QString::fromStdString(*folder));
}

// Browser beside "Application ShortCuts:": the program the shortcuts start.
void TFormCreating::ButShortCutClick()
{
    const QStringList chosen = dialogs_->openFiles(this, "Exe (*)", false);
    if (!chosen.isEmpty()) EditShortCut->setText(chosen.front());
}

void TFormCreating::showIcon(const std::string& file)
{
    const QIcon icon(QString::fromStdString(file));
    const QPixmap pixmap = icon.pixmap(QSize(32, 32));
    if (!pixmap.isNull()) ImageIcon->setPixmap(pixmap);
}

// Browser beside "Icon Setup:": an .ico for the setup.
void TFormCreating::ButIconClick()
{
    const QStringList chosen = dialogs_->openFiles(this, "Icons (*.ico) (*.ico)", false);
    if (chosen.isEmpty()) return;
    const std::string file = chosen.front().toStdString();
    if (file.find(".ico") == std::string::npos) return;
    showIcon(file);
    EditIcon->setText(chosen.front());
}

// Shows a chosen picture and, with `pack`, packs it by its extension's
// family.  A picture that cannot be decoded changes nothing.
void TFormCreating::showPicture(bool big, const std::string& file, bool pack)
{
    QLabel* view = big ? ImageSetup : ImageSmall;
    const QPixmap preview = previewOfFile(QString::fromStdString(file), view->size() - QSize(2, 2));
    if (preview.isNull()) {
        message(BuilderDialogs::Kind::Error, "\"" + file + "\" is not a picture that can be shown.");
        return;
    }
    view->setPixmap(preview);
    (big ? EditImage : EditSmall)->setText(QString::fromStdString(file));
    (big ? BigImageExt : SmallImageExt) = extensionOf(file);
    if (!pack) return;
    try {
        packPicture(file, big ? kBigPicture : kSmallPicture, ExeImage);
    } catch (const std::system_error& e) {
        message(BuilderDialogs::Kind::Error, cannotOpenMessage(file, e.code().message()));
    }
}

void TFormCreating::ButImageBigClick()
{
    const QStringList chosen = dialogs_->openFiles(this, kPictureFilter, false);
    if (!chosen.isEmpty()) showPicture(true, chosen.front().toStdString(), true);
}

void TFormCreating::ButImageSmallClick()
{
    const QStringList chosen = dialogs_->openFiles(this, kPictureFilter, false);
    if (!chosen.isEmpty()) showPicture(false, chosen.front().toStdString(), true);
}

// An emptied picture field drops its picture: the setup will carry none.
void TFormCreating::pictureFieldEdited(bool big)
{
    if (!(big ? EditImage : EditSmall)->text().isEmpty()) return;
    removePictureBlocks(big ? kBigPicture : kSmallPicture, ExeImage);
    (big ? BigImageExt : SmallImageExt).clear();
    QLabel* view = big ? ImageSetup : ImageSmall;
    view->setPixmap(builtinPreview(view->size() - QSize(2, 2), big));
}

void TFormCreating::packLicenseFile(const std::string& file)
{
    try {
        packLicense(file, ExeImage);
    } catch (const std::system_error& e) {
        message(BuilderDialogs::Kind::Error, cannotOpenMessage(file, e.code().message()));
    }
}

// Browser beside "License File:".
void TFormCreating::Button3Click()
{
    const QStringList chosen = dialogs_->openFiles(this, "Texto (*.txt);;Rich Text File (*.rtf)", false);
    if (chosen.isEmpty()) return;
    EditLicense->setText(chosen.front());
    packLicenseFile(chosen.front().toStdString());
}

// An emptied licence field drops the licence: the setup will show none.
void TFormCreating::licenseFieldEdited()
{
    if (EditLicense->text().isEmpty()) removeLicenseBlock(ExeImage);
}

// "Generate": a new GUID for the uninstall entry.
void TFormCreating::Button4Click()
{
    SetupGuid = NewGuidString();
    EditGUID->setText(QString::fromStdString(SetupGuid));
}

}  // namespace fardel
