// Texture painting figures.
//
// 1. One paint-mode mouse move over the default model (the frequency-6
//    geosphere of "ball6.rvx", 131,072 triangles; freq 6) and over the
//    frequency-8 sphere (2,097,152 triangles; freq 8), through the 3D
//    view's own move handler: pick, stamp of "round.tga" read from
//    build/bin, read-back of the 672 x 273 editor surface (550,368 bytes),
//    upload to the element's texture, and the 3D view's frame (1275 x 668,
//    texture view on, which uploads the buffer once more and rasterises the
//    textured sphere), finished with glFinish.  That is everything a paint
//    move makes the user wait for but the toolkit's event dispatch and the
//    composition of the frame on screen.  The editor and the view are two
//    headless contexts, switched as the window switches them.  Each step is
//    also measured alone (the pick and the frame on both spheres); the
//    frame alone is the floor of a move.  Peer of the read-back: memcpy of
//    the same bytes.
// 2. "Save Image" of the 672 x 273 buffer: BMP encoding and a write beside
//    the target renamed over it, in a temporary folder.  Peer: Qt's BMP
//    writer (QImage::save) of the same picture to the same folder.
//
// GL runs on Mesa (llvmpipe when there is no GPU); the machine is shared,
// so figures are noisy: run a few times and compare medians.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "../../tests/modeller/gl/frame_view.h"
#include "bmp_writer.h"
#include "geosphere.h"
#include "gl_headers.h"
#include "headless_gl.h"
#include "mesh_arrays.h"
#include "picking.h"
#include "render.h"
#include "stroke.h"
#include "surface.h"
#include "texture_layout.h"
#include "texture_paint.h"
#include "textures.h"
#include "view_setup.h"

namespace {

using namespace tavro;
namespace fs = std::filesystem;

constexpr int kViewW = 1275, kViewH = 668;  // PanelCentro at the design size
constexpr int kTexW = 672, kTexH = 273;     // PanelCentroTex

fs::path programFolder()
{
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
}

struct PaintRig;

// The window's part of a paint step, as the main window does it.
struct RigServices : SceneServices {
    PaintRig* rig = nullptr;
    bool paintToolsVisible() override { return true; }
    void makeViewCurrent() override;
    void textureSurfaceSize(int& w, int& h) override
    {
        w = kTexW;
        h = kTexH;
    }
    void paintStrokeAt(int x, int y, bool, bool leftButton) override;
};

struct PaintRig {
    test::HeadlessGL view{kViewW, kViewH};
    test::HeadlessGL editor{kTexW, kTexH};
    GLSurface viewSurface{"PanelCentro"};
    GLSurface editorSurface{"PanelCentroTex"};
    RigServices services;
    Scene scene;
    fs::path folder = programFolder();
    int vertex = -1;
    int x = 0, y = 0;  // the vertex's window position

