// Model file and OBJ figures on a frequency-8 geosphere (1,050,626 vertices,
// 2,097,152 triangles) exported by the program itself:
//  - OBJ import: LoadObject (one pass, then adjacency, normals and the rest
//    copy) against assimp, tinyobjloader and a plain single-pass
//    std::from_chars reader of positions, texture coordinates and faces
//    (the practical limit);
//  - Save As: WriteSceneFile throughput against fprintf-style formatting;
//  - Open of the saved model: time and peak resident memory.
// Run with --benchmark_repetitions=5 for medians (the defaults below do).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geosphere.h"
#include "large_buffers.h"
#include "model_file.h"
#include "model_loader.h"
#include "scene.h"

#ifdef TAVRO_OBJ_PEERS
#include <assimp/scene.h>
#include <tiny_obj_loader.h>
#include <assimp/Importer.hpp>
#endif

namespace {

using namespace tavro;
namespace fs = std::filesystem;

constexpr int kFrequency = 8;

// Silent services with a tiny texture surface.
struct BenchServices : SceneServices {
    void textureSurfaceSize(int& w, int& h) override { w = h = 8; }
};
BenchServices services;

struct Fixture {
    fs::path folder;
    fs::path obj, rvx;
    Scene scene;
    uintmax_t objBytes = 0, rvxBytes = 0;

    Fixture()
    {
        folder = fs::temp_directory_path() / ("tavro_model_bench." + std::to_string(::getpid()));
        fs::create_directories(folder);
        scene.services = &services;
        applyStartupValues(scene, 800, 600, 8, 8);
        if (!RebuildMainGeosphere(scene, kFrequency).ok()) std::abort();
        obj = folder / "sphere8.obj";
        rvx = folder / "sphere8.rvx";
        WriteSceneFile(scene, obj.string(), kWriteObj);
        WriteSceneFile(scene, rvx.string(), kWriteModelFile);
        objBytes = fs::file_size(obj);
        rvxBytes = fs::file_size(rvx);
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Resident and peak resident memory in MiB from /proc/self/status.
double statusMiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024.0;
    }
    return 0;
}

void BM_ImportObj_Tavro(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        Scene s;
        s.services = &services;
        applyStartupValues(s, 800, 600, 8, 8);
        const int read = LoadObject(s, fx.obj, kLoadObj, fx.folder);
        if (read != 1 || s.live(0).vertices_num != 1050627) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(s.live(0).v.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.objBytes));
}

// How the limit reader grows its arrays: plain push_back (4 KiB pages), or
// room doubled in huge-page blocks as our reader grows its own, so that both
// pay the same for fresh memory.
template <typename T>
void appendPlain(std::vector<T>& array, T value)
{
    array.push_back(value);
}
template <typename T>
void appendLarge(std::vector<T>& array, T value)
{
    if (array.size() == array.capacity()) reserveLarge(array, std::max<size_t>(4096, 2 * array.capacity()));
    array.push_back(value);
}

// One pass with std::from_chars: positions, texture coordinates and the
// vertex numbers of the faces, into plain arrays.  No checks beyond the
// number syntax, normal lines skipped: the least a reader of this file has
// to do.  Argument 0: plain vectors (the figure the target was set
// against); argument 1: huge-page growth, like for like with ours.
void BM_ImportObj_SinglePassLimit(benchmark::State& state)
{
    Fixture& fx = fixture();
    const bool large = state.range(0) != 0;
    const auto append = [large](auto& array, auto value) {
        if (large)
            appendLarge(array, value);
        else
            appendPlain(array, value);
    };
    for (auto _ : state) {
        std::vector<float> v, vt;
        std::vector<uint32_t> f;
        const int fd = ::open(fx.obj.c_str(), O_RDONLY);
        std::vector<char> buf(size_t(1) << 20);
        size_t have = 0;
        bool eof = false;
        while (!eof || have > 0) {
            if (!eof) {
                const ssize_t n = ::read(fd, buf.data() + have, buf.size() - have);
                if (n <= 0)
                    eof = true;
                else
                    have += size_t(n);
            }
            const char* p = buf.data();
            const char* end = p + have;
            for (;;) {
                const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
                if (nl == nullptr) {
                    if (!eof) break;
                    nl = end;
                }
                if (nl - p >= 2 && p[0] == 'v' && (p[1] == ' ' || p[1] == 't')) {
                    auto& out = p[1] == ' ' ? v : vt;
                    const char* q = p + (p[1] == ' ' ? 2 : 3);
                    while (q < nl && *q != '\r') {
                        float x;
                        q = std::from_chars(q, nl, x).ptr;
                        append(out, x);
                        if (q < nl && *q == ' ')
                            ++q;
                        else
                            break;
                    }
                } else if (nl - p >= 2 && p[0] == 'f' && p[1] == ' ') {
                    const char* q = p + 2;
                    while (q < nl && *q != '\r') {
                        uint32_t n = 0;
                        q = std::from_chars(q, nl, n).ptr;
                        append(f, n - 1);
                        while (q < nl && *q != ' ' && *q != '\r') ++q;
                        if (q < nl && *q == ' ') ++q;
                    }
                }
                p = nl + 1;
                if (nl == end) break;
            }
            const size_t used = size_t(std::min(p, end) - buf.data());
            std::memmove(buf.data(), buf.data() + used, have - used);
            have -= used;
            if (eof && have == 0) break;
        }
        ::close(fd);
        if (v.size() != 3 * 1050626u || f.size() != 3 * 2097152u)
            state.SkipWithError("limit reader miscounted");
        benchmark::DoNotOptimize(f.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.objBytes));
}

