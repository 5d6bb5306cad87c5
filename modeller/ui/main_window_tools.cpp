// Wiring of the controls to their handlers, and the handlers of the tool
// panels that only choose a brush, switch a view or show and hide panels.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "gl_headers.h"
#include "gl_panel.h"
#include "main_window.h"
#include "radio_group.h"
#include "numeric.h"
#include "status_bar_widget.h"

namespace tavro {

namespace {

// Brush table: direction and strength divisor of each "Modelling" item.
struct BrushSetting {
    int direction;
    double divisor;
};
constexpr BrushSetting kBrushTable[] = {
    {1, 1400}, {-1, 1400}, {1, 1500}, {1, 5500}, {1, 5000}, {1, 1500},
    {1, 1500}, {1, 100},   {1, 1400}, {1, 1400}, {1, 1400},
};

}  // namespace

void TFormMain::connectHandlers()
{
    // Floating panels.
    auto hook = [this](MouseHooks* w, QWidget* sender, auto onDown, auto onMove, auto onUp) {
        w->onMouseDown = [this, sender, onDown](QMouseEvent* e) { (this->*onDown)(sender, e); };
        w->onMouseMove = [this, sender, onMove](QMouseEvent* e) { (this->*onMove)(sender, e); };
        w->onMouseUp = [this, sender, onUp](QMouseEvent* e) { (this->*onUp)(sender, e); };
    };
    for (TPanel* p : {PanelMenu, PanelAddSphere, PanelEditSphere, PanelAlpha, PanelConfig})
        hook(p, p, &TFormMain::PanelMenuMouseDown, &TFormMain::PanelMenuMouseMove, &TFormMain::PanelMenuMouseUp);
    hook(PanelModeling, PanelModeling, &TFormMain::PanelModelingMouseDown, &TFormMain::PanelModelingMouseMove,
         &TFormMain::PanelModelingMouseUp);
    hook(PanelPaint, PanelPaint, &TFormMain::PanelPaintMouseDown, &TFormMain::PanelPaintMouseMove,
         &TFormMain::PanelPaintMouseUp);
    hook(PanelTexture, PanelTexture, &TFormMain::PanelTextureMouseDown, &TFormMain::PanelTextureMouseMove,
         &TFormMain::PanelTextureMouseUp);
    hook(GroupPaint, GroupPaint, &TFormMain::PanelTextureMouseDown, &TFormMain::PanelTextureMouseMove,
         &TFormMain::PanelTextureMouseUp);

    PanelCentro->onResize = [this] { PanelCentroResize(); };
    // A new framebuffer starts empty: draw the view into it again.
    PanelCentro->onFramebufferReset = [this] {
        redraw();
        for (int e = 0; e <= scene_.LastElement; ++e) refreshScreenPoints(e);
    };
    StatusBar1->onDrawPanel = [this](QPainter& p, int i, const QRect& r) { StatusBar1DrawPanel(p, i, r); };

    // Window-level controls.
    connect(CheckSym, &QCheckBox::toggled, this, [this] { CheckSymClick(); });
    connect(ComboPosition, &QComboBox::currentIndexChanged, this, [this] { ComboPositionChange(); });
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    connect(About1, &QAction::triggered, this, [this] { About1Click(); });

    // Brush set-up and view switches.
    RadioModel->onClick = [this] { RadioModelClick(); };
    connect(ScrollSize, &QScrollBar::valueChanged, this, [this] { ScrollSizeChange(); });
    connect(ScrollRadius, &QScrollBar::valueChanged, this, [this] { ScrollRadiusChange(); });
    connect(CheckLine, &QCheckBox::toggled, this, [this] { CheckLineClick(); });
    connect(CheckGrid, &QCheckBox::toggled, this, [this] { CheckGridClick(); });
    connect(CheckPoints, &QCheckBox::toggled, this, [this] { CheckPointsClick(); });
    connect(CheckTexture, &QCheckBox::toggled, this, [this] { CheckTextureClick(); });

    // Panels that show, hide or store a setting.
    connect(Configurao1, &QAction::triggered, this, [this] { Configurao1Click(); });
    connect(SpeedUndo, &QToolButton::clicked, this, [this] { SpeedUndoClick(); });
    connect(SpeedSair, &QToolButton::clicked, this, [this] { SpeedSairClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
    connect(SpeedButton8, &QToolButton::clicked, this, [this] { SpeedButton8Click(); });
    connect(SpeedButton11, &QToolButton::clicked, this, [this] { SpeedButton11Click(); });
    connect(SpeedAlpha, &QToolButton::clicked, this, [this] { SpeedAlphaClick(); });
    connect(SpeedPaint, &QToolButton::clicked, this, [this] { SpeedPaintClick(); });
    connect(SpeedClose, &QToolButton::clicked, this, [this] { SpeedCloseClick(); });
    connect(edtBrushSize, &QSlider::valueChanged, this, [this] { edtBrushSizeChange(); });
    for (QSlider* s : {sldRed, sldGreen, sldBlue, sldAlpha})
        connect(s, &QSlider::valueChanged, this, [this] { sldRedChange(); });
    for (QToolButton* b : {bdefault, bsoft, bdiffuse, bdisform, bstones, blines, bdisc, bload}) {
        const int index = b->property("brushIndex").toInt();
        connect(b, &QToolButton::clicked, this, [this, index] { BrushPictureClick(index); });
    }
}

void TFormMain::RadioModelClick()
{
    const int item = RadioModel->ItemIndex();
    if (item < 0) return;
    scene_.BrushStrength = toSingle(ScrollSize->value() / kBrushTable[item].divisor);
    scene_.BrushDirection = kBrushTable[item].direction;
    scene_.BrushKind = item;
}

void TFormMain::ScrollSizeChange()
{
    LabSize->setText(QString::number(ScrollSize->value()));
    const int item = std::max(0, RadioModel->ItemIndex());
    scene_.BrushStrength = toSingle(ScrollSize->value() / kBrushTable[item].divisor);
    scene_.BrushDirection = kBrushTable[item].direction;
}

void TFormMain::ScrollRadiusChange()
{
    scene_.BrushRadius = toSingle(ScrollRadius->value() / 100.0);
    scene_.BrushRadiusPx = toSingle(double(scene_.BrushRadius) * 1200 / scene_.ViewZoom);
    LabRadius->setText(QString::fromStdString(formatFixed(scene_.BrushRadius, 3)));
}

void TFormMain::CheckLineClick()
{
    scene_.ShowLines = CheckLine->isChecked();
    redraw();
}

void TFormMain::CheckGridClick()
{
    scene_.ShowGrid = CheckGrid->isChecked();
    redraw();
}

void TFormMain::CheckPointsClick()
{
    scene_.ShowPoints = CheckPoints->isChecked();
    redraw();
}

void TFormMain::CheckTextureClick()
{
    scene_.TextureView = CheckTexture->isChecked();
    if (reactivateCurrentPanel()) {
        if (scene_.TextureView) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        else glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    redraw();
}

void TFormMain::Configurao1Click() { PanelConfig->show(); }

void TFormMain::SpeedUndoClick()
{
    scene_.MaxLevels = SpinEditUndo->value() + 3;
    PanelConfig->hide();
}

void TFormMain::SpeedSairClick() { PanelConfig->hide(); }
void TFormMain::SpeedButton2Click() { PanelAddSphere->hide(); }
void TFormMain::SpeedButton7Click() { PanelAlpha->hide(); }
void TFormMain::SpeedButton8Click() { PanelEditSphere->hide(); }
void TFormMain::SpeedButton11Click() { PanelTexture->hide(); }
void TFormMain::SpeedAlphaClick() { PanelAlpha->setVisible(!PanelAlpha->isVisible()); }
void TFormMain::SpeedPaintClick() { scene_.PaintMode = !scene_.PaintMode; }

void TFormMain::SpeedCloseClick()
{
    scene_.PaintMode = false;
    if (PanelTexture->isVisible()) PanelTexture->hide();
    PanelPaint->hide();
    PanelCentro->makeSurfaceCurrent();
}

void TFormMain::edtBrushSizeChange()
{
    LabValueSize->setText(QString::number(edtBrushSize->value()));
    scene_.BrushSize = edtBrushSize->value();
}

void TFormMain::sldRedChange()
{
    const QColor c(sldRed->value(), sldGreen->value(), sldBlue->value());
    shpColor->setStyleSheet(QString("background-color: %1; border: 1px solid #8a8a90;").arg(c.name()));
    if (reactivateCurrentPanel())
        glColor4ub(GLubyte(sldRed->value()), GLubyte(sldGreen->value()), GLubyte(sldBlue->value()),
                   GLubyte(sldAlpha->value()));
}

void TFormMain::BrushPictureClick(int brushIndex) { scene_.BrushIndex = brushIndex; }

}  // namespace tavro
