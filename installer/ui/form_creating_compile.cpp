// The builder window's "Compile".
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "compile.h"
#include "exe_mod.h"
#include "form_creating.h"
#include "format_byte_size.h"
#include "shared_state.h"
#include "shell_registry.h"

namespace fardel {

ProjectScript TFormCreating::projectFromFields() const
{
    auto text = [](const QLineEdit* field) { return field->text().toStdString(); };
    ProjectScript s;
    s.project = text(EditProject);
    s.folder = text(EditFolder);
    s.product = text(EditProduct);
    s.version = text(EditVersion);
    s.manufacturer = text(EditManuf);
    // Paths come from the hidden full-path list, not from the visible list, which holds bare file
    // names.
    for (int i = 0; i < ListBox1->count(); ++i) s.files.push_back(ListBox1->item(i)->text().toStdString());
    s.shortcut = text(EditShortCut);
    s.startMenu = CheckStart->isChecked();
    s.desktop = CheckDesktop->isChecked();
    s.quickLaunch = CheckQuick->isChecked();
    s.icon = text(EditIcon);
    s.imageSetup = text(EditImage);
    s.imageSmall = text(EditSmall);
    s.license = text(EditLicense);
    s.destination = text(EditDestination);
    s.guid = text(EditGUID);
    s.format = text(EditFormat);
    return s;
}

// "Compile": the setup, written as Project Folder + "/" + Product Name + ".exe".
void TFormCreating::ButCompileClick()
{
    CompileRequest request;
    request.project = projectFromFields();
    request.builderFolder = builderFolder();
    // The generator function itself is passed, not a GUID, so the compile can create one only when
    // the field is empty.
    request.newGuid = NewGuidString;
    try {
        // The program image is read on the first compile only; a read failure is reported and
        // nothing is compiled.
        if (ExeImage.empty()) ReadExeImage();
    } catch (const std::system_error& e) {
        message(BuilderDialogs::Kind::Error, e.what());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CompileResult result = CompileSetup(request, ExeImage);
    QApplication::restoreOverrideCursor();

    // An empty GUID was filled: the field shows what the script and setup carry.
    if (result.project.guid != request.project.guid) {
        SetupGuid = result.project.guid;
        EditGUID->setText(QString::fromStdString(SetupGuid));
    }
    // The total shown changes only when a setup was actually written.
    if (result.written()) {
        TotalSize = result.totalSize;
        LabTamanho->setText(QString::fromStdString("Total: " + FormatByteSize(TotalSize)));
    }
    // The status travels as an int and is cast back to CompileStatus in showCompileResult.
    showCompileResult(static_cast<int>(result.status), result.message);
}

void TFormCreating::showCompileResult(int status, const std::string& text)
{
    // Compiled is reported as information, and IconNotChanged and ExeNotWritten as warnings.
    // WrongFormat is an error that also moves focus to the file-format field. Every other status
    // is a plain error.
    switch (static_cast<CompileStatus>(status)) {
        case CompileStatus::Compiled:
            message(BuilderDialogs::Kind::Information, text);
            break;
        case CompileStatus::IconNotChanged:
        case CompileStatus::ExeNotWritten:
            message(BuilderDialogs::Kind::Warning, text);
            break;
        case CompileStatus::WrongFormat:
            message(BuilderDialogs::Kind::Error, text);
            EditFormat->setFocus();
            break;
        default:
            message(BuilderDialogs::Kind::Error, text);
            break;
    }
}

}  // namespace fardel
