// The paint tools and the texture editor surface: "Texture Edit", "Texture
// Viewer", the swatch's colour dialog, stamping on the surface with the
// mouse or from the 3D view in paint mode, and the end of a stroke that
// makes the surface the selected element's texture.
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "gl_headers.h"
#include "gl_panel.h"
#include "main_window.h"
#include "radio_group.h"
#include "texture_layout.h"
#include "texture_paint.h"
#include "work_folder.h"

namespace tavro {

namespace {

bool leftHeld(const QMouseEvent* e)
{
    return e->buttons() & Qt::LeftButton;
}

}  // namespace

void TFormMain::connectPaintHandlers()
{
    connect(SpeedEditTex, &QPushButton::clicked, this, [this] { SpeedEditTexClick(); });
    connect(SpeedView, &QToolButton::clicked, this, [this] { SpeedViewClick(); });
    connect(ButTexture, &QToolButton::clicked, this, [this] { ButTextureClick(); });
    connect(SpeedOnlyTex, &QToolButton::clicked, this, [this] { SpeedOnlyTexClick(); });
    connect(SpeedUVWrap, &QToolButton::clicked, this, [this] { SpeedUVWrapClick(); });
    connect(SpeedSave, &QToolButton::clicked, this, [this] { SpeedSaveClick(); });
    RadioTipos->onClick = [this] { RadioTiposClick(); };
    RadioEixo->onClick = [this] { RadioTiposClick(); };

    // The swatch takes its own press, so the "Paint Tools" box under it
    // starts no panel drag that its release would never end.
    shpColor->onMouseDown = [](QMouseEvent*) {};
    shpColor->onMouseUp = [this](QMouseEvent*) { shpColorMouseUp(); };

    PanelCentroTex->onMouseDown = [this](QMouseEvent* e) {
        const QPoint p = PanelCentroTex->toPixels(e->position());
        PanelCentroTexMouseDown(leftHeld(e), p.x(), p.y());
    };
    PanelCentroTex->onMouseMove = [this](QMouseEvent* e) {
        const QPoint p = PanelCentroTex->toPixels(e->position());
        PanelCentroTexMouseMove(leftHeld(e), p.x(), p.y());
    };
    PanelCentroTex->onMouseUp = [this](QMouseEvent* e) {
        const QPoint p = PanelCentroTex->toPixels(e->position());
        PanelCentroTexMouseUp(p.x(), p.y());
    };
    PanelCentroTex->onFramebufferReset = [this] {
        if (!creating_) restoreEditorPicture();
    };
}

PaintColour TFormMain::paintColour() const
{
    return {uint8_t(sldRed->value()), uint8_t(sldGreen->value()), uint8_t(sldBlue->value()),
            uint8_t(sldAlpha->value())};
}

void TFormMain::drawTextureEditor()
{
    // Always into the editor, whatever the pointer crossed on its way here.
    const CurrentPanelScope editor(PanelCentroTex);
    if (!editor.ok()) return;
    // The selected element's own picture: `TextureFileName` may name
    // another element's since.  The blank pictures of added elements are
    // read from the work folder, where they were written; the shipped ones
    // from the program folder.
    const std::string picture =
        PictureFilePath(ElementPicture(scene_, scene_.SelIndex), programFolder_, WorkFolder()).string();
    // note: set before drawing: a picture that cannot be read shows a box,
    // and the repaint after it must not try the file again.
    editorHolds_ = scene_.SelIndex;
    DrawTextureEditor(scene_, PanelCentroTex->pixelWidth(), PanelCentroTex->pixelHeight(), paintColour(),
                      picture);
    PanelCentroTex->present();
}

void TFormMain::ensureEditorShowsSelected()
{
    if (editorHolds_ != scene_.SelIndex) drawTextureEditor();
}

bool TFormMain::readEditorIntoSelected()
{
    if (editorHolds_ != scene_.SelIndex) return false;
    ReadTexturePixels(scene_, scene_.SelIndex, PanelCentroTex->pixelWidth(), PanelCentroTex->pixelHeight());
    // From now on the buffer holds the element's texture: every later draw
    // of the editor shows it, never the picture it was loaded from.
    if (TGeosphera* mesh = SelectedLiveMesh(scene_)) mesh->load = 0;
    return true;
}

void TFormMain::applyPaintColour()
{
    const CurrentPanelScope editor(PanelCentroTex);
    const PaintColour p = paintColour();
    if (editor.ok()) glColor4ub(p.red, p.green, p.blue, p.alpha);
}

void TFormMain::SpeedEditTexClick()
{
    PanelCentroTex->makeSurfaceCurrent();
    PanelPaint->show();
    scene_.PaintMode = true;
    drawTextureEditor();
    redraw();
}

void TFormMain::SpeedViewClick()
{
    PanelTexture->setVisible(!PanelTexture->isVisible());
    if (scene_.TexPanelFresh) {
        drawTextureEditor();
        redraw();
        scene_.TexPanelFresh = false;
    }
}

void TFormMain::shpColorMouseUp()
{
    if (!ColorDlg.Execute(this)) return;
    const QColor c = ColorDlg.Color;
    // Each position change sets the swatch and the colour on its own.
    sldRed->setValue(c.red());
    sldGreen->setValue(c.green());
    sldBlue->setValue(c.blue());
    applyPaintColour();
}

void TFormMain::PanelCentroTexMouseDown(bool leftButton, int x, int y)
{
    PanelCentroTexMouseMove(leftButton, x, y);
}

void TFormMain::PanelCentroTexMouseMove(bool leftButton, int x, int y)
{
    if (!PanelCentroTex->makeSurfaceCurrent() || !leftButton) return;
    // The stamp lands on the selected element's texture, never on another's.
    ensureEditorShowsSelected();
    const bool loaded =
        StampBrush(scene_, programFolder_, x, y, PanelCentroTex->pixelHeight(), edtBrushSize->value());
    PanelCentroTex->present();
    if (!loaded) {
        // note: the brush picture's message box takes the release of the
        // press, so the stroke ends here: the surface still reaches the
        // model, and a 3D-view stroke painting through here stops rather
        // than showing the box at every later move.
        endStroke(true);
        scene_.MouseState = 0;
    }
}

void TFormMain::PanelCentroTexMouseUp(int, int)
{
    endStroke(true);
}

void TFormMain::paintStrokeAt(int x, int y, bool leftButton)
{
    PanelCentroTexMouseMove(leftButton, x, y);
    // A failed stamp has ended the stroke already.
    if (scene_.MouseState != 0) endStroke(false);
}

void TFormMain::endStroke(bool redrawView)
{
    // The press and the moves before it made the editor current.
    // note: a stroke already ended (its stamp failed) has made the 3D view
    // current since; its release must not read that view into the texture.
    if (currentPanel() != PanelCentroTex || !reactivateCurrentPanel()) return;
    // A surface that holds another element's texture (a press that stamped
    // nothing since the selection changed) is not read into this one; it
    // gets this element's texture instead.
    if (!readEditorIntoSelected()) {
        ensureEditorShowsSelected();
        return;
    }
    const int w = PanelCentroTex->pixelWidth(), h = PanelCentroTex->pixelHeight();
    UploadTexturePixels(scene_, w, h, scene_.SelIndex);
    if (redrawView) redraw();
}

void TFormMain::restoreEditorPicture()
{
    TGLPanel* previous = currentPanel();
    if (PanelCentroTex->makeSurfaceCurrent()) {
        // The buffer is the element's texture unless a picture newer than
        // it is: the next draw of the editor shows that one.
        const TGeosphera* mesh = SelectedLiveMesh(scene_);
        editorHolds_ = mesh && mesh->load == 0 ? scene_.SelIndex : -1;
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glWindowPos2i(0, 0);
        DrawElementBufferPixels(scene_, scene_.SelIndex, PanelCentroTex->pixelWidth(),
                                PanelCentroTex->pixelHeight());
        glPopAttrib();
        glFlush();
    }
    if (previous && previous != PanelCentroTex) previous->makeSurfaceCurrent();
}

// The window repaint: the selected element's window positions, and with
// the texture view on the editor shows the element's texture again.
void TFormMain::FormPaint()
{
    Scene& s = scene_;
    {
        // Window positions are those of the 3D view's frame, whatever
        // surface the pointer left current.
        const CurrentPanelScope view(PanelCentro);
        if (view.ok()) refreshScreenPoints(s.SelIndex);
    }
    if (!s.TextureView || !SelectedLiveMesh(s)) return;
    s.EditTexture = s.selected().tex;
    // Its own pixels once it has them; a picture not yet read back is drawn
    // only when the editor does not show it already (a picture that cannot
    // be read shows its box once, not at every repaint).
    if (s.selected().load == 0)
        drawTextureEditor();
    else
        ensureEditorShowsSelected();
}

}  // namespace tavro
