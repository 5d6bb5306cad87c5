// Drawing the 3D view.
#pragma once

#include "scene.h"

namespace tavro {

// Draws one whole frame of the 3D view (width x height pixels) into the
// current context: grid, elements, lines, points, brush circles, label.
void RenderScene(Scene& scene, int width, int height);

}  // namespace tavro
