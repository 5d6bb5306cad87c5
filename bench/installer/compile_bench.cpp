// Compile of a setup through the builder's compile path (CompileSetup: the
// icon put into the setup's copy of the program, the files streamed into the
// new setup, the script written beside the old one, the setup renamed into
// place), against makeself --nocomp packing the same files with its checksums
// off.  Ours runs inside this process and makeself as whole processes: for
// figures like for like, use compare_makeself.sh, which times both (and tar)
// as whole processes.
//
// FARDEL_BENCH_FILES names a folder of input files; without it the benchmark
// makes its own in a temporary folder.  Counters: payload_MiB (the files),
// peak_RSS_MiB (the process's peak resident memory after the compiles).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "compile.h"
#include "exe_mod.h"
#include "payload.h"

namespace {

namespace fs = std::filesystem;
using fardel::bench::kMiB;

struct Workspace {
    fs::path root, inputFolder;
    std::vector<std::string> inputs;
    std::string program;
    std::int64_t bytes = 0;

    Workspace()
    {
        std::string pattern = (fs::temp_directory_path() / "fardel-compile-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fardel::LoadFileToString(FARDEL_BIN, program);
        inputFolder = fardel::bench::inputFolder(root);
        for (const fs::path& input : fardel::bench::filesOf(inputFolder)) inputs.push_back(input.string());
        for (const std::string& input : inputs) bytes += static_cast<std::int64_t>(fs::file_size(input));
        fs::create_directory(root / "builder");
        std::ofstream(root / "builder" / "Bench.txt");
        // Into the page cache, as for makeself.
        std::string sink;
        for (const std::string& input : inputs) fardel::LoadFileToString(input, sink);
    }
    ~Workspace()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

double peakResidentMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Everything Compile does, on a freshly allocated image of the builder (as
// the first compile of a run; later compiles in one builder reuse its memory).
void BM_CompileSetup(benchmark::State& state)
{
    Workspace& w = workspace();
    fardel::CompileRequest request;
    request.project.project = "Bench";
    request.project.folder = w.root.string();
    request.project.product = "Bench";
    request.project.files = w.inputs;
    request.project.shortcut = w.inputs.front();
    request.project.icon = FARDEL_ICON;
    request.project.guid = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    request.builderFolder = w.root / "builder";
    for (auto _ : state) {
        fardel::PayloadImage image;
        image.assign(w.program);
        const fardel::CompileResult result = fardel::CompileSetup(request, image);
        if (result.status != fardel::CompileStatus::Compiled) state.SkipWithError(result.message.c_str());
    }
    state.SetBytesProcessed(state.iterations() * w.bytes);
    state.counters["payload_MiB"] = static_cast<double>(w.bytes) / kMiB;
    state.counters["peak_RSS_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_CompileSetup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: makeself packing the same folder uncompressed, without its MD5
// and CRC (our payload has no checksum), its old output removed first as our
// rename replaces ours.
void BM_MakeselfNocomp(benchmark::State& state)
{
    Workspace& w = workspace();
    if (std::system("command -v makeself > /dev/null 2>&1") != 0) {
        state.SkipWithError("makeself is missing (scripts/setup.sh)");
        return;
    }
    const fs::path out = w.root / "bench.run";
    const std::string command =
        "rm -f '" + out.string() + "' && makeself --nocomp --nomd5 --nocrc --nox11 --quiet '" +
        w.inputFolder.string() + "' '" + out.string() + "' bench true > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("makeself failed");
    }
    state.SetBytesProcessed(state.iterations() * w.bytes);
}
BENCHMARK(BM_MakeselfNocomp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
