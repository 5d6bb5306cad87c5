// The tool panel's and the File menu's commands that rebuild, subdivide,
// open, save, import and export the scene.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "geosphere.h"
#include "gl_panel.h"
#include "main_window.h"
#include "model_file.h"
#include "model_loader.h"
#include "picking.h"
#include "process_info.h"
#include "status_bar_widget.h"
#include "subdivision.h"

namespace tavro {

void TFormMain::refreshAllScreenPoints()
{
    if (!PanelCentro->makeSurfaceCurrent()) return;
    RefreshAllScreenPoints(scene_);
}

void TFormMain::showResult(const MeshResult& result)
{
    if (result.failed && !result.message.empty()) services_->showError(result.message, "Error");
}

void TFormMain::ButGeoClick()
{
    scene_.SelIndex = 0;
    PanelAddSphere->hide();
    PanelEditSphere->hide();
    if (SpinFreq->value() > kMaxGeosphereFrequency) SpinFreq->setValue(kMaxGeosphereFrequency);
    PanelCentro->makeSurfaceCurrent();
    const MeshResult r = RebuildMainGeosphere(scene_, SpinFreq->value());
    showResult(r);
    // Ticked once the old mesh is gone: an imported mesh in its place would
    // make the box refuse with its warning and leave symmetry off.
    if (r.ok() && !CheckSym->isChecked()) CheckSym->setChecked(true);
    ButGeo->setDown(false);
    if (r.ok() && PanelCentro->makeSurfaceCurrent()) RefreshScreenPoints(scene_, 0);
    LabSubd->setText("0");
    TrimWorkingSet();
    StatusBar1->update();  // the new mesh's counts
}

void TFormMain::SpeedSubdivideClick()
{
    if (!PanelCentro->makeSurfaceCurrent()) return;
    const MeshResult r = SubdivideSelected(scene_, [this] { services_->takeUndoLevel(std::nullopt); });
    reportUndoLevelFailure();
    showResult(r);
    if (r.refused) return;
    LabSubd->setText(QString::number(scene_.selected().subd));
    if (PanelCentro->makeSurfaceCurrent()) RefreshScreenPoints(scene_, scene_.SelIndex);
    redraw();
}

void TFormMain::SpeedLoopClick()
{
    // No undo level, no subdivision count, no redraw: the next mouse move redraws.
    if (!PanelCentro->makeSurfaceCurrent()) return;
    showResult(SubdivideLoop(scene_, scene_.selected()));
}

void TFormMain::SpeedCatmullClick()
{
    if (!PanelCentro->makeSurfaceCurrent()) return;
    showResult(SubdivideCatmull(scene_, scene_.selected()));
}

void TFormMain::SpeedCubeClick()
{
    if (!PanelCentro->makeSurfaceCurrent()) return;
    const std::filesystem::path folder = programFolder_;
    LoadObject(scene_, folder / "CubeSphere1.obj", kLoadCubeSphere, folder);
    showResult(RefineCubeSphere(scene_, scene_.selected(), SpinFreq->value()));
    SpeedCube->setDown(false);
}

void TFormMain::SpeedButton4Click()
{
    if (!PanelCentro->makeSurfaceCurrent()) return;
    showResult(RemeshSelected(scene_, scene_.selected()));
    RefreshScreenPoints(scene_, scene_.SelIndex);
    redraw();
}

void TFormMain::SpeedButton9Click()
{
    ParameterizeSelected(scene_);
    redraw();
}

void TFormMain::Abrir1Click()
{
    if (!OpenDialog1.Execute(this) || OpenDialog1.FileName.isEmpty()) return;
    PanelCentro->makeSurfaceCurrent();
    // A file that cannot be read leaves the scene and its undo levels as they were.
    if (!OpenModel(scene_, OpenDialog1.FileName.toStdString(), programFolder_)) return;
    // The editor showed a texture of the scene before: it shows the
    // selected element's now, also while hidden.
    drawTextureEditor();
    refreshAllScreenPoints();
    LabSubd->setText("0");
    TrimWorkingSet();
}

void TFormMain::A1Click()
{
    if (!SaveDialog1.Execute(this) || SaveDialog1.FileName.isEmpty()) return;
    const auto confirmReplace = [this](const std::string& question) {
        return QMessageBox::question(this, "Confirm", QString::fromStdString(question),
                                     QMessageBox::Ok | QMessageBox::No) == QMessageBox::Ok;
    };
    try {
        SaveAsCommand(scene_, SaveDialog1.FileName.toStdString(), confirmReplace);
    } catch (const std::exception& e) {
        services_->showError(e.what(), "Error");
    }
}

void TFormMain::Import1Click()
{
    if (!OpenDialog2.Execute(this) || OpenDialog2.FileName.isEmpty()) return;
    PanelCentro->makeSurfaceCurrent();
    // A file that cannot be read leaves the scene, symmetry included, as it was.
    const auto untickSymmetry = [this] {
        CheckSym->setChecked(false);
        PanelCentro->makeSurfaceCurrent();
    };
    if (!ImportModel(scene_, OpenDialog2.FileName.toStdString(), programFolder_, untickSymmetry)) return;
    drawTextureEditor();  // as after Open
    refreshAllScreenPoints();
    LabSubd->setText("0");
}

void TFormMain::Export1Click()
{
    if (!SaveDialog2.Execute(this) || SaveDialog2.FileName.isEmpty()) return;
    try {
        ExportCommand(scene_, SaveDialog2.FileName.toStdString());
    } catch (const std::exception& e) {
        services_->showError(e.what(), "Error");
    }
}

}  // namespace tavro
