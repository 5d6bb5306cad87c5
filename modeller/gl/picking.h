// Projection between world points and 3D-view window positions, the cache
// of every vertex's window position, and the vertex pick.  All of these use
// the current context's viewport and matrices, normally those the last
// frame of the 3D view left loaded; call them with that context current.
#pragma once

#include <cstdint>

#include "scene.h"

namespace tavro {

// Text of the message box a failed pick shows.
inline constexpr const char* kPickErrorText = "Error selecting ! Error 52";

// Window position of a world point: (window x, distance from the top edge,
// window depth), as gluProject gives them with the current viewport and
// matrices (which it records in `Viewport`, `ModelviewMatrix` and
// `ProjectionMatrix`).
TGLCoord Project(Scene& scene, double x, double y, double z);

// The world point under window pixel (x, y) (y from the top of a view
// `height` pixels high) at the depth the depth buffer holds there; reads
// window row height - y - 1.
TGLCoord UnprojectDepth(Scene& scene, int x, int y, int height);

// The world point under window pixel (x, y) at the depth of the last pick's
// nearest hit (`HitDepth`; the far plane after a pick without hit); uses
// window row height - y, one row above `UnprojectDepth`.
TGLCoord UnprojectMouse(Scene& scene, int x, int y, int height);

// Refills `ScreenPoints[element]` with the rounded window position of every
// vertex of the element's live mesh (negative values stored modulo 2^32)
// and rebuilds the element's search grid.  Equal, position by position, to
// rounding `Project` of each vertex; the viewport and matrices are read once.
void RefreshScreenPoints(Scene& scene, int element);

// RefreshScreenPoints of every element 0..`LastElement`.
void RefreshAllScreenPoints(Scene& scene);

// Picks the vertex of level `level` of `element` under the cursor
// (`LastMouseX`, `LastMouseY`): renders the candidates (cached window
// position within one pixel) in selection mode inside the view box with the
// far plane at 16, and takes the nearest hit, the lowest vertex among equal
// depths.  In mode 0, outside `PaintMode`, runs `DispatchBrush` at every hit
// nearer than the ones before.  Sets `LastPickHit` (kept when nothing is
// hit, -1 when the hits overflow `SelectBuffer` or are not below the vertex
// count) and `HitDepth` ($FFFFFFFF without hit).  Returns `LastPickHit`; on
// failure shows "Error selecting ! Error 52" and returns -1.  Leaves the
// matrices, matrix mode and render mode as it found them.
int PickVertex(Scene& scene, int element, int level, int width, int height, int mode, bool symmetry);

}  // namespace tavro
