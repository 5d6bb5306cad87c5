// Where texture coordinates land on the texture editor surface, and the
// projections that lay new texture coordinates over an element.
//
// The editor surface is W x H pixels.  Surface points count from its
// bottom-left corner upward (GL window coordinates); mouse positions on it
// count from its top-left corner downward.  The texel of texture
// coordinate (u, v) is the surface point (Round(W u), Round(H v)), Round to
// nearest with ties to even, so (0.5, 0.5) on 672 x 273 is (336, 136).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scene.h"

namespace tavro {

struct SurfacePoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const SurfacePoint&) const = default;
};

// The live mesh of the selected element (the one every texture command
// acts on), or null when the selection has none.
TGeosphera* SelectedLiveMesh(Scene& scene);

// The surface point of texture coordinate `uv` on a width x height surface.
SurfacePoint TexelOf(const TGLUV& uv, int width, int height);

// The mouse position over the surface (from its top-left corner) that
// stamps at TexelOf(uv): (Round(W u), H - Round(H v)).  Painting from the
// 3D view hands this to the editor's stroke handlers.
SurfacePoint EditorPositionOf(const TGLUV& uv, int width, int height);

// One triangle of a UV layout, its corners in surface points.
using LayoutTriangle = std::array<SurfacePoint, 3>;

// The UV layout of a mesh on a width x height surface: for triangles t = 0 ..
// Round(faces_num / 3) - 1, corners f[3t], f[3t + 1], f[3t + 2] placed at
// TexelOf(map[corner]).  A quad mesh's quads are two triangles (a, b, c,
// a, c, d), so both halves and their shared diagonal come out.
// note: a triangle whose corners lie past the end of `f`, or whose vertex
// has no `map` entry, is left out rather than read out of bounds.
std::vector<LayoutTriangle> UVLayout(const TGeosphera& mesh, int width, int height);

// "UVW Mapping" / "Axis": `mapType` := `kind`, `mapAxis` := only the flag of
// `axisIndex` (0 x, 1 y, 2 z; anything else none), then map[i] :=
// ComputeUV(kind, x flag, y flag, centre 0, size 10, v[i]) for every vertex
// in use of `mesh`.  Nothing else of the mesh changes.
// note: vertices past the end of `v` or `map` are skipped; the arrays are
// never reallocated, so drawing keeps pointing at them.
void RemapTextureCoordinates(TGeosphera& mesh, int32_t kind, int axisIndex, int32_t& mapType, Axis3& mapAxis);

}  // namespace tavro
