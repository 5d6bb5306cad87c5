// The "HeightMap" panel: the picture to displace by and the displacement
// slider (forward displaces once more, backward undoes one level).
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalBlocker>

#include "gl_headers.h"
#include "gl_panel.h"
#include "height_map.h"
#include "main_window.h"
#include "stroke.h"
#include "surface.h"

namespace tavro {

namespace {

// Lives for one step of the slider.  A modal window (a message box, from
// this handler or from anything it calls) that comes up during the step
// takes the mouse release, so a slider held by its arrow would go on
// stepping under it and open box after box: the slider is disabled as the
// window shows, before its event loop runs, which stops the repeat; one
// click is one step.  The slider is enabled again when the step ends.
class RepeatStopOnModal : public QObject {
public:
    explicit RepeatStopOnModal(QScrollBar* bar) : bar_(bar) { qApp->installEventFilter(this); }
    ~RepeatStopOnModal() override
    {
        qApp->removeEventFilter(this);
        if (!stopped_) return;
        bar_->setEnabled(true);
        if (hadFocus_) bar_->setFocus();
    }
    RepeatStopOnModal(const RepeatStopOnModal&) = delete;
    RepeatStopOnModal& operator=(const RepeatStopOnModal&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!stopped_ && event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isModal()) {
                stopped_ = true;
                hadFocus_ = bar_->hasFocus();
                bar_->setEnabled(false);
            }
        }
        return false;
    }

private:
    QScrollBar* bar_;
    bool stopped_ = false;
    bool hadFocus_ = false;
};

}  // namespace

// "Import"
void TFormMain::SpeedImportPictClick()
{
    if (!OpenPictureDialog1.Execute(this) || OpenPictureDialog1.FileName.isEmpty()) return;
    Scene& s = scene_;
    SetElementPicture(s, s.SelIndex, OpenPictureDialog1.FileName.toStdString());
    s.EditTexture = s.selected().tex;
    s.CurrentTex = int32_t(s.EditTexture);
    ImageAlpha->setPixmap(QPixmap(OpenPictureDialog1.FileName));
    s.selected().load = 1;
    editorHolds_ = -1;  // the editor's next draw shows the new picture
    if (reactivateCurrentPanel()) glEnable(GL_TEXTURE_2D);
    redraw();
    update();
}

void TFormMain::ScrollAlphaIntChange()
{
    Scene& s = scene_;
    const RepeatStopOnModal oneStep(ScrollAlphaInt);
    const int position = ScrollAlphaInt->value();
    if (OpenPictureDialog1.FileName.isEmpty()) {
        services_->showMessage(kHeightMapNoPicture, "Warning");
        const QSignalBlocker quiet(ScrollAlphaInt);  // one warning, not a second from the reset
        ScrollAlphaInt->setValue(0);
    } else if (position < s.DisplaceLastPos) {
        undoStep();
        s.DisplaceLastPos = position;
    } else {
        const float oldIntensity = s.DisplaceIntensity;
        const int oldPosition = s.DisplaceLastPos;
        s.DisplaceIntensity = float(position / 10'000'000.0);
        s.DisplaceLastPos = position;
        s.PaintMode = false;
        PanelCentro->makeSurfaceCurrent();
        const DisplaceResult r =
            Displace(s, OpenPictureDialog1.FileName.toStdString(), PanelCentroTex->pixelWidth(),
                     PanelCentroTex->pixelHeight(), s.DisplaceIntensity);
        if (r.status == DisplaceResult::PictureUnreadable) {
            // Nothing was displaced: no level, and the slider stands where
            // the mesh does, so the next move starts from there.
            services_->showError(r.message, r.caption);
            s.DisplaceIntensity = oldIntensity;
            s.DisplaceLastPos = oldPosition;
            const QSignalBlocker quiet(ScrollAlphaInt);
            ScrollAlphaInt->setValue(oldPosition);
            redraw();
            return;
        }
        if (r.status == DisplaceResult::Failed) services_->showErrorDialog(r.message, DialogButton::Ok);
        drawTextureEditor();
        // The displaced mesh becomes the pending undo level, taken by the
        // view's mouse-up as after a stroke (a release at (0, 0)).
        s.PendingUndoVertex = 0;
        if (PanelCentro->makeSurfaceCurrent()) {
            StrokeInput at;
            at.button = MouseButton::Left;
            at.viewWidth = PanelCentro->pixelWidth();
            at.viewHeight = PanelCentro->pixelHeight();
            afterViewUpdate(tavro::PanelCentroMouseMove(s, at));
            afterViewUpdate(tavro::PanelCentroMouseUp(s, at));
            // note: the mouse is on the slider, not at (0, 0): the pick made
            // there found nothing and kept the last pick's vertex, whose
            // circle would stand where the mouse last was over the view.
            // Neither circle nor marker shows.
            s.PickedVertex = -1;
        }
        if (undoLevelFailurePending()) reportUndoLevelFailure();
    }
    redraw();
}

}  // namespace tavro
