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
    // Into whichever surface is current, at the editor's size.
    if (!reactivateCurrentPanel()) return;
    // The selected element's own picture: `TextureFileName` may name
    // another element's since.  The blank pictures of added elements are
    // read from the work folder, where they were written; the shipped ones
    // from the program folder.
    const std::string picture =
        PictureFilePath(ElementPicture(scene_, scene_.SelIndex), programFolder_, WorkFolder()).string();
    DrawTextureEditor(scene_, PanelCentroTex->pixelWidth(), PanelCentroTex->pixelHeight(), paintColour(),
                      picture);
    currentPanel()->present();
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
    const PaintColour p = paintColour();
    if (reactivateCurrentPanel()) glColor4ub(p.red, p.green, p.blue, p.alpha);
}

void TFormMain::PanelCentroTexMouseDown(bool leftButton, int x, int y)
{
    PanelCentroTexMouseMove(leftButton, x, y);
}

void TFormMain::PanelCentroTexMouseMove(bool leftButton, int x, int y)
{
    if (!PanelCentroTex->makeSurfaceCurrent() || !leftButton) return;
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
    const int w = PanelCentroTex->pixelWidth(), h = PanelCentroTex->pixelHeight();
    ReadTexturePixels(scene_, scene_.SelIndex, w, h);
    UploadTexturePixels(scene_, w, h, scene_.SelIndex);
    if (redrawView) redraw();
}

void TFormMain::restoreEditorPicture()
{
    TGLPanel* previous = currentPanel();
    if (PanelCentroTex->makeSurfaceCurrent()) {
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

// The window repaint: the selected element's texture drawn into whichever
// surface is current.
void TFormMain::FormPaint()
{
    Scene& s = scene_;
    refreshScreenPoints(s.SelIndex);
    if (!s.TextureView || !reactivateCurrentPanel()) return;
    // note: the 3D view is double-buffered: what a repaint draws into it goes
    // to the back buffer, which the next frame clears before it is shown.
    // Here the view's framebuffer is the one on screen, so the drawing keeps
    // every effect but its pixels.
    const bool backBuffer = currentPanel() == PanelCentro;
    if (backBuffer) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    TGeosphera& m = s.selected();
    const int w = PanelCentroTex->pixelWidth(), h = PanelCentroTex->pixelHeight();
    s.EditTexture = m.tex;
    glEnable(GL_TEXTURE_2D);
    currentSurface().bindTexture(s.EditTexture);
    if (m.load == 0)
        UploadElementBuffer(s, s.SelIndex, w, h);
    else
        loadPictureIntoEditTexture(OpenPicture.FileName.toStdString());
    glColor3f(1, 1, 1);
    DrawSurfaceQuad(w, h);
    glColor3f(0, 0, 0);
    glDisable(GL_TEXTURE_2D);
    glRasterPos2i(-5, 5);
    DrawElementBufferPixels(s, s.SelIndex, w, h);
    glEnable(GL_TEXTURE_2D);
    if (backBuffer) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFlush();
}

}  // namespace tavro
