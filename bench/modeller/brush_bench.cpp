// The brush pass and the whole stroke step on a 1,050,626-vertex sphere
// (with and without the sphere drawn in the step's frame), against the
// limit: one plain scan of every cached window position.
#include <benchmark/benchmark.h>

#include "brushes.h"
#include "mesh_arrays.h"
#include "render.h"
#include "sculpt_fixture.h"
#include "stroke.h"

namespace {

using namespace tavro;
using bench::kHeight;
using bench::kWidth;
using bench::sculptView;

// The vertex under the view's centre (a hover pick there).
int centreVertex(Scene& s)
{
    s.LastMouseX = kWidth / 2;
    s.LastMouseY = kHeight / 2;
    return PickVertex(s, 0, 1, kWidth, kHeight, 1, true);
}

void BM_PlainWindowScan(benchmark::State& state)
{
    auto& v = sculptView();
    if (!v.ok()) return state.SkipWithError("no headless GL context or mesh");
    bench::plainWindowScan(state, v.scene);
}

// One "Add" pass, symmetric, radius 0.5 (30 pixels); arg 1 searches the
// window grid, arg 0 scans every position.  Add and Subtract alternate so
// the surface stays where it is, over a fixed number of passes from the
// sphere as built.
void BM_ApplyBrushAdd(benchmark::State& state)
{
    auto& v = sculptView();
    if (!v.ok()) return state.SkipWithError("no headless GL context or mesh");
    v.reset();
    Scene& s = v.scene;
    const int picked = centreVertex(s);
    if (state.range(0) == 0)
        DropScreenIndex(s);
    else
        RebuildScreenIndex(s, 0);
    s.BrushKind = kBrushAdd;
    for (auto _ : state) {
        s.BrushDirection = -s.BrushDirection;
        ApplyBrush(s, kKernelInflate, 1, picked, true, s.BrushStrength);
    }
    RebuildScreenIndex(s, 0);
    state.counters["brushed"] = double(s.BrushedVertices.size());
    v.reset();
}

// The frame alone with no mesh drawn: what the handler figure below holds
// besides the stroke work.
void BM_EmptyFrame(benchmark::State& state)
{
    auto& v = sculptView();
    if (!v.ok()) return state.SkipWithError("no headless GL context or mesh");
    for (auto _ : state) {
        RenderScene(v.scene, kWidth, kHeight);
        glFinish();
    }
}

// The 3D view's mouse-move handler during an "Add" stroke: pick with its
// passes, the handler's pass, the normal update and the frame.  Arg 1 is
// the handler as the user meets it, the frame drawing the sphere; arg 0
// leaves the mesh out of the frame (the stroke work and an empty frame).
void BM_StrokeMouseMove(benchmark::State& state)
{
    auto& v = sculptView();
    if (!v.ok()) return state.SkipWithError("no headless GL context or mesh");
    v.reset();
    Scene& s = v.scene;
    const bool meshDrawn = state.range(0) != 0;
    if (meshDrawn) BindMeshArrays(s, s.live(0));
    RadioModelClick(s, kBrushAdd, 10);
    StrokeInput in;
    in.x = kWidth / 2;
    in.y = kHeight / 2;
    in.leftHeld = true;
    in.viewWidth = kWidth;
    in.viewHeight = kHeight;
    test::loadFrameView(s, kWidth, kHeight);
    PanelCentroMouseDown(s, in);
    int k = 0;
    for (auto _ : state) {
        s.BrushDirection = -s.BrushDirection;
        in.x = kWidth / 2 + (k++ % 3) - 1;
        PanelCentroMouseMove(s, in);
        glFinish();
    }
    in.button = MouseButton::Left;
    PanelCentroMouseUp(s, in);
    state.counters["brushed"] = double(s.BrushedVertices.size());
    state.counters["triangles"] = double(s.TrianglesDrawn);
    s.ArrayVertexCount = 0;  // the other figures draw no mesh
    v.reset();
}

BENCHMARK(BM_PlainWindowScan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ApplyBrushAdd)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("grid")
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EmptyFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_StrokeMouseMove)
    ->Arg(1)
    ->ArgName("mesh_drawn")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_StrokeMouseMove)
    ->Arg(0)
    ->ArgName("mesh_drawn")
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
