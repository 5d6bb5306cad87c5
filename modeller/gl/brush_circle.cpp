/*
 * Draws the overlay's brush circle as one OpenGL line loop, tracing points at the scene's angle
 * step around the centre at the given radius.
 */
#include "brush_circle.h"

#include <cmath>

#include "gl_headers.h"

namespace tavro {

void DrawBrushCircle(const Scene& scene, float radius, float centerX, float centerY)
{
    // Paint mode is tested first, so it keeps the circle blue even while Shift smoothing is
    // active.
    if (scene.PaintMode)
        glColor3ub(0, 0, 255);
    else if (scene.SavedBrushDirection != 0)
        glColor3ub(255, 255, 0);
    else
        glColor3ub(255, 0, 0);

    glBegin(GL_LINE_LOOP);
    for (int i = 0; i <= scene.CircleSegments; ++i) {
        const float angle = float(i) * scene.CircleStep;
        glVertex2f(std::cos(angle) * radius + centerX, std::sin(angle) * radius + centerY);
    }
    glEnd();
}

}  // namespace tavro
