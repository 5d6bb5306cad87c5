/*
 * Turns a mesh's texture coordinates into pixel positions on the texture editor surface and lays
 * new coordinates over a mesh. TexelOf scales and rounds each coordinate. EditorPositionOf flips
 * the row so that it counts downward like a mouse position. UVLayout applies TexelOf to the
 * corners of each triangle and drops any triangle that would read past `f` or `map`.
 * RemapTextureCoordinates overwrites `map` in place. SelectedLiveMesh finds the mesh that these
 * commands act on.
 */
#include "texture_layout.h"

#include <algorithm>

#include "mesh_utils.h"
#include "numeric.h"

namespace tavro {

TGeosphera* SelectedLiveMesh(Scene& scene)
{
    if (scene.SelIndex < 0 || size_t(scene.SelIndex) >= scene.Geospheres.size()) return nullptr;
    auto& levels = scene.Geospheres[size_t(scene.SelIndex)];
    // Level 1 of the selected element holds the live mesh, so an element with a single level
    // yields null.
    return levels.size() > 1 ? &levels[1] : nullptr;
}

SurfacePoint TexelOf(const TGLUV& uv, int width, int height)
{
    return {int32_t(Round(double(width) * uv[0])), int32_t(Round(double(height) * uv[1]))};
}

SurfacePoint EditorPositionOf(const TGLUV& uv, int width, int height)
{
    const SurfacePoint texel = TexelOf(uv, width, height);
    // Example: uv (0.5, 0.5) on 672 x 273 gives texel (336, 136), which becomes (336, 137) counted
    // from the top.
    return {texel.x, height - texel.y};
}

std::vector<LayoutTriangle> UVLayout(const TGeosphera& mesh, int width, int height)
{
    std::vector<LayoutTriangle> out;
    const int64_t triangles = Round(mesh.faces_num / 3.0);
    if (triangles <= 0) return out;
    out.reserve(size_t(triangles));
    const size_t vertices = std::min(mesh.map.size(), size_t(std::max(mesh.vertices_num, 0)));
    // The loop stops early if `f` runs out before the row count from faces_num is reached.
    for (size_t t = 0; t < size_t(triangles) && 3 * t + 2 < mesh.f.size(); ++t) {
        LayoutTriangle tri;
        bool inside = true;
        for (size_t k = 0; k < 3 && inside; ++k) {
            const uint32_t vertex = mesh.f[3 * t + k];
            inside = vertex < vertices;
            if (inside) tri[k] = TexelOf(mesh.map[vertex], width, height);
        }
        if (inside) out.push_back(tri);
    }
    return out;
}

void RemapTextureCoordinates(TGeosphera& mesh, int32_t kind, int axisIndex, int32_t& mapType, Axis3& mapAxis)
{
    mapType = kind;
    mapAxis = {axisIndex == 0, axisIndex == 1, axisIndex == 2};
    const TGLCoord centre{0, 0, 0}, size{10, 10, 10};
    // Taking the smallest of the three counts keeps every index below the end of both `v` and
    // `map`.
    const size_t n = std::min({size_t(std::max(mesh.vertices_num, 0)), mesh.v.size(), mesh.map.size()});
    for (size_t i = 0; i < n; ++i)
        mesh.map[i] = ComputeUV(kind, mapAxis.x, mapAxis.y, centre, size, mesh.v[i], 1.0, 1.0);
}

}  // namespace tavro
