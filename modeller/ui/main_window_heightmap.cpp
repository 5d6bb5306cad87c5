// The "HeightMap" panel: the picture to displace by and the displacement
// slider (forward displaces once more, backward undoes one level).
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

// Disabled while a message box is up: a slider held by its arrow would go on
// stepping (and open box after box) under the box, which takes the mouse
// release; disabling stops the repeat.
class SliderPause {
public:
    explicit SliderPause(QScrollBar* bar) : bar_(bar) { bar_->setEnabled(false); }
    ~SliderPause() { bar_->setEnabled(true); }
    SliderPause(const SliderPause&) = delete;
    SliderPause& operator=(const SliderPause&) = delete;

private:
    QScrollBar* bar_;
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
    if (reactivateCurrentPanel()) glEnable(GL_TEXTURE_2D);
    redraw();
    update();
}

void TFormMain::ScrollAlphaIntChange()
{
    Scene& s = scene_;
    const int position = ScrollAlphaInt->value();
    if (OpenPictureDialog1.FileName.isEmpty()) {
        {
            const SliderPause pause(ScrollAlphaInt);
            services_->showMessage(kHeightMapNoPicture, "Warning");
        }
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
            {
                const SliderPause pause(ScrollAlphaInt);
                services_->showError(r.message, r.caption);
            }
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
            // circle was placed through the editor's projection that the
            // draw above left in the view.  Neither circle nor marker shows.
            s.PickedVertex = -1;
        }
        if (undoLevelFailurePending()) {
            const SliderPause pause(ScrollAlphaInt);
            reportUndoLevelFailure();
        }
    }
    redraw();
}

}  // namespace tavro
