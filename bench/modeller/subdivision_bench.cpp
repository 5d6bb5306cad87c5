// "Subdivide" of a frequency-7 geosphere (263,170 vertices to 1,050,626),
// with and without the undo level the command takes first, against one
// uniform Loop level of OpenSubdiv on the same mesh.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "geosphere.h"
#include "osd_peer.h"
#include "subdivision.h"
#include "undo_levels.h"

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

// A fresh folder for the undo level files, removed with them at the end.
class UndoFolder {
public:
    UndoFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "subdivide_bench_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~UndoFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// "Subdivide" as the command runs it (arg 1): at this size it first writes
// the live mesh as an undo level (two files), then splits and smooths.
// Arg 0 leaves the undo level out: the mesh work alone, the figure to set
// beside OpenSubdiv's.
void BM_Subdivide(benchmark::State& state)
{
    const bool withUndoLevel = state.range(0) != 0;
    UndoFolder folder;
    if (withUndoLevel && folder.path().empty()) return state.SkipWithError("no temporary folder");
    Scene scene;
    scene.Geospheres.resize(1);
    scene.Geospheres[0].resize(3);
    const std::function<void()> takeUndoLevel = [&] { TakeUndoLevel(scene, folder.path()); };
    for (auto _ : state) {
        state.PauseTiming();
        scene.Geospheres[0].resize(3);
        scene.Geospheres[0][1] = frequency7();
        scene.LevelCount = 3;  // each run writes the first level again
        state.ResumeTiming();
        const MeshResult result = SubdivideSelected(scene, withUndoLevel ? takeUndoLevel : nullptr);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        state.counters["vertices"] = scene.live(0).vertices_num;
        state.counters["undo_levels"] = scene.LevelCount - 3;
        scene.Geospheres[0][1] = TGeosphera{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Subdivide)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("undo_level")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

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
