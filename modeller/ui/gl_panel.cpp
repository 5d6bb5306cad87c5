#include "gl_panel.h"

#include <QResizeEvent>
#include <QSurfaceFormat>
#include <cmath>

#include "gl_headers.h"

namespace tavro {

namespace {
TGLPanel* g_currentPanel = nullptr;
}

TGLPanel::TGLPanel(const QString& name, QWidget* parent) : QOpenGLWidget(parent), surface_(name.toStdString())
{
    setObjectName(name);
    setPixelFormat(PixelFormatRequest{24, 24, 0, true, false});
    // No alpha in the framebuffer: the surface is opaque whatever alpha the
    // frames clear to, so nothing behind it shows through.
    setTextureFormat(GL_RGB8);
    // Keep the framebuffer between frames: a frame is drawn once and stays.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setMouseTracking(true);
}

TGLPanel::~TGLPanel()
{
    if (g_currentPanel == this) g_currentPanel = nullptr;
}

void TGLPanel::setPixelFormat(const PixelFormatRequest& request)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(request.depthBits);
    format.setStencilBufferSize(request.stencilBits);
    format.setSwapBehavior(request.doubleBuffer ? QSurfaceFormat::DoubleBuffer
                                                : QSurfaceFormat::SingleBuffer);
    setFormat(format);
}

bool TGLPanel::ensureContext()
{
    if (isValid()) return true;
    if (size().isEmpty() || !window()->windowHandle()) return false;
    // A resize event makes the widget create its context and framebuffer,
    // also while it is hidden.
    QResizeEvent ev(size(), QSize());
    QOpenGLWidget::event(&ev);
    // The widget has seen its size: showing it must not send the same
    // resize again, which would make the framebuffer and its frame anew.
    setAttribute(Qt::WA_PendingResizeEvent, false);
    return isValid();
}

bool TGLPanel::makeSurfaceCurrent()
{
    if (!ensureContext()) return false;
    makeCurrent();
    setCurrentSurface(surface_);
    g_currentPanel = this;
    return true;
}

int TGLPanel::pixelWidth() const
{
    return int(std::lround(width() * devicePixelRatioF()));
}
int TGLPanel::pixelHeight() const
{
    return int(std::lround(height() * devicePixelRatioF()));
}

QPoint TGLPanel::toPixels(QPointF p) const
{
    const double r = devicePixelRatioF();
    return QPoint(int(std::floor(p.x() * r)), int(std::floor(p.y() * r)));
}

void TGLPanel::resizeGL(int, int)
{
    if (onFramebufferReset) onFramebufferReset();
}

void TGLPanel::resizeEvent(QResizeEvent* e)
{
    QOpenGLWidget::resizeEvent(e);
    if (onResize) onResize();
}

void TGLPanel::mousePressEvent(QMouseEvent* e)
{
    if (onMouseDown) onMouseDown(e);
}

void TGLPanel::mouseMoveEvent(QMouseEvent* e)
{
    if (onMouseMove) onMouseMove(e);
}

void TGLPanel::mouseReleaseEvent(QMouseEvent* e)
{
    if (onMouseUp) onMouseUp(e);
}

TGLPanel* currentPanel()
{
    return g_currentPanel;
}

bool reactivateCurrentPanel()
{
    if (!g_currentPanel || !g_currentPanel->isValid()) return false;
    g_currentPanel->makeCurrent();
    setCurrentSurface(g_currentPanel->surface());
    return true;
}

CurrentPanelScope::CurrentPanelScope(TGLPanel* panel)
    : previous_(g_currentPanel), ok_(panel->makeSurfaceCurrent())
{
}

CurrentPanelScope::~CurrentPanelScope()
{
    if (previous_ && previous_->isValid()) previous_->makeSurfaceCurrent();
}

}  // namespace tavro
