// A drawing surface of the main window: the 3D view (`PanelCentro`) and the
// texture editor (`PanelCentroTex`).  Frames are drawn by the handler that
// wants one: makeSurfaceCurrent(), draw, present().  The widget keeps its
// framebuffer between frames and paints nothing of its own.
#pragma once

#include <QOpenGLWidget>
#include <functional>

#include "panel.h"
#include "surface.h"
#include "view_setup.h"

namespace tavro {

class TGLPanel : public QOpenGLWidget, public MouseHooks {
    Q_OBJECT
public:
    // name: the widget's and the surface's name.
    TGLPanel(const QString& name, QWidget* parent);
    ~TGLPanel() override;

    GLSurface& surface() { return surface_; }
    // What to ask of the framebuffer; only before the context exists.  The
    // colour buffer is the widget's own (8 bits per channel).
    void setPixelFormat(const PixelFormatRequest& request);
    // Creates the GL context now when the window exists and the surface has
    // a size, even while the surface is hidden.  True when a context exists.
    bool ensureContext();
    // Makes this surface's context current and records it as the current
    // surface for the GL layer.  False when there is no context (then
    // nothing is current and no GL call may be made).
    bool makeSurfaceCurrent();
    // Shows what was drawn since the last present().
    void present() { update(); }
    // Size in framebuffer pixels (the unit of every GL coordinate and of
    // the positions handed to the mouse handlers).
    int pixelWidth() const;
    int pixelHeight() const;
    // A widget position in framebuffer pixels.
    QPoint toPixels(QPointF widgetPos) const;

    // Runs after every size change of the widget.
    std::function<void()> onResize;
    // Runs when the framebuffer was made anew (it is then empty).
    std::function<void()> onFramebufferReset;

protected:
    void initializeGL() override {}
    void paintGL() override {}
    void resizeGL(int, int) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    GLSurface surface_;
};

// The surface last made current by makeSurfaceCurrent (null before any).
TGLPanel* currentPanel();
// Makes the recorded current surface current again: the toolkit may use
// other contexts between events, so handlers that draw into "whichever
// surface is current" call this first.  False when no surface is current.
bool reactivateCurrentPanel();

// Makes a surface current for the life of the scope, then makes current
// again the surface that was current before it (when there was one), so a
// command that draws into one surface leaves the other one current for
// whatever follows.
class CurrentPanelScope {
public:
    explicit CurrentPanelScope(TGLPanel* panel);
    ~CurrentPanelScope();
    CurrentPanelScope(const CurrentPanelScope&) = delete;
    CurrentPanelScope& operator=(const CurrentPanelScope&) = delete;
    // Whether the surface had a context and is current.
    bool ok() const { return ok_; }

private:
    TGLPanel* previous_;
    bool ok_;
};

}  // namespace tavro
