// Test helpers for the GL tests of picking and the stroke: a scene at its
// start-up values and the viewport and matrices a frame of the 3D view
// leaves loaded (orthographic view box, camera, view rotation).
#pragma once

#include <algorithm>
#include <vector>

#include "gl_headers.h"
#include "scene.h"

namespace tavro::test {

// Loads what the frame's 3D pass leaves: viewport, orthographic view box
// from `PanX`, `PanY`, `ViewZoom` and `FarPlane`, the camera of `LookAt`
// and the rotations of `ViewRotation`; ends in modelview mode.
inline void loadFrameView(const Scene& s, int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double halfW = s.FrustumWidth * s.ViewZoom, halfH = s.FrustumHeight * s.ViewZoom;
    glOrtho(s.PanX - halfW, s.PanX + halfW, s.PanY - halfH, s.PanY + halfH, 1, s.FarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const LookAtParams& l = s.LookAt;
    gluLookAt(l.eyeX, l.eyeY, l.eyeZ, l.centerX, l.centerY, l.centerZ, l.upX, l.upY, l.upZ);
    glRotatef(float(s.ViewRotation.X), 1, 0, 0);
    glRotatef(float(-s.ViewRotation.Z), 0, 1, 0);
}

// Fills `adj` (width 6) from `f`, each corner in the first free slot of its vertex's row.
inline void buildAdjacency(TGeosphera& m)
{
    m.adj.assign(size_t(m.vertices_num), 6);
    for (uint32_t c = 0; c < m.f.size(); ++c) {
        auto row = m.adj[m.f[c]];
        auto slot = std::find(row.begin(), row.end(), kEmptySlot);
        if (slot != row.end()) *slot = c;
    }
}

// A scene at its start-up values for a width x height view whose element 0
// holds `points` (triangles `corners`), symmetry off.
inline Scene frameScene(const std::vector<TGLCoord>& points, int width, int height,
                        const std::vector<uint32_t>& corners = {})
{
    Scene s;
    applyStartupValues(s, width, height, 672, 273);
    s.SymmetryOn = false;
    TGeosphera& m = s.Geospheres[0][1];
    m.v = points;
    m.vertex = points;
    m.vn.assign(points.size(), TGLCoord{0, 0, 1});
    m.map.assign(points.size(), TGLUV{0, 0});
    m.vertices_num = int32_t(points.size());
    m.f = corners;
    m.faces_num = int32_t(corners.size());
    m.select.assign(points.size(), 0);
    m.tipo = 1;
    buildAdjacency(m);
    return s;
}

}  // namespace tavro::test
