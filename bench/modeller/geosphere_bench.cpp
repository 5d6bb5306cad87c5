// CreateGeosphere at frequency 8 against OpenSubdiv refining the
// frequency-0 sphere to the same size, and the build's peak memory.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "geosphere.h"
#include "memory_budget.h"
#include "osd_peer.h"

namespace tavro {
namespace {

Scene freshScene()
{
    Scene scene;
    scene.Geospheres.resize(1);
    scene.Geospheres[0].resize(3);
    return scene;
}

// Only the build is timed: making the scene before it and freeing it after it (the assignment of
// an empty Scene, which releases the mesh arrays) both run with timing paused.
void BM_CreateGeosphere(benchmark::State& state)
{
    const int frequency = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = freshScene();
        state.ResumeTiming();
        const MeshResult result = CreateGeosphere(scene, frequency, 5.0f);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        // Set on every iteration, so the figure reported is the vertex count of the last build at
        // this frequency.
        state.counters["vertices"] = scene.live(0).vertices_num;
        scene = Scene{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateGeosphere)
    ->Arg(6)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

#ifdef TAVRO_HAVE_OPENSUBDIV
void BM_OpenSubdivLoopFromFrequency0(benchmark::State& state)
{
    const int levels = int(state.range(0));
    Scene scene = freshScene();
    // The frequency-0 sphere is built once outside the loop; each iteration refines that same base
    // by the given number of levels (6 or 8, matching the frequencies of BM_CreateGeosphere).
    CreateGeosphere(scene, 0, 5.0f);
    const TGeosphera base = scene.live(0);
    for (auto _ : state) {
        const int vertices = bench::osdLoopRefine(base, levels);
        state.counters["vertices"] = vertices;
    }
}
BENCHMARK(BM_OpenSubdivLoopFromFrequency0)
    ->Arg(6)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
#endif

// Resident-set figure of this process, in bytes ("VmRSS" or "VmHWM").
uint64_t residentBytes(const char* field)
{
    // Lines read like "VmRSS:   12345 kB"; the field name passed in includes the colon, substr
    // skips the character after it, stoull skips the spaces and stops at " kB", and the kB figure
    // is scaled to bytes; an absent field gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::stoull(line.substr(length + 1)) * 1024;
    }
    return 0;
}

// Peak resident growth of one frequency-8 build in a fresh child process,
// against the bytes of the finished mesh's arrays.
void BM_CreateGeosphereMemory(benchmark::State& state)
{
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) state.SkipWithError("pipe");
        // The build runs in a forked child, and its two figures come back to the parent as two
        // doubles over the pipe.
        const pid_t child = fork();
        if (child == 0) {
            Scene scene = freshScene();
            const uint64_t before = residentBytes("VmRSS:");
            CreateGeosphere(scene, 8, 5.0f);
            const uint64_t peak = residentBytes("VmHWM:");
            const TGeosphera& mesh = scene.live(0);
            // The vertex, normal and coordinate arrays count sizeof(TGLCoord) per element and
            // faces four bytes per index, while valencia and select are added as plain element
            // counts.
            const uint64_t arrays = (mesh.v.size() + mesh.vn.size() + mesh.vertex.size()) * sizeof(TGLCoord) +
                                    mesh.map.size() * sizeof(TGLUV) + mesh.valencia.size() +
                                    mesh.select.size() + mesh.f.size() * sizeof(uint32_t) +
                                    mesh.adj.byteSize();
            const double figures[2] = {double(peak - before), double(arrays)};
            // _exit leaves the child without running exit handlers or flushing stdio buffers
            // copied from the parent.
            if (write(pipeEnds[1], figures, sizeof figures) != sizeof figures) _exit(1);
            _exit(0);
        }
        double figures[2] = {0, 0};
        if (read(pipeEnds[0], figures, sizeof figures) != sizeof figures) state.SkipWithError("child");
        waitpid(child, nullptr, 0);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        state.counters["peak_MB"] = figures[0] / 1e6;
        state.counters["arrays_MB"] = figures[1] / 1e6;
        // Peak growth over array bytes: 300 MB of growth for 100 MB of arrays gives 3.
        state.counters["peak_ratio"] = figures[0] / figures[1];
    }
}
// One iteration, so one child process and one set of figures per run.
BENCHMARK(BM_CreateGeosphereMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavro

BENCHMARK_MAIN();
