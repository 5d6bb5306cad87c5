// The "Add GeoSphere" and "Edit" panels: adding, selecting, renaming,
// recolouring, repositioning, scaling and deleting scene elements.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include "elements.h"
#include "float_spin_edit.h"
#include "geosphere.h"
#include "gl_headers.h"
#include "gl_panel.h"
#include "main_window.h"
#include "process_info.h"
#include "status_bar_widget.h"
#include "surface.h"

namespace tavro {

void TFormMain::connectElementHandlers()
{
    connect(ButAdd, &QPushButton::clicked, this, [this] { ButAddClick(); });
    connect(SpeedAdd, &QToolButton::clicked, this, [this] { SpeedAddClick(); });
    connect(SpeedEditar, &QPushButton::clicked, this, [this] { SpeedEditarClick(); });
    // A click (also on the line already selected) runs the handler once at
    // release; a line chosen with the keys runs it at once.
    connect(ListElementos, &QListWidget::itemClicked, this, [this] { ListElementosClick(); });
    connect(ListElementos, &QListWidget::currentRowChanged, this, [this] {
        if (QApplication::mouseButtons() == Qt::NoButton) ListElementosClick();
    });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedDeletar, &QToolButton::clicked, this, [this] { SpeedDeletarClick(); });
    connect(FloatSpinRaio, &QLineEdit::textChanged, this, [this] { FloatSpinRaioChange(); });
    connect(SpeedImportPict, &QToolButton::clicked, this, [this] { SpeedImportPictClick(); });
    connect(ScrollAlphaInt, &QScrollBar::valueChanged, this, [this] { ScrollAlphaIntChange(); });
}

void TFormMain::fillElementList()
{
    const QSignalBlocker quiet(ListElementos);  // filling is no selection by the user
    ListElementos->clear();
    for (const std::string& name : ElementNames(scene_)) ListElementos->addItem(QString::fromStdString(name));
    ListElementos->setFocus();
    if (scene_.SelIndex >= 0 && scene_.SelIndex < ListElementos->count()) {
        ListElementos->setCurrentRow(scene_.SelIndex);
        EditNameEsfera->setText(ListElementos->item(scene_.SelIndex)->text());
    }
}

void TFormMain::ButAddClick()
{
    SpeedCloseClick();
    EditName->setText(QString::fromStdString(ProposedElementName(scene_)));
    PanelAddSphere->show();
    PanelEditSphere->hide();
}

void TFormMain::SpeedAddClick()
{
    // The new element's texture is made in the 3D view's context.
    if (PanelCentro->makeSurfaceCurrent()) glEnable(GL_TEXTURE_2D);
    AddElementParams p;
    p.name = EditName->text().toStdString();
    p.frequency = SpinEsfera->value();
    p.radius = float(FloatSpinRaio->Value());
    p.texWidth = PanelCentroTex->pixelWidth();
    p.texHeight = PanelCentroTex->pixelHeight();
    p.programFolder = programFolder_;
    const MeshResult r = AddElement(scene_, p);
    showResult(r);
    if (!r.ok()) return;  // nothing was added; the panel stays for another try
    LabSubd->setText(QString::number(scene_.selected().subd));
    TrimWorkingSet();
    PanelAddSphere->hide();
    // No redraw: the next mouse move over the view draws the element at the cursor.
}

void TFormMain::SpeedEditarClick()
{
    PanelAddSphere->hide();
    PanelEditSphere->show();
    CheckTextureClick();
    CheckTexture->setChecked(false);  // runs CheckTextureClick again when it was ticked
    fillElementList();
}

void TFormMain::ListElementosClick()
{
    const int row = ListElementos->currentRow();
    if (row < 0 || row > scene_.LastElement) return;
    scene_.Switching = true;
    PanelTexture->hide();
    scene_.TextureView = false;
    {
        const CurrentPanelScope view(PanelCentro);  // the model's coordinates, see CheckTextureClick
        if (view.ok()) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // note: placement follows the selected element; another selection ends
    // the one under way where the element stands.
    if (scene_.PositionMode && row != scene_.SelIndex) EndPlacement(scene_);
    scene_.SelIndex = row;
    EditNameEsfera->setText(ListElementos->item(row)->text());
    LabSubd->setText(QString::number(scene_.selected().subd));
    // The editor (also hidden: painting on the model stamps into it) shows
    // the newly selected element's texture, never the last one's.
    ensureEditorShowsSelected();
    redraw();
    FormPaint();
    scene_.Switching = false;
    scene_.PaintMode = false;
}

void TFormMain::SpeedButton6Click()
{
    RenameElement(scene_, ListElementos->currentRow(), EditNameEsfera->text().toStdString());
}

void TFormMain::SpeedButton3Click()
{
    const bool valid = scene_.SelIndex >= 0 && scene_.SelIndex <= scene_.LastElement;
    // The dialog opens at the colour the element has now.
    if (valid) {
        const TRGB32 cor = scene_.selected().cor;
        ColorDialogEsfera.Color = QColor(cor.R, cor.G, cor.B);
    }
    if (!ColorDialogEsfera.Execute(this)) return;
    const QColor c = ColorDialogEsfera.Color;
    if (!valid) return;
    scene_.selected().cor =
        ElementColor(uint32_t(c.blue()) * 65536 + uint32_t(c.green()) * 256 + uint32_t(c.red()));
}

void TFormMain::SpeedButton5Click()
{
    const int row = ListElementos->currentRow();
    if (row == 0) {
        services_->showMessage(kMainCannotMove, "Warning");
    } else if (row > 0 && row <= scene_.LastElement) {
        if (scene_.PositionMode) EndPlacement(scene_);  // one element is placed at a time
        scene_.live(row).fixapos = 0;
        scene_.PositionMode = true;
    }
    PanelEditSphere->hide();
}

void TFormMain::SpeedButton1Click()
{
    scene_.DimensionMode = !scene_.DimensionMode;
}

void TFormMain::SpeedDeletarClick()
{
    if (scene_.SelIndex == 0) {
        services_->showMessage(kMainCannotDelete, "Information");
    } else if (DeleteElement(scene_, WorkFolder())) {
        // The editor showed the removed element's texture: it shows element
        // 0's now, also while hidden (painting on the model stamps into it).
        scene_.EditTexture = scene_.live(0).tex;
        drawTextureEditor();
    }
    fillElementList();
    redraw();
    StatusBar1->update();  // the counts of the remaining elements
}

void TFormMain::FloatSpinRaioChange()
{
    if (scene_.SelIndex >= 0 && scene_.SelIndex <= scene_.LastElement &&
        size_t(scene_.SelIndex) < scene_.Geospheres.size() &&
        scene_.Geospheres[size_t(scene_.SelIndex)].size() > 1)
        scene_.selected().raio = float(FloatSpinRaio->Value());
}

}  // namespace tavro
