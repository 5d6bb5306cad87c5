// The sculpting stroke as the user meets it, and its parts, on the default
// model (frequency 6) and on the frequency-8 sphere (sculpt_fixture.h).
//
// Stroke (the headline): one "Add" stroke with the start-up brush (Size 10,
// radius 0.5, symmetry on) through the 3D view's own handlers, everything
// the user waits for between pressing and releasing the button:
//   - the press: the pick with its dab, and the undo level, written to the
//     work folder;
//   - 80 moves of about five pixels each along a wave across the front of
//     the sphere (about 400 pixels): each the pick with its dabs, the
//     handler's pass, the brush circles, the normals around the changed
//     vertices and the 3D view's frame (1275 x 668, the sphere drawn),
//     finished with glFinish as the frame must be before it can be shown;
//   - the release: the window positions refreshed and the stroke-start
//     copy taken.
// The stroke changes the mesh for real (counters `sculpted`, the vertices
// it moved, and `rise`, the largest outward move in world units; the
// sphere's radius is 5).  After every stroke, outside the timed region, the
// sphere is put back as built (positions, normals, marks, window positions)
// and the undo history emptied (no level, its files deleted), so every
// stroke does the same work on equally fresh state: each is the session's
// first stroke.  Counters `move_ms`, `press_ms` and `release_ms` are the
// median move, press and release inside the timed strokes.
//
// Parts, each alone on the same sphere and the same path:
//   Frame          the frame alone on the sphere as built: the floor of a move;
//   PickWithDabs   the stroke's pick (mode 0), which runs the brush pass at
//                  every nearer hit, at each point of the path;
//   Pass           the handler's pass at the vertex picked there; grid 1
//                  finds the vertices through the window grid, grid 0 scans
//                  every window position;
//   PlainWindowScan  the limit of the pass: one plain scan of the positions;
//   Normals        the normals around the vertices of one pass;
//   Refresh        the release's refresh of every window position;
//   UndoLevel      the press's undo level (both files, written beside their
//                  names and renamed into place);
//   UndoLevelPeerWrite   the same bytes written by write(2) into two new
//                  files of the same folder: the file system's floor;
//   UndoLevelPeerMemcpy  the same bytes copied once in memory.
// The mesh-changing parts restore the sphere after each pass over the path,
// outside the timed region.
//
// Not counted anywhere: the toolkit's event dispatch, the status bar's
// repaint after each move, and the composition of the finished frame on
// screen (the window hands its framebuffer to the toolkit, which draws it
// into the window).  GL runs on Mesa (llvmpipe when there is no GPU); the
// machine is shared, so figures are noisy: compare medians of one run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "brushes.h"
#include "mesh_utils.h"
#include "sculpt_fixture.h"
#include "stroke.h"

namespace {

using namespace tavro;
using bench::kHeight;
using bench::kWidth;
using bench::MousePath;
using bench::SculptView;
using bench::sculptView;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(mid), values.end());
    return values[mid];
}

StrokeInput inputAt(MousePath::Point p)
{
    StrokeInput in;
    in.button = MouseButton::Left;
    in.leftHeld = true;
    in.x = p.x;
    in.y = p.y;
    in.viewWidth = kWidth;
    in.viewHeight = kHeight;
    return in;
}

#define NEED_VIEW(v)                                 \
    SculptView& v = sculptView(int(state.range(0))); \
    if (!v.ok()) return state.SkipWithError("no headless GL context, work folder or mesh")

