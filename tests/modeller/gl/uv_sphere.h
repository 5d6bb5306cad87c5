// A latitude-longitude sphere for frame tests and benchmarks.
//
//   ring i, column j -> vertex i * columns + j (poles repeated per column)
//
//     a = (i, j) ---- b = (i, j+1)        triangles (a, b, c) and (b, d, c),
//       |          /    |                 counter-clockwise seen from
//     c = (i+1, j) -- d = (i+1, j+1)      outside
#pragma once

#include <cmath>
#include <numbers>

#include "scene.h"

namespace tavro::test {

// rings >= 1 bands from the north pole (+y) to the south pole, columns >= 3
// vertices around; unit normals, cylindrical texture coordinates, no marks.
inline TGeosphera makeUvSphere(int rings, int columns, float radius)
{
    TGeosphera m;
    m.tipo = 1;
    m.nome = "Principal";
    m.cor = TRGB32{127, 127, 153, 178};
    m.scale = {1, 1, 1};
    m.raio = radius;
    const size_t n = size_t(rings + 1) * size_t(columns);
    m.v.reserve(n);
    m.vn.reserve(n);
    m.map.reserve(n);
    for (int i = 0; i <= rings; ++i) {
        const double theta = std::numbers::pi * i / rings;
        for (int j = 0; j < columns; ++j) {
            const double phi = 2 * std::numbers::pi * j / columns;
            const TGLCoord dir{float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                               float(std::sin(theta) * std::sin(phi))};
            m.vn.push_back(dir);
            m.v.push_back({dir[0] * radius, dir[1] * radius, dir[2] * radius});
            m.map.push_back({float(j) / columns, float(i) / rings});
        }
    }
    m.f.reserve(size_t(rings) * size_t(columns) * 6);
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < columns; ++j) {
            const uint32_t a = uint32_t(i * columns + j);
            const uint32_t b = uint32_t(i * columns + (j + 1) % columns);
            const uint32_t c = a + uint32_t(columns);
            const uint32_t d = b + uint32_t(columns);
            m.f.insert(m.f.end(), {a, b, c, b, d, c});
        }
    }
    m.vertices_num = int32_t(n);
    m.faces_num = int32_t(m.f.size());
    m.select.assign(n, 0);
    m.vertex = m.v;
    return m;
}

}  // namespace tavro::test
