// Shared set-up of the sculpting benchmarks: a headless 3D view of the main
// window's design size (1275 x 668) holding element 0 as a geosphere of
// radius 5, as the main window's creation leaves it: lit, its arrays bound
// (every frame draws it), one frame drawn and its window positions cached
// under the start-up view.  Frequency 6 is the default model "ball6.rvx"
// (66,050 vertices, 131,072 triangles), frequency 8 the larger sphere
// (1,050,626 vertices, 2,097,152 triangles).  Undo levels go to a work folder
// made, as the modeller makes its own, inside a fresh temporary folder.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "geosphere.h"
#include "gl_headers.h"
#include "headless_gl.h"
#include "mesh_arrays.h"
#include "picking.h"
#include "render.h"
#include "screen_index.h"
#include "surface.h"
#include "temp_dir.h"
#include "undo_files.h"
#include "undo_levels.h"
#include "view_setup.h"
#include "work_folder.h"

namespace tavro::bench {

inline constexpr int kWidth = 1275, kHeight = 668;  // `PanelCentro` at the design size

// What the window does for the stroke handlers: bind a rebuilt mesh, and
// write undo levels into its work folder.
struct SculptServices : GLMeshServices {
    std::filesystem::path workFolder;
    explicit SculptServices(Scene& scene) : GLMeshServices(scene) {}
    void takeUndoLevel(std::optional<int32_t> mouseDownVertex) override
    {
        TakeUndoLevel(scene_, workFolder, mouseDownVertex);
    }
};

// A mouse path over the 3D view: the press, then the moves, the release at
// the last point.
struct MousePath {
    struct Point {
        int x, y;
    };
    std::vector<Point> points;
};

struct SculptView {
    test::HeadlessGL gl{kWidth, kHeight};
    GLSurface surface{"PanelCentro"};
    Scene scene;
    test::TempDir temp;
    WorkFolder work{temp.path()};
    SculptServices services{scene};
    int frequency;
    struct {
        Tvertices v, vn, vertex;
        TSelect select;
    } rest;                                      // what a stroke changes of the live mesh, as built
    int centreX = 0, centreY = 0, radiusPx = 0;  // the sphere on screen

    explicit SculptView(int freq) : frequency(freq)
    {
        if (!gl.ok() || !work.ok()) return;
        services.workFolder = work.path();
        scene.services = &services;
        gl.makeCurrent();
        setCurrentSurface(surface);
        applyStartupValues(scene, kWidth, kHeight, 672, 273);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        InitLighting(scene);
        RegisterSelectBuffer(scene);
        if (!RebuildMainGeosphere(scene, frequency).ok()) return;
        RenderScene(scene, kWidth, kHeight);
        glFinish();
        RefreshScreenPoints(scene, 0);
        SetFixedViewStates();
        const TGeosphera& built = scene.live(0);
        rest = {built.v, built.vn, built.vertex, built.select};
        findSphereOnScreen();
    }
    bool ok() const { return gl.ok() && work.ok() && scene.live(0).vertices_num > 0 && radiusPx > 0; }

    // Puts element 0 back as built and the undo history as at start-up
    // (no level, no level file), with the window positions refreshed: every
    // stroke then starts from the same state.  Needs the frame's matrices
    // loaded (any frame or pick leaves them).
    void restore()
    {
        emptyUndoHistory();
        TGeosphera& m = scene.live(0);
        // Same sizes: the copies reuse the storage the drawing arrays point at.
        m.v = rest.v;
        m.vn = rest.vn;
        m.vertex = rest.vertex;
        m.select = rest.select;
        scene.PickedVertex = -1;
        scene.LastPickHit = -1;
        scene.BrushedVertices.clear();
        scene.TrianglesDrawn = 0;
        scene.MouseState = 0;
        scene.BrushDirection = 1;
        RefreshScreenPoints(scene, 0);
    }

    // No undo level and no level file, as at start-up.
    void emptyUndoHistory()
    {
        scene.Geospheres[0].resize(3);
        scene.LevelCount = kFirstUndoLevel;
        scene.PendingUndoVertex = -1;
        deleteUndoLevelFiles(work.path());
    }

    // A drag across the front of the sphere: pressed left of its centre,
    // then `moves` moves of about five pixels each along a wave that covers
    // three quarters of its width (about 400 pixels at the default zoom).
    // The press lands on the nearest pixel where a pick finds a vertex, as a
    // stroke must for its undo level.
    MousePath dragAcross(int moves = 80)
    {
        MousePath path;
        for (int k = 0; k <= moves; ++k) {
            const double t = double(k) / moves;
            const double x = centreX + radiusPx * (-0.75 + 1.5 * t);
            const double y = centreY + radiusPx * 0.25 * std::sin(2 * std::numbers::pi * t);
            path.points.push_back({int(std::lround(x)), int(std::lround(y))});
        }
        path.points.front() = nearestPickable(path.points.front());
        return path;
    }

    // Vertices whose position differs from the sphere as built, and the
    // largest change of distance from the centre: how much a stroke sculpted.
    void sculptedBy(int& changed, double& largestRise) const
    {
        auto length = [](const TGLCoord& p) {
            return std::sqrt(double(p[0]) * p[0] + p[1] * p[1] + p[2] * p[2]);
        };
        const TGeosphera& m = scene.Geospheres[0][1];
        changed = 0;
        largestRise = 0;
        for (size_t i = 0; i < m.v.size() && i < rest.v.size(); ++i) {
            if (m.v[i] == rest.v[i]) continue;
            ++changed;
            largestRise = std::max(largestRise, length(m.v[i]) - length(rest.v[i]));
        }
    }

private:
    MousePath::Point nearestPickable(MousePath::Point p)
    {
        const int32_t keptHit = scene.LastPickHit;
        for (int r = 0; r < 8; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                    scene.LastMouseX = p.x + dx;
                    scene.LastMouseY = p.y + dy;
                    scene.LastPickHit = -1;
                    if (PickVertex(scene, 0, 1, kWidth, kHeight, 1, true) >= 0) {
                        scene.LastPickHit = keptHit;
                        return {p.x + dx, p.y + dy};
                    }
                }
        scene.LastPickHit = keptHit;
        return p;
    }

    void findSphereOnScreen()
    {
        const TGLCoord c = Project(scene, 0, 0, 0);
        centreX = int(std::lround(c[0]));
        centreY = int(std::lround(c[1]));
        int64_t far = 0;
        for (const ScreenPoint p : scene.ScreenPoints[0]) {
            const int64_t dx = int64_t(p.X) - centreX, dy = int64_t(p.Y) - centreY;
            far = std::max(far, dx * dx + dy * dy);
        }
        radiusPx = int(std::sqrt(double(far)));
    }
};

// One view per frequency, made at first use and kept for the run.
inline SculptView& sculptView(int frequency = 8)
{
    static std::map<int, std::unique_ptr<SculptView>> views;
    auto& v = views[frequency];
    if (!v) v = std::make_unique<SculptView>(frequency);
    v->gl.makeCurrent();
    setCurrentSurface(v->surface);
    return *v;
}

// The limit the pass and the pick are measured against: one plain pass
// over every cached window position testing the brush square (30 pixels
// at start-up) at the view's centre.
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
