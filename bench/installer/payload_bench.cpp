// The payload container's in-memory operations at setup scale: packing 200
// files of 1 MB behind the program in ExeImage (AppendFileBlock) and writing
// the image out, extracting them again (what the setup does), and reading the
// last block of a 1 GB image.  Compile itself streams the files into the
// setup without holding them (compile_bench, and fardel_compile in
// compare_makeself.sh, which times it as a whole process).
//
// FARDEL_BENCH_FILES names a folder of input files; without it the benchmark
// makes its own in a temporary folder.  Removing the previous setup or
// extraction is not timed, and every run starts after a sync.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "exe_mod.h"
#include "payload.h"

namespace {

namespace fs = std::filesystem;
using fardel::bench::fillRandom;
using fardel::bench::kMiB;

// A scratch folder for the run: inputs (unless given), the setup, the extraction.
struct Workspace {
    fs::path root;
    std::vector<fs::path> inputs;
    std::string program;

    Workspace()
    {
        std::string pattern = (fs::temp_directory_path() / "fardel-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fardel::LoadFileToString(FARDEL_BIN, program);
        // The setup is written beside a stand-in for the running program.
        fardel::SetExecutablePath(root / "Fardel");
        inputs = fardel::bench::filesOf(fardel::bench::inputFolder(root));
    }
    ~Workspace()
    {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(root, ec);
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

// Compile's packing: program image, then a name block and a file block per file.
void packInputs(const Workspace& w)
{
    fardel::ExeImage.assign(w.program);
    int n = 0;
    for (const fs::path& input : w.inputs) {
        const std::string index = std::to_string(n++);
        fardel::AppendStringBlock("YourFileName" + index, input.filename().string());
        fardel::AppendFileBlock("YourFile" + index, input);
    }
}

std::int64_t inputBytes(const Workspace& w)
{
    std::int64_t total = 0;
    for (const fs::path& input : w.inputs) total += static_cast<std::int64_t>(fs::file_size(input));
    return total;
}

void BM_CompileAppendAndWrite(benchmark::State& state)
{
    Workspace& w = workspace();
    const fs::path setup = w.root / "setup";
    for (auto _ : state) {
        // Each setup is a fresh file, as makeself's archive is in the
        // comparison, and every run starts with no unwritten data pending.
        state.PauseTiming();
        fs::remove(setup);
        ::sync();
        state.ResumeTiming();
        packInputs(w);
        fardel::WriteExeImage(setup);
    }
    fardel::ExeImage.assign({});
    state.SetBytesProcessed(state.iterations() * inputBytes(w));
}
BENCHMARK(BM_CompileAppendAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractAllToFolder(benchmark::State& state)
{
    Workspace& w = workspace();
    const fs::path setup = w.root / "setup-extract";
    packInputs(w);
    fardel::WriteExeImage(setup);
    const std::string target = (w.root / "installed").string() + "/";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        fardel::SetExecutablePath(setup);
        fardel::ExeImage.assign({});
        ::sync();
        state.ResumeTiming();
        // The setup reads its own image, then every name and file block.
        fardel::ReadExeImage();
        std::string name;
        for (std::size_t i = 0; i < w.inputs.size(); ++i) {
            const std::string index = std::to_string(i);
            name.clear();
            fardel::ReadBlock("YourFileName" + index, name);
            fardel::ExtractBlockToFolder("YourFile" + index, name, target);
        }
    }
    // The extraction must have produced every file, whole.
    const fs::path last = fs::path(target) / w.inputs.back().filename();
    if (!fs::exists(last) || fs::file_size(last) != fs::file_size(w.inputs.back()))
        state.SkipWithError("extraction incomplete");
    fardel::SetExecutablePath(w.root / "Fardel");
    fardel::ExeImage.assign({});
    state.SetBytesProcessed(state.iterations() * inputBytes(w));
}
BENCHMARK(BM_ExtractAllToFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 1 GiB image, built in place (a single allocation) and shared by both runs.
const std::string& lastBlockName()
{
    static const std::string name = "YourFile" + std::to_string(1024 - 1);
    return name;
}

void buildGigabyteImage()
{
    if (fardel::ExeImage.size() >= 1024 * kMiB) return;
    // Built in place: one gigabyte of image and one megabyte of block data.
    fardel::ExeImage.assign(workspace().program);
    fardel::ExeImage.reserve(1024 * kMiB + 64 * 1024);
    std::string data(kMiB - workspace().program.size() / 1024 - 32, '\0');
    for (int i = 0; i < 1024; ++i) {
        fillRandom(data, static_cast<std::uint64_t>(i) + 1000);
        fardel::AppendBlock("YourFile" + std::to_string(i), data, fardel::ExeImage);
    }
}

// The first lookup in a freshly loaded image: one scan of the whole gigabyte.
void BM_ReadBlockLastOf1GB(benchmark::State& state)
{
    buildGigabyteImage();
    std::string data;
    for (auto _ : state) {
        fardel::ExeImage.dropIndex();
        data.clear();
        if (!fardel::ReadBlock(lastBlockName(), data)) state.SkipWithError("block missing");
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fardel::ExeImage.size()));
    state.counters["image_MiB"] = static_cast<double>(fardel::ExeImage.size()) / kMiB;
}
BENCHMARK(BM_ReadBlockLastOf1GB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Later lookups in the same image use the marker index.
void BM_ReadBlockLastOf1GBIndexed(benchmark::State& state)
{
    buildGigabyteImage();
    std::string data;
    fardel::ReadBlock(lastBlockName(), data);
    for (auto _ : state) {
        data.clear();
        fardel::ReadBlock(lastBlockName(), data);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fardel::ExeImage.size()));
}
BENCHMARK(BM_ReadBlockLastOf1GBIndexed)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
