// The brush circle of the 3D view's overlay.
#pragma once

#include "scene.h"

namespace tavro {

// Draws the brush circle in window pixels (y from the bottom) as one line
// loop of `CircleSegments` + 1 vertices, the last repeating the first.
// Blue in paint mode, yellow while Shift smoothing is active
// (`SavedBrushDirection` not 0), red otherwise.
void DrawBrushCircle(const Scene& scene, float radius, float centerX, float centerY);

}  // namespace tavro
