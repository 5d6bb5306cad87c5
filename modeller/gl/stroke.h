// The 3D view's mouse handling and the brush controls, free of any window
// library: the main window's handlers pass plain inputs and do what the
// returned `ViewUpdate` asks.  The left button sculpts (or paints, in paint
// mode) and places an element being positioned, the middle button pans, the
// right button rotates, a bare move highlights the vertex under the cursor;
// the wheel zooms, changes the brush radius or scales the selected element.
//
// Every handler that picks, projects or draws expects the 3D view's context
// current (make it current before calling).  Redraws are `RenderScene` with
// the view size of the input, drawn inside the handler where the order
// matters.  The undo level and the paint stamp go through
// `SceneServices::takeUndoLevel` and `SceneServices::paintStrokeAt`.
#pragma once

#include <string>

#include "scene.h"

namespace tavro {

enum class MouseButton { Left, Middle, Right, Other };

// One mouse event over the 3D view.
struct StrokeInput {
    MouseButton button = MouseButton::Left;  // pressed or released (down and up only)
    bool shift = false;                      // Shift key held
    bool leftHeld = false;                   // left button held during a move (paint mode passes it on)
    int x = 0, y = 0;                        // `PanelCentro` pixels, origin top left
    int viewWidth = 0, viewHeight = 0;       // `PanelCentro` size
};

// What the window does after a handler.
struct ViewUpdate {
    bool redrawn = false;    // frames were drawn into the 3D view: show it
    bool statusBar = false;  // repaint the status bar (its panels draw their own texts)
};

// Mouse down on the 3D view: left starts a stroke (placement clicks,
// Shift smoothing, pick with the brush, anchor, undo level), middle a pan,
// right a rotation (redraws).
ViewUpdate PanelCentroMouseDown(Scene& scene, const StrokeInput& input);

// Mouse move over the 3D view by `MouseState`: rotate, pan, hover pick, or
// the stroke step (pick, brush passes, drag kernels, paint, normals).
// Always redraws; outside paint mode asks for a status bar repaint.
ViewUpdate PanelCentroMouseMove(Scene& scene, const StrokeInput& input);

// Mouse up: refreshes the window positions after a stroke, pan or rotation,
// ends Shift smoothing, stores the stroke-start positions and takes a
// pending undo level.  Never redraws.
ViewUpdate PanelCentroMouseUp(Scene& scene, const StrokeInput& input);

// Result of a wheel step.
struct WheelUpdate : ViewUpdate {
    int radiusPosition = 0;   // the "Radius :" slider's position now (set the slider to it)
    std::string radiusLabel;  // its value label, when the step changed the radius; else empty
};

// A wheel step (`wheelDelta` > 0 forward): scales the selected element with
// `DimensionMode`, else changes "Radius :" by 2 (0..400) with `SpaceToggle`,
// else zooms by 8 %; then redraws and refreshes every window position.
WheelUpdate FormMouseWheel(Scene& scene, int wheelDelta, int radiusPosition, int viewWidth, int viewHeight);

// Brush choice in "Modelling": kind, direction and strength (the "Size :"
// position over the brush's divisor).  An item outside the list is ignored.
void RadioModelClick(Scene& scene, int itemIndex, int sizePosition);

// "Size :" moved: strength and direction from the brush table for the
// chosen item; returns the `LabSize` text (the position).
std::string ScrollSizeChange(Scene& scene, int sizePosition, int itemIndex);

// "Radius :" moved: `BrushRadius` = position / 100 and its pixel size;
// returns the `LabRadius` text, "%.3f" ("0.500" at start).
std::string ScrollRadiusChange(Scene& scene, int radiusPosition);

// The view check boxes "Lines View", "Grade View" and "Points"; each redraws.
ViewUpdate CheckLineClick(Scene& scene, bool checked, int viewWidth, int viewHeight);
ViewUpdate CheckGridClick(Scene& scene, bool checked, int viewWidth, int viewHeight);
ViewUpdate CheckPointsClick(Scene& scene, bool checked, int viewWidth, int viewHeight);

}  // namespace tavro
