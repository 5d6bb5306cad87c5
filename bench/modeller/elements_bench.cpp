// Scene elements and the height map.
//
// Add: "Add" of a frequency-6 element beside a frequency-6 main element,
// everything the command does (geosphere build, stores, blank picture
// written and read back into a texture of a headless GL context, working
// set trim); the peer is the geosphere build alone, so the difference is
// what Add costs on top of it.  Most of that difference is the trim: it
// hands the freed pages back, and the next build faults them in again.
//
// Displace: one forward step of the height-map slider on the 1,050,626-
// vertex geosphere (frequency 8): the picture read from its file, the grid,
// spherical coordinates, the displacement and the normals; the peer is
// ComputeVertexNormals on the same mesh, which the step runs as well.  Not
// counted: the redraws and the undo level the step's mouse-up writes
// (measured on its own as UndoLevelOfTheDisplacedMesh).
#include <benchmark/benchmark.h>

#include "bmp_codec.h"
#include "elements.h"
#include "geosphere.h"
#include "headless_gl.h"
#include "height_map.h"
#include "mesh_utils.h"
#include "process_info.h"
#include "surface.h"
#include "temp_dir.h"
#include "textures.h"
#include "undo_levels.h"

namespace tavro::bench {
namespace {

// The texture services of the window, on the headless context.
struct TextureServices : SceneServices {
    std::filesystem::path folder;
    void createBlankTexture(Scene&, int element) override { CreateBlankTexture(folder, element); }
    std::string blankTexturePath(const std::filesystem::path&, int element) override
    {
        return (folder / ("circ" + std::to_string(element) + ".bmp")).string();
    }
    void loadTexture(Scene& scene, const std::string& path, uint32_t& texture) override
    {
        LoadTexture(scene, path, texture);
    }
    void bindTexture(Scene&, uint32_t texture) override { currentSurface().bindTexture(texture); }
};

struct AddFixture {
    test::HeadlessGL gl{64, 64};
    GLSurface surface{"PanelCentro"};
    test::TempDir dir;
    TextureServices services;
    Scene scene;

    AddFixture()
    {
        services.folder = dir.path();
        scene.services = &services;
        if (!gl.ok()) return;
        gl.makeCurrent();
        setCurrentSurface(surface);
        applyStartupValues(scene, 1024, 640, 672, 273);
        RebuildMainGeosphere(scene, 6);
    }
};

AddElementParams frequency6()
{
    AddElementParams p;
    p.name = "Sphere1";
    p.frequency = 6;
    p.radius = 1.0f;
    p.texWidth = 672;
    p.texHeight = 273;
    return p;
}

void AddFrequency6Element(benchmark::State& state)
{
    AddFixture f;
    if (!f.gl.ok()) return state.SkipWithError("no headless GL context");
    for (auto _ : state) {
        const MeshResult r = AddElement(f.scene, frequency6());
        TrimWorkingSet();
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        DeleteElement(f.scene, f.dir.path());
        state.ResumeTiming();
    }
}
BENCHMARK(AddFrequency6Element)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the frequency-6 geosphere build alone, into a fresh mesh.
void BuildFrequency6Geosphere(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        TGeosphera mesh;
        benchmark::DoNotOptimize(BuildGeosphere(scene, mesh, {0, 0, 0}, 6, 1.0f));
        benchmark::DoNotOptimize(mesh.v.data());
    }
}
BENCHMARK(BuildFrequency6Geosphere)->Unit(benchmark::kMillisecond)->UseRealTime();

struct DisplaceFixture {
    test::TempDir dir;
    std::string picture;
    Scene scene;
    TGeosphera rest;

    DisplaceFixture()
    {
        // A picture with every brightness: blue rises across, green down.
        Picture p;
        p.width = 512;
        p.height = 256;
        p.channels = 3;
        p.pixels.resize(p.rowStride() * p.height);
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                uint8_t* px = p.pixels.data() + y * p.rowStride() + x * 3;
                px[0] = uint8_t(x ^ y);
                px[1] = uint8_t(y);
                px[2] = uint8_t(x / 2);
            }
        picture = dir.write("height.bmp", encodeBmp24(p)).string();
        applyStartupValues(scene, 1024, 640, 672, 273);
        CreateGeosphere(scene, 8, kMainGeosphereRadius);
        rest = scene.live(0);
    }
};

void DisplaceStep(benchmark::State& state)
{
    DisplaceFixture f;
    for (auto _ : state) {
        const DisplaceResult r = Displace(f.scene, f.picture, 672, 273, 5e-6f);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        f.scene.live(0).v = f.rest.v;
        f.scene.live(0).vn = f.rest.vn;
        state.ResumeTiming();
    }
    state.counters["vertices"] = double(f.scene.live(0).vertices_num);
}
BENCHMARK(DisplaceStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the normals of the same mesh.
void ComputeVertexNormalsPeer(benchmark::State& state)
{
    DisplaceFixture f;
    for (auto _ : state) benchmark::DoNotOptimize(ComputeVertexNormals(f.scene.live(0)));
}
BENCHMARK(ComputeVertexNormalsPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the step's mouse-up adds: the displaced mesh written as an undo level.
void UndoLevelOfTheDisplacedMesh(benchmark::State& state)
{
    DisplaceFixture f;
    Displace(f.scene, f.picture, 672, 273, 5e-6f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TakeUndoLevel(f.scene, f.dir.path()));
        state.PauseTiming();
        f.scene.LevelCount = 3;
        f.scene.Geospheres[0].resize(3);
        state.ResumeTiming();
    }
}
BENCHMARK(UndoLevelOfTheDisplacedMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavro::bench

BENCHMARK_MAIN();
