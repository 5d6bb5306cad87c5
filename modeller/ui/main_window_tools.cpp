// Wiring of the controls to their handlers, and the handlers of the tool
// panels that only choose a brush, switch a view or show and hide panels.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>

#include <cerrno>
#include <cstring>

#include "caret_blink.h"
#include "gl_headers.h"
#include "gl_panel.h"
#include "main_window.h"
#include "numeric.h"
#include "radio_group.h"
#include "status_bar_widget.h"
#include "stroke.h"
#include "undo_levels.h"

namespace tavro {

namespace {

// This reads the button that caused the event, not the buttons currently held. For a move event
// that is Qt::NoButton, which maps to Other.
MouseButton buttonOf(const QMouseEvent* e)
{
    switch (e->button()) {
        case Qt::LeftButton:
            return MouseButton::Left;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        case Qt::RightButton:
            return MouseButton::Right;
        default:
            return MouseButton::Other;
    }
}

}  // namespace

void TFormMain::connectHandlers()
{
    // Carets stop blinking while the modeller is idle.
    CaretBlink = new TCaretBlink(kCaretIdleMs, this);

    // Floating panels.
    auto hook = [this](MouseHooks* w, QWidget* sender, auto onDown, auto onMove, auto onUp) {
        // Each hook calls the given member function with the panel itself as sender, so one set of
        // handlers serves several panels.
        w->onMouseDown = [this, sender, onDown](QMouseEvent* e) { (this->*onDown)(sender, e); };
        w->onMouseMove = [this, sender, onMove](QMouseEvent* e) { (this->*onMove)(sender, e); };
        w->onMouseUp = [this, sender, onUp](QMouseEvent* e) { (this->*onUp)(sender, e); };
    };
    // These five floating panels share the PanelMenu handlers; only the sender tells them apart.
    for (TPanel* p : {PanelMenu, PanelAddSphere, PanelEditSphere, PanelAlpha, PanelConfig})
        hook(p, p, &TFormMain::PanelMenuMouseDown, &TFormMain::PanelMenuMouseMove,
             &TFormMain::PanelMenuMouseUp);
    hook(PanelModeling, PanelModeling, &TFormMain::PanelModelingMouseDown, &TFormMain::PanelModelingMouseMove,
         &TFormMain::PanelModelingMouseUp);
    hook(PanelPaint, PanelPaint, &TFormMain::PanelPaintMouseDown, &TFormMain::PanelPaintMouseMove,
         &TFormMain::PanelPaintMouseUp);
    hook(PanelTexture, PanelTexture, &TFormMain::PanelTextureMouseDown, &TFormMain::PanelTextureMouseMove,
         &TFormMain::PanelTextureMouseUp);
    // GroupPaint reuses the texture panel's handlers but passes itself as the sender.
    hook(GroupPaint, GroupPaint, &TFormMain::PanelTextureMouseDown, &TFormMain::PanelTextureMouseMove,
         &TFormMain::PanelTextureMouseUp);

    PanelCentro->onResize = [this] { PanelCentroResize(); };
    PanelCentro->onMouseDown = [this](QMouseEvent* e) { PanelCentroMouseDown(e); };
    PanelCentro->onMouseMove = [this](QMouseEvent* e) { PanelCentroMouseMove(e); };
    PanelCentro->onMouseUp = [this](QMouseEvent* e) { PanelCentroMouseUp(e); };
    connect(Undo1, &QAction::triggered, this, [this] { Undo1Click(); });
    connect(ButGeo, &QPushButton::clicked, this, [this] { ButGeoClick(); });
    connect(SpeedSubdivide, &QPushButton::clicked, this, [this] { SpeedSubdivideClick(); });
    connect(SpeedLoop, &QToolButton::clicked, this, [this] { SpeedLoopClick(); });
    connect(SpeedCatmull, &QToolButton::clicked, this, [this] { SpeedCatmullClick(); });
    connect(SpeedCube, &QToolButton::clicked, this, [this] { SpeedCubeClick(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(SpeedButton9, &QToolButton::clicked, this, [this] { SpeedButton9Click(); });
    connect(Abrir1, &QAction::triggered, this, [this] { Abrir1Click(); });
    connect(A1, &QAction::triggered, this, [this] { A1Click(); });
    connect(Import1, &QAction::triggered, this, [this] { Import1Click(); });
    connect(Export1, &QAction::triggered, this, [this] { Export1Click(); });
    // A new framebuffer starts empty: draw the view into it again (during
    // the creation its first frame is still to come).
    PanelCentro->onFramebufferReset = [this] {
        // During creation the view's first frame is still to come, so a redraw here would come too
        // early.
        if (creating_) return;
        redraw();
        // Screen points are refreshed for elements 0 to LastElement inclusive; when LastElement is
        // below 0, none are refreshed.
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
    connectPaintHandlers();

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
    // All four sliders call the same handler. The swatch uses only red, green and blue, while
    // applyPaintColour also reads the alpha slider.
    for (QSlider* s : {sldRed, sldGreen, sldBlue, sldAlpha})
        connect(s, &QSlider::valueChanged, this, [this] { sldRedChange(); });
    for (QToolButton* b : {bdefault, bsoft, bdiffuse, bdisform, bstones, blines, bdisc, bload}) {
        // The brush index is read once, when the buttons are wired. A button without a
        // "brushIndex" property gets 0, because an invalid QVariant converts to 0.
        const int index = b->property("brushIndex").toInt();
        connect(b, &QToolButton::clicked, this, [this, index] { BrushPictureClick(index); });
    }
    connectElementHandlers();
}

// The stroke input combines the event's own button with whether the left button is held. A drag
// move therefore reports button Other and leftHeld true.
StrokeInput TFormMain::strokeInput(const QMouseEvent* e) const
{
    StrokeInput in;
    in.button = buttonOf(e);
    in.shift = e->modifiers() & Qt::ShiftModifier;
    in.leftHeld = e->buttons() & Qt::LeftButton;
    // The position is converted to pixels so that it is in the same units as pixelWidth and
    // pixelHeight.
    const QPoint p = PanelCentro->toPixels(e->position());
    in.x = p.x();
    in.y = p.y();
    in.viewWidth = PanelCentro->pixelWidth();
    in.viewHeight = PanelCentro->pixelHeight();
    return in;
}

void TFormMain::afterViewUpdate(const ViewUpdate& u)
{
    // The status bar is repainted only when the scene step reports that its text may have changed.
    if (u.statusBar) StatusBar1->update();
}

void TFormMain::PanelCentroMouseDown(QMouseEvent* e)
{
    // The 3D view's surface is made current before the scene step, so the step's GL calls reach
    // that view. If it cannot be made current, the event is dropped.
    if (!PanelCentro->makeSurfaceCurrent()) return;
    afterViewUpdate(tavro::PanelCentroMouseDown(scene_, strokeInput(e)));
}

void TFormMain::PanelCentroMouseMove(QMouseEvent* e)
{
    if (!PanelCentro->makeSurfaceCurrent()) return;
    afterViewUpdate(tavro::PanelCentroMouseMove(scene_, strokeInput(e)));
}

void TFormMain::PanelCentroMouseUp(QMouseEvent* e)
{
    if (!PanelCentro->makeSurfaceCurrent()) return;
    afterViewUpdate(tavro::PanelCentroMouseUp(scene_, strokeInput(e)));
    // A failure message stored during the stroke is shown only here, after mouse up, so no message
    // box interrupts a drag.
    reportUndoLevelFailure();
}

// A successful write resets the last error, so a later failure with the same errno is reported
// again. A failure clears PendingUndoVertex, and an errno of 0 is reported as EIO. The message is
// only stored here; PanelCentroMouseUp shows it.
void TFormMain::undoLevelTaken(TakeResult result, int error)
{
    if (result == TakeResult::Written) undoWriteError_ = 0;
    if (result != TakeResult::Failed) return;
    // note: the stroke goes on without its level; retrying at mouse up would
    // only store the stroke's result, which Undo could not tell apart.
    scene_.PendingUndoVertex = -1;
    if (error == 0) error = EIO;
    // Repeated failures with the same error produce a single message until a write succeeds.
    if (error == undoWriteError_) return;  // said already
    undoWriteError_ = error;
    undoFailureMessage_ = "Undo levels cannot be written to the work folder " + WorkFolder() + ": " +
                          std::strerror(error) + ". Changes made until this is solved cannot be undone.";
}

void TFormMain::reportUndoLevelFailure()
{
    if (undoFailureMessage_.empty()) return;
    // The stored text is moved out and then cleared, so it is shown once; clearing matters because
    // a moved-from string is left in an unspecified state.
    const std::string text = std::move(undoFailureMessage_);
    undoFailureMessage_.clear();
    services_->showMessage(text, "Warning");
}

void TFormMain::wheelEvent(QWheelEvent* event)
{
    FormMouseWheel(event);
}

void TFormMain::FormMouseWheel(QWheelEvent* e)
{
    // The vertical angle delta is passed through unchanged, typically 120 per wheel notch.
    const int delta = e->angleDelta().y();
    if (!PanelCentro->makeSurfaceCurrent()) return;
    const WheelUpdate u = tavro::FormMouseWheel(scene_, delta, ScrollRadius->value(),
                                                PanelCentro->pixelWidth(), PanelCentro->pixelHeight());
    if (u.radiusPosition != ScrollRadius->value()) {
        // Blocking signals keeps valueChanged from running ScrollRadiusChange and applying the
        // radius a second time.
        const QSignalBlocker quiet(ScrollRadius);  // the step has already applied the radius
        ScrollRadius->setValue(u.radiusPosition);
    }
    if (!u.radiusLabel.empty()) LabRadius->setText(QString::fromStdString(u.radiusLabel));
    afterViewUpdate(u);
}

void TFormMain::Undo1Click()
{
    undoStep();
    redraw();
    update();
}

void TFormMain::RadioModelClick()
{
    tavro::RadioModelClick(scene_, RadioModel->ItemIndex(), ScrollSize->value());
}

void TFormMain::ScrollSizeChange()
{
    // ItemIndex can be -1 when no item is chosen; that case is clamped to item 0.
    const int item = std::max(0, RadioModel->ItemIndex());
    LabSize->setText(QString::fromStdString(tavro::ScrollSizeChange(scene_, ScrollSize->value(), item)));
}

void TFormMain::ScrollRadiusChange()
{
    LabRadius->setText(QString::fromStdString(tavro::ScrollRadiusChange(scene_, ScrollRadius->value())));
}

void TFormMain::CheckLineClick()
{
    PanelCentro->makeSurfaceCurrent();
    tavro::CheckLineClick(scene_, CheckLine->isChecked(), PanelCentro->pixelWidth(),
                          PanelCentro->pixelHeight());
    // The change is counted in redrawCount_ rather than drawn here with redraw().
    ++redrawCount_;
}

void TFormMain::CheckGridClick()
{
    PanelCentro->makeSurfaceCurrent();
    tavro::CheckGridClick(scene_, CheckGrid->isChecked(), PanelCentro->pixelWidth(),
                          PanelCentro->pixelHeight());
    ++redrawCount_;
}

void TFormMain::CheckPointsClick()
{
    PanelCentro->makeSurfaceCurrent();
    tavro::CheckPointsClick(scene_, CheckPoints->isChecked(), PanelCentro->pixelWidth(),
                            PanelCentro->pixelHeight());
    ++redrawCount_;
}

void TFormMain::CheckTextureClick()
{
    scene_.TextureView = CheckTexture->isChecked();
    // The model's texture coordinates are client state of the 3D view's
    // context, whichever context the pointer's last move left current.
    {
        // CurrentPanelScope makes the 3D view current only for this block. If it cannot, the
        // client state is left untouched, but the redraw still happens.
        const CurrentPanelScope view(PanelCentro);
        if (view.ok()) {
            if (scene_.TextureView)
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            else
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    redraw();
}

void TFormMain::Configurao1Click()
{
    PanelConfig->show();
}

void TFormMain::SpeedUndoClick()
{
    // The spin box's undo setting is applied before the panel is hidden; SpeedSairClick only hides
    // it.
    ApplyUndoSetting(scene_, SpinEditUndo->value());
    PanelConfig->hide();
}

void TFormMain::SpeedSairClick()
{
    PanelConfig->hide();
}
void TFormMain::SpeedButton2Click()
{
    PanelAddSphere->hide();
}
void TFormMain::SpeedButton7Click()
{
    PanelAlpha->hide();
}
void TFormMain::SpeedButton8Click()
{
    PanelEditSphere->hide();
}
void TFormMain::SpeedButton11Click()
{
    PanelTexture->hide();
}
void TFormMain::SpeedAlphaClick()
{
    PanelAlpha->setVisible(!PanelAlpha->isVisible());
}
void TFormMain::SpeedPaintClick()
{
    // This only flips the flag; no panel is shown or hidden.
    scene_.PaintMode = !scene_.PaintMode;
}

void TFormMain::SpeedCloseClick()
{
    scene_.PaintMode = false;
    if (PanelTexture->isVisible()) PanelTexture->hide();
    PanelPaint->hide();
    // After the paint panels close, the 3D view's surface is made current again for later drawing.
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
    // The swatch shows the colour without alpha, with a fixed grey border; applyPaintColour still
    // sets the full four-channel colour in the editor.
    shpColor->setStyleSheet(QString("background-color: %1; border: 1px solid #8a8a90;").arg(c.name()));
    applyPaintColour();
}

void TFormMain::BrushPictureClick(int brushIndex)
{
    // Only the index is stored; nothing is loaded or drawn until the next stamp.
    scene_.BrushIndex = brushIndex;
}

}  // namespace tavro
