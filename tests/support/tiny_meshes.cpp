/*
 * Builds small TGeosphera meshes from literal vertex and index lists. finishTinyMesh then sizes
 * every per-vertex array to the vertex count and copies v into vertex, so each builder must set v,
 * f and tipo before calling it.
 */
#include "tiny_meshes.h"

#include <cmath>

namespace tavro::test {

void finishTinyMesh(TGeosphera& mesh)
{
    // Counts are taken from the arrays, so any change to v or f made before this call is reflected
    // in them.
    mesh.vertices_num = int32_t(mesh.v.size());
    mesh.faces_num = int32_t(mesh.f.size());
    const size_t n = mesh.v.size();
    mesh.vn.assign(n, TGLCoord{});
    mesh.map.assign(n, TGLUV{});
    mesh.valencia.assign(n, 0);
    mesh.select.assign(n, 0);
    mesh.vertex = mesh.v;
}

TGeosphera singleTriangle()
{
    TGeosphera mesh;
    mesh.v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.f = {0, 1, 2};
    mesh.tipo = 2;
    finishTinyMesh(mesh);
    return mesh;
}

TGeosphera singleQuad()
{
    TGeosphera mesh;
    mesh.v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.f = {0, 1, 2, 0, 2, 3};
    mesh.tipo = 3;
    finishTinyMesh(mesh);
    return mesh;
}

TGeosphera fan(int spokes)
{
    TGeosphera mesh;
    mesh.v.push_back({0, 0, 0});
    for (int k = 0; k < spokes; ++k) {
        // Spoke k lies at angle 2πk/spokes on the unit circle at height 0.1k; with spokes = 4,
        // spoke 2 is at about (-1, 0, 0.2).
        const double angle = 2 * M_PI * k / spokes;
        mesh.v.push_back({float(std::cos(angle)), float(std::sin(angle)), float(0.1 * k)});
    }
    for (int t = 0; t < spokes; ++t) {
        mesh.f.push_back(0);
        mesh.f.push_back(uint32_t(1 + t));
        // The modulo closes the fan back to the first rim vertex: with spokes = 4, triangle 3 is
        // (0, 4, 1).
        mesh.f.push_back(uint32_t(1 + (t + 1) % spokes));
    }
    mesh.tipo = 2;
    finishTinyMesh(mesh);
    return mesh;
}

}  // namespace tavro::test
