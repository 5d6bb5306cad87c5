// The LZ block codec against LZ4 on the undo level contents of a
// frequency-8 geosphere from the real generator (1,050,626 vertices,
// 6,291,456 corners: about 60 MB of level content), and the time to take one
// undo level of that mesh.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "geosphere.h"
#include "lz_codec.h"
#include "undo_levels.h"

namespace {

using namespace tavro;
using Bytes = std::vector<uint8_t>;

TGeosphera sphereOfFrequency8()
{
    Scene scene;
    scene.Geospheres.assign(1, std::vector<TGeosphera>(3));
    // A failed build aborts the process, so no benchmark ever runs on an empty mesh.
    if (!CreateGeosphere(scene, 8, kMainGeosphereRadius).ok()) std::abort();
    return std::move(scene.live(0));
}

const TGeosphera& sphere()
{
    // Built on the first call and shared by every benchmark in the process, so the frequency-8
    // build is paid once.
    static const TGeosphera m = sphereOfFrequency8();
    return m;
}

const Bytes& content(int which)
{
    // Both contents are made on the first call, whichever is asked for; 0 selects the geometry,
    // any other value the attributes.
    static const Bytes geometry = LevelGeometryContent(sphere());
    static const Bytes attributes = LevelAttributeContent(sphere());
    return which == 0 ? geometry : attributes;
}

const char* contentName(int which)
{
    return which == 0 ? "geometry" : "attributes";
}

void BM_LzCompress(benchmark::State& state)
{
    const Bytes& in = content(int(state.range(0)));
    // Sized by LzCompressBound so any input of this size fits, whatever its ratio.
    Bytes out(LzCompressBound(in.size()));
    size_t packed = 0;
    for (auto _ : state) {
        packed = LzCompress(in.data(), in.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
    // Ratio of the last pass: 60 MB packed into 20 MB gives about 0.33.
    state.counters["ratio"] = double(packed) / double(in.size());
    state.SetLabel(contentName(int(state.range(0))));
}

void BM_Lz4Compress(benchmark::State& state)
{
    const Bytes& in = content(int(state.range(0)));
    // The LZ4 API takes int sizes; the content here is about 60 MB, well within int.
    Bytes out(size_t(LZ4_compressBound(int(in.size()))));
    int packed = 0;
    for (auto _ : state) {
        packed = LZ4_compress_default(reinterpret_cast<const char*>(in.data()),
                                      reinterpret_cast<char*>(out.data()), int(in.size()), int(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
    state.counters["ratio"] = double(packed) / double(in.size());
    state.SetLabel(contentName(int(state.range(0))));
}

void BM_LzDecompress(benchmark::State& state)
{
    const Bytes& in = content(int(state.range(0)));
    Bytes block;
    // Packed once outside the loop, so only decoding is timed.
    LzCompress(in, block);
    Bytes out(in.size());
    for (auto _ : state) {
        if (LzDecompress(block, std::span<uint8_t>(out)) != LzError::None)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Checked after the loop against the output of the last decode.
    if (out != in) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
    state.SetLabel(contentName(int(state.range(0))));
}

void BM_Lz4Decompress(benchmark::State& state)
{
    const Bytes& in = content(int(state.range(0)));
    Bytes block(size_t(LZ4_compressBound(int(in.size()))));
    // The block is cut to the packed length, since LZ4_decompress_safe is given exactly the
    // compressed size and reports the decoded byte count.
    block.resize(size_t(LZ4_compress_default(reinterpret_cast<const char*>(in.data()),
                                             reinterpret_cast<char*>(block.data()), int(in.size()),
                                             int(block.size()))));
    Bytes out(in.size());
    for (auto _ : state) {
        const int n =
            LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                reinterpret_cast<char*>(out.data()), int(block.size()), int(out.size()));
        if (n != int(in.size())) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
    state.SetLabel(contentName(int(state.range(0))));
}

// One undo level of the sphere into a scratch folder: range(0) 0 unpacked,
// 1 packed (both over the level's existing files, as after an undo), 2
// unpacked with the ring full (every level drops the oldest), 3 unpacked
// into new files.
void BM_TakeUndoLevel(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-undo-bench-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, hence the writable buffer of the string.
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    Scene scene;
    scene.Geospheres.assign(1, std::vector<TGeosphera>(3));
    scene.live(0) = sphere();
    const int64_t kind = state.range(0);
    // Within this function, MaxLevels is the only thing that tells kind 1 from kind 0; kind 2 gets
    // 6, which the warm-up below then fills.
    scene.MaxLevels = kind == 1 ? 103 : kind == 2 ? 6 : 18;
    // Warm-up: kind 2 takes levels until the limit is reached; the others take levels until the
    // level file that the loop rewrites exists.
    while (scene.LevelCount < (kind == 2 ? scene.MaxLevels : kFirstUndoLevel + 1))
        TakeUndoLevel(scene, folder);
    for (auto _ : state) {
        if (kind != 2) {
            // Resetting the count makes every take rewrite the same level; kind 2 skips this, so
            // each take happens with the limit reached.
            scene.LevelCount = kFirstUndoLevel;
            if (kind == 3) {
                state.PauseTiming();
                // Kind 3 deletes that level's two files with timing paused, so the timed take
                // writes them anew.
                std::filesystem::remove(folder / LevelGeometryName(0, kFirstUndoLevel));
                std::filesystem::remove(folder / LevelAttributeName(0, kFirstUndoLevel));
                state.ResumeTiming();
            }
        }
        if (TakeUndoLevel(scene, folder) != TakeResult::Written) state.SkipWithError("level not written");
    }
    const char* labels[] = {"unpacked", "packed", "unpacked, ring of 3", "unpacked, new files"};
    // Indexed by kind, 0 to 3, in the order of the function comment.
    state.SetLabel(labels[kind]);
    std::filesystem::remove_all(folder);
}

void contents(benchmark::internal::Benchmark* b)
{
    // Args 0 and 1 pick the content for the codec benchmarks; BM_TakeUndoLevel uses them as kinds
    // and adds 2 and 3 itself.
    b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    // The fastest run shows the code's own speed on a busy machine.
    b->ComputeStatistics("min",
                         [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(BM_LzCompress)->Apply(contents);
BENCHMARK(BM_Lz4Compress)->Apply(contents);
BENCHMARK(BM_LzDecompress)->Apply(contents);
BENCHMARK(BM_Lz4Decompress)->Apply(contents);
// Real time, so the time spent waiting on file writes is counted as well.
BENCHMARK(BM_TakeUndoLevel)->Apply(contents)->Arg(2)->Arg(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