#ifdef TAVRO_OBJ_PEERS
void BM_ImportObj_Assimp(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* s = importer.ReadFile(fx.obj.string(), 0);
        if (s == nullptr || s->mNumMeshes == 0) state.SkipWithError("assimp failed");
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.objBytes));
}

void BM_ImportObj_TinyObjLoader(benchmark::State& state)
{
    Fixture& fx = fixture();
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, fx.obj.c_str(), nullptr, false))
            state.SkipWithError("tinyobjloader failed");
        benchmark::DoNotOptimize(attrib.vertices.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.objBytes));
}
#endif

void BM_SaveAs_Tavro(benchmark::State& state)
{
    Fixture& fx = fixture();
    const std::string target = (fx.folder / "saved.rvx").string();
    for (auto _ : state) WriteSceneFile(fx.scene, target, kWriteModelFile);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.rvxBytes));
}

// The same lines through fprintf ("%.10f", "%d"), for reference.
void BM_SaveAs_Fprintf(benchmark::State& state)
{
    Fixture& fx = fixture();
    const std::string target = (fx.folder / "printf.rvx").string();
    const TGeosphera& m = fx.scene.live(0);
    for (auto _ : state) {
        FILE* out = std::fopen(target.c_str(), "wb");
        std::fprintf(out, "# Tavro 3D model\r\n# \r\n\r\ng %s \r\n# %d vertices\r\n\r\n", m.nome.c_str(),
                     m.vertices_num);
        for (int i = 0; i < m.vertices_num; ++i)
            std::fprintf(out, "v %.10f %.10f %.10f\r\n", m.v[i][0], m.v[i][1], m.v[i][2]);
        std::fprintf(out, "\r\n");
        for (int i = 0; i < m.vertices_num; ++i)
            std::fprintf(out, "vt %.10f %.10f\r\n", m.map[i][0], m.map[i][1]);
        std::fprintf(out, "\r\n# %d faces\r\n\r\n", m.faces_num / 3);
        for (int t = 0; t < m.faces_num / 3; ++t)
            std::fprintf(out, "f %d %d %d\r\n", m.f[3 * t] + 1, m.f[3 * t + 1] + 1, m.f[3 * t + 2] + 1);
        std::fprintf(out, "\r\n# %d adjacent\r\n\r\n", m.vertices_num);
        for (int i = 0; i < m.vertices_num; ++i) {
            std::fprintf(out, "a %d", int32_t(m.adj[i][0]));
            for (size_t k = 1; k < m.adj[i].size(); ++k) std::fprintf(out, " %d", int32_t(m.adj[i][k]));
            std::fprintf(out, "\r\n");
        }
        std::fclose(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.rvxBytes));
}

void BM_OpenModel(benchmark::State& state)
{
    Fixture& fx = fixture();
    double peakDelta = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);  // memory freed by earlier runs goes back, so the peak is this run's own
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";  // restart the peak (VmHWM) from the current size
        }
        const double before = statusMiB("VmRSS:");
        state.ResumeTiming();
        {
            Scene s;
            s.services = &services;
            applyStartupValues(s, 800, 600, 8, 8);
            if (LoadObject(s, fx.rvx, kLoadModelFile, fx.folder) != 1) state.SkipWithError("open failed");
            benchmark::DoNotOptimize(s.live(0).v.data());
            state.PauseTiming();
            peakDelta = statusMiB("VmHWM:") - before;
            state.ResumeTiming();
        }
    }
    state.counters["peak_MiB"] = peakDelta;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fx.rvxBytes));
}

#define MODEL_BENCH(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()

MODEL_BENCH(BM_ImportObj_Tavro);
MODEL_BENCH(BM_ImportObj_SinglePassLimit)->ArgName("hugePages")->Arg(0)->Arg(1);
#ifdef TAVRO_OBJ_PEERS
MODEL_BENCH(BM_ImportObj_Assimp);
MODEL_BENCH(BM_ImportObj_TinyObjLoader);
#endif
MODEL_BENCH(BM_SaveAs_Tavro);
MODEL_BENCH(BM_SaveAs_Fprintf);
MODEL_BENCH(BM_OpenModel);

}  // namespace

BENCHMARK_MAIN();