void BM_Stroke(benchmark::State& state)
{
    NEED_VIEW(v);
    Scene& s = v.scene;
    v.restore();
    RadioModelClick(s, kBrushAdd, 10);
    const MousePath path = v.dragAcross();
    std::vector<double> moves, presses, releases;
    int sculpted = 0;
    double rise = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        PanelCentroMouseDown(s, inputAt(path.points.front()));
        presses.push_back(millisecondsSince(t));
        for (size_t k = 1; k < path.points.size(); ++k) {
            t = Clock::now();
            PanelCentroMouseMove(s, inputAt(path.points[k]));
            glFinish();
            moves.push_back(millisecondsSince(t));
        }
        t = Clock::now();
        PanelCentroMouseUp(s, inputAt(path.points.back()));
        releases.push_back(millisecondsSince(t));

        state.PauseTiming();
        if (s.LevelCount != kFirstUndoLevel + 1) {
            state.SkipWithError("the press wrote no undo level");
            break;
        }
        v.sculptedBy(sculpted, rise);
        v.restore();
        state.ResumeTiming();
    }
    state.counters["moves"] = double(path.points.size() - 1);
    state.counters["move_ms"] = median(moves);
    state.counters["press_ms"] = median(presses);
    state.counters["release_ms"] = median(releases);
    state.counters["sculpted"] = sculpted;
    state.counters["rise"] = rise;
}

void BM_Frame(benchmark::State& state)
{
    NEED_VIEW(v);
    v.restore();
    for (auto _ : state) {
        RenderScene(v.scene, kWidth, kHeight);
        glFinish();
    }
    state.counters["triangles"] = double(v.scene.live(0).faces_num / 3);
}

// The vertex a pick finds at each point of the path on the sphere as built
// (kept from the point before where nothing is under the cursor, as the
// pick keeps it).
std::vector<int> picksAlong(SculptView& v, const MousePath& path)
{
    std::vector<int> picks;
    for (const MousePath::Point p : path.points) {
        v.scene.LastMouseX = p.x;
        v.scene.LastMouseY = p.y;
        picks.push_back(PickVertex(v.scene, 0, 1, kWidth, kHeight, 1, true));
    }
    return picks;
}

// Runs `step`(point index) once per iteration along the path's moves,
// putting the sphere back (untimed) each time the path is done; `grid`
// false makes the window searches scan.
template <typename Step>
void alongPath(benchmark::State& state, SculptView& v, bool grid, Step step)
{
    const MousePath path = v.dragAcross();
    auto fresh = [&] {
        v.restore();
        if (!grid) DropScreenIndex(v.scene);
    };
    fresh();
    size_t k = 1;
    for (auto _ : state) {
        if (k == path.points.size()) {
            state.PauseTiming();
            fresh();
            state.ResumeTiming();
            k = 1;
        }
        v.scene.LastMouseX = path.points[k].x;
        v.scene.LastMouseY = path.points[k].y;
        step(k++);
    }
    v.restore();
}

void BM_PickWithDabs(benchmark::State& state)
{
    NEED_VIEW(v);
    RadioModelClick(v.scene, kBrushAdd, 10);
    alongPath(state, v, true,
              [&](size_t) { benchmark::DoNotOptimize(PickVertex(v.scene, 0, 1, kWidth, kHeight, 0, true)); });
}

void BM_Pass(benchmark::State& state)
{
    NEED_VIEW(v);
    Scene& s = v.scene;
    RadioModelClick(s, kBrushAdd, 10);
    v.restore();
    const std::vector<int> picks = picksAlong(v, v.dragAcross());
    size_t brushed = 0;
    alongPath(state, v, state.range(1) != 0, [&](size_t k) {
        if (picks[k] >= 0) ApplyBrush(s, kKernelInflate, 1, picks[k], true, s.BrushStrength);
        brushed = std::max(brushed, s.BrushedVertices.size());
    });
    state.counters["brushed"] = double(brushed);
}

void BM_PlainWindowScan(benchmark::State& state)
{
    NEED_VIEW(v);
    bench::plainWindowScan(state, v.scene);
}

// The pass runs untimed before each normal update (manual time).
void BM_Normals(benchmark::State& state)
{
    NEED_VIEW(v);
    Scene& s = v.scene;
    RadioModelClick(s, kBrushAdd, 10);
    v.restore();
    const std::vector<int> picks = picksAlong(v, v.dragAcross());
    int triangles = 0;
    alongPath(state, v, true, [&](size_t k) {
        if (picks[k] >= 0) ApplyBrush(s, kKernelInflate, 1, picks[k], true, s.BrushStrength);
        const Clock::time_point t = Clock::now();
        triangles = UpdateBrushedNormals(s.live(0), s.BrushedVertices, *s.services);
        state.SetIterationTime(millisecondsSince(t) / 1000);
    });
    state.counters["triangles"] = triangles;
}

