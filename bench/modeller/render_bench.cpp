// One frame of the 3D view with a mesh the size of a frequency-8 geosphere
// (1,050,626 vertex entries, about 2.1 million triangles) in the headless
// context; the peer draws the same triangles with one glVertex call per
// corner, which is what the client arrays save.
#include <benchmark/benchmark.h>

#include "../../tests/modeller/gl/uv_sphere.h"
#include "gl_headers.h"
#include "headless_gl.h"
#include "mesh_arrays.h"
#include "render.h"
#include "surface.h"
#include "view_setup.h"

namespace {

using namespace tavro;

constexpr int kWidth = 1024, kHeight = 640;

struct BenchView {
    test::HeadlessGL gl{kWidth, kHeight};
    GLSurface surface{"PanelCentro"};
    Scene scene;

    BenchView()
    {
        if (!gl.ok()) return;
        gl.makeCurrent();
        setCurrentSurface(surface);
        applyStartupValues(scene, kWidth, kHeight, 672, 273);
        InitLighting(scene);
        RegisterSelectBuffer(scene);
        SetFixedViewStates();
        // 1025 x 1025 vertices plus the spare entry a rebuild leaves
        scene.live(0) = test::makeUvSphere(1024, 1025, 5);
        scene.live(0).v.push_back({0, 0, 0});
        scene.live(0).vn.push_back({0, 0, 1});
        scene.live(0).map.push_back({0, 0});
        scene.live(0).tex = 9;
        BindMeshArrays(scene, scene.live(0));
        scene.PickedVertex = -1;
    }
};

BenchView& view()
{
    static BenchView v;
    return v;
}

void BM_RenderScene(benchmark::State& state)
{
    BenchView& v = view();
    if (!v.gl.ok()) return state.SkipWithError("no headless GL context");
    v.scene.ShowLines = state.range(0) != 0;
    v.scene.ShowPoints = state.range(1) != 0;
    for (auto _ : state) {
        RenderScene(v.scene, kWidth, kHeight);
        glFinish();
    }
    state.counters["vertices"] = double(v.scene.ArrayVertexCount);
}
BENCHMARK(BM_RenderScene)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->ArgNames({"lines", "points"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// Peer: the frame without its mesh, then the mesh sent corner by corner.
void BM_ImmediateModePeer(benchmark::State& state)
{
    BenchView& v = view();
    if (!v.gl.ok()) return state.SkipWithError("no headless GL context");
    v.scene.ShowLines = false;
    v.scene.ShowPoints = false;
    const TGeosphera& mesh = v.scene.live(0);
    const int32_t count = v.scene.ArrayVertexCount;
    for (auto _ : state) {
        v.scene.ArrayVertexCount = 0;  // the frame without its mesh...
        RenderScene(v.scene, kWidth, kHeight);
        v.scene.ArrayVertexCount = count;
        // ...then the mesh in immediate mode under the frame's matrices
        glColor4ub(mesh.cor.R, mesh.cor.G, mesh.cor.B, mesh.cor.A);
        glBegin(GL_TRIANGLES);
        for (uint32_t c : mesh.f) {
            glNormal3fv(mesh.vn[c].data());
            glVertex3fv(mesh.v[c].data());
        }
        glEnd();
        glFinish();
    }
}
BENCHMARK(BM_ImmediateModePeer)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
