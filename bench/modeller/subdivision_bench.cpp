// "Subdivide" of a frequency-7 geosphere (263,170 vertices to 1,050,626)
// against one uniform Loop level of OpenSubdiv on the same mesh.
#include <benchmark/benchmark.h>

#include "geosphere.h"
#include "osd_peer.h"
#include "subdivision.h"

namespace tavro {
namespace {

const TGeosphera& frequency7()
{
    static const TGeosphera mesh = [] {
        Scene scene;
        scene.Geospheres.resize(1);
        scene.Geospheres[0].resize(3);
        CreateGeosphere(scene, 7, 5.0f);
        return scene.live(0);
    }();
    return mesh;
}

void BM_Subdivide(benchmark::State& state)
{
    Scene scene;
    scene.Geospheres.resize(1);
    scene.Geospheres[0].resize(3);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Geospheres[0][1] = frequency7();
        state.ResumeTiming();
        const MeshResult result = SubdivideSelected(scene);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        state.counters["vertices"] = scene.live(0).vertices_num;
        scene.Geospheres[0][1] = TGeosphera{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Subdivide)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

#ifdef TAVRO_HAVE_OPENSUBDIV
void BM_OpenSubdivLoopOneLevel(benchmark::State& state)
{
    const TGeosphera& mesh = frequency7();
    for (auto _ : state) state.counters["vertices"] = bench::osdLoopRefine(mesh, 1);
}
BENCHMARK(BM_OpenSubdivLoopOneLevel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
#endif

}  // namespace
}  // namespace tavro

BENCHMARK_MAIN();