void BM_Refresh(benchmark::State& state)
{
    NEED_VIEW(v);
    for (auto _ : state) RefreshAllScreenPoints(v.scene);
    state.counters["vertices"] = double(v.scene.ScreenPoints[0].size());
}

// Each level is the session's first: the history is emptied untimed before it.
void BM_UndoLevel(benchmark::State& state)
{
    NEED_VIEW(v);
    Scene& s = v.scene;
    for (auto _ : state) {
        v.emptyUndoHistory();
        const Clock::time_point t = Clock::now();
        const TakeResult r = TakeUndoLevel(s, v.work.path(), 0);
        state.SetIterationTime(millisecondsSince(t) / 1000);
        if (r != TakeResult::Written) {
            state.SkipWithError("the undo level was not written");
            break;
        }
    }
    const size_t bytes = LevelGeometryContent(s.live(0)).size() + LevelAttributeContent(s.live(0)).size();
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    v.restore();
}

// The two contents of an undo level of the sphere as built.
std::vector<std::vector<uint8_t>> levelContents(SculptView& v)
{
    v.restore();
    return {LevelGeometryContent(v.scene.live(0)), LevelAttributeContent(v.scene.live(0))};
}

void BM_UndoLevelPeerWrite(benchmark::State& state)
{
    NEED_VIEW(v);
    const auto contents = levelContents(v);
    const std::string names[] = {(v.work.path() / "peer_a").string(), (v.work.path() / "peer_b").string()};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) unlink(names[i].c_str());
        const Clock::time_point t = Clock::now();
        for (int i = 0; i < 2; ++i) {
            const int fd = open(names[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            const auto& bytes = contents[size_t(i)];
            const bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
            if (fd >= 0) close(fd);
            if (!written) state.SkipWithError("peer write failed");
        }
        state.SetIterationTime(millisecondsSince(t) / 1000);
    }
    for (int i = 0; i < 2; ++i) unlink(names[i].c_str());
    state.SetBytesProcessed(int64_t(state.iterations() * (contents[0].size() + contents[1].size())));
}

void BM_UndoLevelPeerMemcpy(benchmark::State& state)
{
    NEED_VIEW(v);
    const auto contents = levelContents(v);
    std::vector<uint8_t> to(contents[0].size() + contents[1].size());
    for (auto _ : state) {
        std::memcpy(to.data(), contents[0].data(), contents[0].size());
        std::memcpy(to.data() + contents[0].size(), contents[1].data(), contents[1].size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * to.size()));
}

// Frequencies 6 (the default model) and 8.
void spheres(benchmark::internal::Benchmark* b)
{
    b->ArgName("freq")
        ->Arg(6)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Stroke)->Apply(spheres)->UseRealTime();
BENCHMARK(BM_Frame)->Apply(spheres)->UseRealTime();
BENCHMARK(BM_PickWithDabs)->Apply(spheres)->UseRealTime();
BENCHMARK(BM_Pass)
    ->ArgNames({"freq", "grid"})
    ->Args({6, 1})
    ->Args({6, 0})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainWindowScan)->Apply(spheres);
BENCHMARK(BM_Normals)->Apply(spheres)->UseManualTime();
BENCHMARK(BM_Refresh)->Apply(spheres);
BENCHMARK(BM_UndoLevel)->Apply(spheres)->UseManualTime();
BENCHMARK(BM_UndoLevelPeerWrite)->Apply(spheres)->UseManualTime();
BENCHMARK(BM_UndoLevelPeerMemcpy)->Apply(spheres);

}  // namespace

BENCHMARK_MAIN();