    explicit PaintRig(int frequency)
    {
        if (!ok()) return;
        services.rig = this;
        scene.services = &services;
        useView();
        applyStartupValues(scene, kViewW, kViewH, kTexW, kTexH);
        InitLighting(scene);
        RegisterSelectBuffer(scene);
        RebuildMainGeosphere(scene, frequency);
        LoadStartupTextures(scene, folder);
        BindMeshArrays(scene, scene.live(0));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        SetFixedViewStates();
        scene.TextureView = true;
        scene.PaintMode = true;
        scene.MouseState = 1;
        RenderScene(scene, kViewW, kViewH);
        RefreshScreenPoints(scene, 0);
        // The editor as "Texture Edit" leaves it: the buffer drawn, red paint.
        useEditor();
        DrawTextureEditor(scene, kTexW, kTexH, {255, 0, 0, 255}, scene.TextureFileName);
        // A front vertex near the view's centre.
        int best = 1 << 30;
        const TGeosphera& m = scene.live(0);
        for (int i = 0; i < m.vertices_num; ++i) {
            const ScreenPoint p = scene.ScreenPoints[0][size_t(i)];
            const int d = std::abs(int(p.X) - kViewW / 2) + std::abs(int(p.Y) - kViewH / 2);
            if (m.v[size_t(i)][0] > 0 && d < best) {
                best = d;
                vertex = i;
                x = int(p.X);
                y = int(p.Y);
            }
        }
        useView();
    }
    bool ok() const { return view.ok() && editor.ok(); }
    void useView()
    {
        view.makeCurrent();
        setCurrentSurface(viewSurface);
    }
    void useEditor()
    {
        editor.makeCurrent();
        setCurrentSurface(editorSurface);
    }
    StrokeInput move() const
    {
        StrokeInput in;
        in.leftHeld = true;
        in.x = x;
        in.y = y;
        in.viewWidth = kViewW;
        in.viewHeight = kViewH;
        return in;
    }
    // The editor's stamp at the picked vertex's texel (its mouse-move handler).
    void stamp()
    {
        useEditor();
        const SurfacePoint p = EditorPositionOf(scene.live(0).map[size_t(vertex)], kTexW, kTexH);
        StampBrush(scene, folder, p.x, p.y, kTexH, 10);
    }
};

void RigServices::makeViewCurrent()
{
    rig->useView();
}

void RigServices::paintStrokeAt(int x, int y, bool, bool leftButton)
{
    rig->useEditor();
    if (leftButton) StampBrush(rig->scene, rig->folder, x, y, kTexH, 10);
    ReadTexturePixels(rig->scene, rig->scene.SelIndex, kTexW, kTexH);
    UploadTexturePixels(rig->scene, kTexW, kTexH, rig->scene.SelIndex);
}

// One rig per sphere frequency, made at first use and kept for the run.
PaintRig& rig(int frequency)
{
    static std::map<int, std::unique_ptr<PaintRig>> rigs;
    auto& r = rigs[frequency];
    if (!r) r = std::make_unique<PaintRig>(frequency);
    return *r;
}

// The rig of the default model, or of the sphere of the given frequency.
#define NEED_RIG_OF(r, frequency) \
    PaintRig& r = rig(frequency); \
    if (!r.ok() || r.vertex < 0) return state.SkipWithError("no headless GL context or no vertex")
#define NEED_RIG(r) NEED_RIG_OF(r, 6)

// The whole move handler: pick, stamp, read-back, upload, frame.
void BM_PaintMoveWhole(benchmark::State& state)
{
    NEED_RIG_OF(r, int(state.range(0)));
    int picked = -1;
    for (auto _ : state) {
        r.useView();
        PanelCentroMouseMove(r.scene, r.move());
        glFinish();
        picked = r.scene.PickedVertex;
    }
    state.counters["picked"] = picked >= 0;  // a vertex under the cursor: the move painted
}

// Everything of the move but the 3D view's frame.
void BM_PaintMoveWithoutFrame(benchmark::State& state)
{
    NEED_RIG_OF(r, int(state.range(0)));
    r.scene.LastMouseX = r.x;
    r.scene.LastMouseY = r.y;
    for (auto _ : state) {
        r.useView();
        r.scene.PickedVertex = PickVertex(r.scene, 0, 1, kViewW, kViewH, 0, true);
        const SurfacePoint p = EditorPositionOf(r.scene.live(0).map[size_t(r.vertex)], kTexW, kTexH);
        r.services.paintStrokeAt(p.x, p.y, false, true);
        glFinish();
    }
}

// The steps alone.
void BM_Pick(benchmark::State& state)
{
    NEED_RIG_OF(r, int(state.range(0)));
    r.useView();
    r.scene.LastMouseX = r.x;
    r.scene.LastMouseY = r.y;
    for (auto _ : state) benchmark::DoNotOptimize(PickVertex(r.scene, 0, 1, kViewW, kViewH, 0, true));
}

void BM_StampFromFile(benchmark::State& state)
{
    NEED_RIG(r);
    for (auto _ : state) {
        r.stamp();
        glFinish();
    }
}

void BM_ReadBack(benchmark::State& state)
{
    NEED_RIG(r);
    r.useEditor();
    for (auto _ : state) ReadTexturePixels(r.scene, 0, kTexW, kTexH);
    state.SetBytesProcessed(int64_t(state.iterations()) * kTexW * kTexH * 3);
}

// Peer of the read-back: the same bytes copied from memory to memory.
void BM_ReadBackPeerMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(size_t(kTexW) * kTexH * 3, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

void BM_Upload(benchmark::State& state)
{
    NEED_RIG(r);
    for (auto _ : state) {
        UploadTexturePixels(r.scene, kTexW, kTexH, 0);
        glFinish();
    }
}

// The 3D view's frame: the buffer uploaded again and the sphere rasterised.
void BM_ViewFrame(benchmark::State& state)
{
    NEED_RIG_OF(r, int(state.range(0)));
    r.useView();
    for (auto _ : state) {
        RenderScene(r.scene, kViewW, kViewH);
        glFinish();
    }
    state.counters["triangles"] = double(r.scene.live(0).faces_num / 3);
}

struct SaveFolder {
    fs::path dir = fs::temp_directory_path() / ("tavro_paint_bench_" + std::to_string(getpid()));
    SaveFolder() { fs::create_directories(dir); }
    ~SaveFolder() { fs::remove_all(dir); }
};

std::vector<uint8_t> surfacePixels()
{
    std::vector<uint8_t> rgb(size_t(kTexW) * kTexH * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 13 % 251);
    return rgb;
}

// "Save Image": encode and write beside the target, then rename.
void BM_SaveImage(benchmark::State& state)
{
    SaveFolder folder;
    const std::vector<uint8_t> rgb = surfacePixels();
    const std::string file = (folder.dir / "tex.bmp").string();
    std::string error;
    for (auto _ : state)
        if (!SaveSurfaceBmp(file, kTexW, kTexH, rgb, error)) return state.SkipWithError(error.c_str());
}

// Peer: Qt's BMP writer of the same picture (made upright from the same
// bottom-up buffer, as "Save Image" must) to the same folder.
void BM_SaveImagePeerQt(benchmark::State& state)
{
    SaveFolder folder;
    const std::vector<uint8_t> rgb = surfacePixels();
    const QString file = QString::fromStdString((folder.dir / "qt.bmp").string());
    for (auto _ : state) {
        const QImage bottomUp(rgb.data(), kTexW, kTexH, kTexW * 3, QImage::Format_RGB888);
        if (!bottomUp.mirrored(false, true).save(file, "BMP"))
            return state.SkipWithError("QImage::save failed");
    }
}

#define PAINT_BENCH(f) \
    BENCHMARK(f)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()
// On the default model (freq 6) and on the frequency-8 sphere.
#define PAINT_BENCH_SPHERES(f) PAINT_BENCH(f)->ArgName("freq")->Arg(6)->Arg(8)
PAINT_BENCH_SPHERES(BM_PaintMoveWhole);
PAINT_BENCH_SPHERES(BM_PaintMoveWithoutFrame);
PAINT_BENCH_SPHERES(BM_Pick);
PAINT_BENCH(BM_StampFromFile);
PAINT_BENCH(BM_ReadBack);
PAINT_BENCH(BM_ReadBackPeerMemcpy);
PAINT_BENCH(BM_Upload);
PAINT_BENCH_SPHERES(BM_ViewFrame);
PAINT_BENCH(BM_SaveImage);
PAINT_BENCH(BM_SaveImagePeerQt);

}  // namespace

BENCHMARK_MAIN();
