// Dragging the floating tool panels over the 3D view with any mouse button.
#include "gl_panel.h"
#include "main_window.h"

namespace tavro {

void TFormMain::dragStart(QMouseEvent* e)
{
    Capturing = true;
    MouseDownSpot = e->position().toPoint();
}

// Moves `panel` by how far the pointer is from where the drag started.
void TFormMain::dragMove(QWidget* panel, QMouseEvent* e)
{
    if (!Capturing) return;
    const QPoint p = e->position().toPoint();
    panel->move(panel->x() - (MouseDownSpot.x() - p.x()), panel->y() - (MouseDownSpot.y() - p.y()));
}

void TFormMain::dragEnd(QWidget* panel, QMouseEvent* e)
{
    if (!Capturing) return;
    dragMove(panel, e);
    Capturing = false;
}

// The tool panel, "Add GeoSphere", "Edit", "HeightMap" and "Configuration".
void TFormMain::PanelMenuMouseDown(QWidget*, QMouseEvent* e)
{
    dragStart(e);
}

void TFormMain::PanelMenuMouseMove(QWidget* sender, QMouseEvent* e)
{
    dragMove(sender, e);
    redraw();
}

void TFormMain::PanelMenuMouseUp(QWidget* sender, QMouseEvent* e)
{
    dragEnd(sender, e);
}

void TFormMain::PanelModelingMouseDown(QWidget*, QMouseEvent* e)
{
    dragStart(e);
}

void TFormMain::PanelModelingMouseMove(QWidget*, QMouseEvent* e)
{
    dragMove(PanelModeling, e);
    redraw();
}

void TFormMain::PanelModelingMouseUp(QWidget*, QMouseEvent* e)
{
    dragEnd(PanelModeling, e);
}

void TFormMain::PanelPaintMouseDown(QWidget*, QMouseEvent* e)
{
    dragStart(e);
}

void TFormMain::PanelPaintMouseMove(QWidget*, QMouseEvent* e)
{
    dragMove(PanelPaint, e);
    redraw();
}

void TFormMain::PanelPaintMouseUp(QWidget*, QMouseEvent* e)
{
    dragEnd(PanelPaint, e);
}

// Also the handlers of the "Paint Tools" box: dragging there moves the
// texture panel.  Every move makes the texture editor's surface current
// instead of redrawing the 3D view.
void TFormMain::PanelTextureMouseDown(QWidget*, QMouseEvent* e)
{
    dragStart(e);
}

void TFormMain::PanelTextureMouseMove(QWidget*, QMouseEvent* e)
{
    PanelCentroTex->makeSurfaceCurrent();
    dragMove(PanelTexture, e);
}

void TFormMain::PanelTextureMouseUp(QWidget*, QMouseEvent* e)
{
    dragEnd(PanelTexture, e);
}

}  // namespace tavro
