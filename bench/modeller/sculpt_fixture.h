// Shared set-up of the sculpting benchmarks: a headless 3D view holding a
// sphere of 1,050,626 vertices (the frequency-8 geosphere when the
// generator is built, else a latitude-longitude sphere of that size) with
// its window positions cached under the start-up view.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "../../tests/modeller/gl/frame_view.h"
#include "geosphere.h"
#include "gl_headers.h"
#include "headless_gl.h"
#include "mesh_utils.h"
#include "picking.h"
#include "screen_index.h"
#include "surface.h"
#include "view_setup.h"

namespace tavro::bench {

inline constexpr int kWidth = 1024, kHeight = 640;

struct SculptView {
    test::HeadlessGL gl{kWidth, kHeight};
    GLSurface surface{"PanelCentro"};
    Scene scene;
    std::string meshName;
    Tvertices rest;  // the sphere as built

    SculptView()
    {
        if (!gl.ok()) return;
        gl.makeCurrent();
        setCurrentSurface(surface);
        applyStartupValues(scene, kWidth, kHeight, 672, 273);
        InitLighting(scene);
        RegisterSelectBuffer(scene);
        SetFixedViewStates();
        CreateGeosphere(scene, 8, kMainGeosphereRadius);
        meshName = "geosphere frequency 8";
        // The frame draws no mesh (ArrayVertexCount 0): the handler figures
        // exclude the drawing of the model.
        scene.SymmetryOn = true;
        test::loadFrameView(scene, kWidth, kHeight);
        RefreshScreenPoints(scene, 0);
        rest = scene.live(0).v;
    }
    // Puts the sphere back as built (the cached window positions still match).
    void reset()
    {
        TGeosphera& m = scene.live(0);
        m.v = rest;
        m.vertex = rest;
        std::fill(m.select.begin(), m.select.end(), 0);
        scene.BrushDirection = 1;
        test::loadFrameView(scene, kWidth, kHeight);
    }
    bool ok() const { return gl.ok() && scene.live(0).vertices_num == 1050626; }
};

inline SculptView& sculptView()
{
    static SculptView view;
    return view;
}

// The limit both benchmarks quote: one plain pass over every cached window
// position testing the brush square (30 pixels at start-up) at the view's
// centre.
inline void plainWindowScan(benchmark::State& state, Scene& scene)
{
    const auto& points = scene.ScreenPoints[0];
    const double half = scene.BrushRadiusPx;
    for (auto _ : state) {
        int64_t inside = 0;
        for (const ScreenPoint p : points) inside += inBrushSquare(p, kWidth / 2, kHeight / 2, half);
        benchmark::DoNotOptimize(inside);
    }
    state.counters["positions"] = double(points.size());
}

}  // namespace tavro::bench
