// Drawing the 3D view.
#pragma once

#include <string_view>

#include "scene.h"

namespace tavro {

// Draws one whole frame of the 3D view (width x height: the size of
// `PanelCentro`) into the current context and presents it: the pixel-space
// overlay (brush circles, view label), then the orthographic 3D pass
// (points view, elements from last to first, picked-vertex marker, grid,
// wireframe).
// Writes scene state in four places: clears the selected element's `select`
// marks (points view), resets an out-of-range `PickedVertex` to -1, moves
// the selected element's `position` while it is placed, and forces the
// front view while an element with `fixapos` 0 is placed.  Afterwards the
// viewport covers the view, the projection and modelview matrices are the
// 3D pass's (also recorded in `Viewport`, `ProjectionMatrix` and
// `ModelviewMatrix`), and the matrix mode is modelview.
// Asks `scene.services` to make the 3D view current (while the paint tools
// are visible), for the texture surface's size and to present the frame.
void RenderScene(Scene& scene, int width, int height);

// The label the frame shows for a view rotation: "Front Position", "Left
// Position", "Right Position", "Back Position" at the four presets, else
// empty.
std::u16string_view viewLabel(const Rotation3& rotation);

}  // namespace tavro
