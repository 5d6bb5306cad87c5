// Refreshing the cached window positions of a 1,050,626-vertex sphere and
// picking on it, against one plain scan of those positions and against the
// refresh done one Project call (three matrix reads) per vertex.
#include <benchmark/benchmark.h>

#include "numeric.h"
#include "sculpt_fixture.h"

namespace {

using namespace tavro;
using bench::kHeight;
using bench::kWidth;
using bench::sculptView;

void BM_PlainWindowScan(benchmark::State& state)
{
    auto& v = sculptView();
    if (!v.ok()) return state.SkipWithError("no headless GL context or mesh");
    bench::plainWindowScan(state, v.scene);
}

void BM_RefreshScreenPoints(benchmark::State& state)
{
    auto& v = sculptView();
    if (!v.ok()) return state.SkipWithError("no headless GL context or mesh");
    for (auto _ : state) RefreshScreenPoints(v.scene, 0);
    state.counters["vertices"] = double(v.scene.ScreenPoints[0].size());
}

// Peer: every vertex through Project, which reads the view state each time.
void BM_RefreshByProjectPerVertex(benchmark::State& state)
{
    auto& v = sculptView();
    if (!v.ok()) return state.SkipWithError("no headless GL context or mesh");
    const TGeosphera& m = v.scene.live(0);
    std::vector<ScreenPoint> out(m.v.size());
    for (auto _ : state) {
        for (size_t i = 0; i < out.size(); ++i) {
            const TGLCoord p = Project(v.scene, m.v[i][0], m.v[i][1], m.v[i][2]);
            out[i] = {uint32_t(Round(p[0])), uint32_t(Round(p[1]))};
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// A hover pick at the view's centre; arg 1 searches the grid, 0 scans.
void BM_PickVertexHover(benchmark::State& state)
{
    auto& v = sculptView();
    if (!v.ok()) return state.SkipWithError("no headless GL context or mesh");
    Scene& s = v.scene;
    if (state.range(0) == 0) DropScreenIndex(s);
    s.LastMouseX = kWidth / 2;
    s.LastMouseY = kHeight / 2;
    int picked = -1;
    for (auto _ : state) picked = PickVertex(s, 0, 1, kWidth, kHeight, 1, true);
    RebuildScreenIndex(s, 0);
    state.counters["picked"] = picked;
}

BENCHMARK(BM_PlainWindowScan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RefreshScreenPoints)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RefreshByProjectPerVertex)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PickVertexHover)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("grid")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
