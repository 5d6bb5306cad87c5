// The setup's installation path on a 200-file, 200 MB payload: the setup
// reads its own image, checks the payload, extracts every file flat into the
// installation folder, removes the file blocks, writes "Uninstall0.exe" and
// registers the uninstall entry, the three shortcuts and the file type:
// everything Next on the Ready page does, without the window.
//
// FARDEL_BENCH_FILES names a folder of input files (compare_makeself.sh makes
// 200 x 1 MB and extracts the same files with makeself); without it the
// benchmark makes its own in a temporary folder.  Peak resident memory is
// measured in a fresh process (this program started again with
// --install-once), so nothing of the benchmark's own setup counts.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "exe_mod.h"
#include "folder_lock.h"
#include "install_files.h"
#include "install_plan.h"
#include "shell_registry.h"

namespace {

namespace fs = std::filesystem;
using fardel::bench::kMiB;

// The installation as the wizard runs it, from the setup file to the last
// registry key.  Returns the number of files written.
std::size_t installOnce(const fs::path& setup, const std::string& folder)
{
    fardel::SetExecutablePath(setup);
    fardel::ExeImage.assign({});
    fardel::ReadExeImage();
    if (fardel::checkPayload(fardel::ExeImage, true)) return 0;
    const auto packed = fardel::packedScript(fardel::ExeImage);
    const fardel::SetupScript script = *fardel::ReadSetupScript(packed->text, false).script;
    const fardel::FilePlan plan = fardel::planFiles(script.CountFiles, fardel::ExeImage);
    std::string uninstaller = fardel::uninstallerImage(script.CountFiles, fardel::ExeImage);
    fs::create_directories(folder);
    const fardel::FolderLock lock(folder);
    fardel::InstallIntoFolder(folder, plan, uninstaller, {});
    const std::size_t written = plan.files.size();
    fardel::ExeImage.assign(uninstaller);
    fardel::RegisterUninstall(script.SetupGuid, script.ProductName + " " + script.ProductVersion,
                              folder + "Uninstall0.exe");
    const std::string target = folder + fardel::fileNameOf(script.ShortcutTarget);
    for (const char* kind : {"Programs", "Desktop", "Startup"})
        fardel::CreateShortcut(target, "Create_Shortcut", kind, false);
    fardel::RegisterFileType(script.FileFormat, "File" + script.ProductName, script.Manufacturer + " File",
                             target);
    fardel::ExeImage.assign({});
    return written;
}

// A setup file of the builder's layout holding the input files, in a scratch
// folder that is also the HOME of the registry store and the shortcuts.
struct Workspace {
    fs::path root;
    fs::path setup;
    std::vector<fs::path> inputs;
    std::int64_t bytes = 0;

    Workspace()
    {
        std::string pattern = (fs::temp_directory_path() / "fardel-install-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        ::setenv("HOME", root.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) ::unsetenv(name);
        inputs = fardel::bench::inputFiles(root);

        std::string image;
        fardel::LoadFileToString(FARDEL_BIN, image);
        image[fardel::kRunModeOffset] = fardel::kModeSetup;
        std::string script = "Project=Bench\r\nFolder=/b\r\nProduct=Bench\r\nVersion=1\r\nManuf=Bench\r\n";
        script += "CountFiles=" + std::to_string(inputs.size()) + "\r\n";
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            std::string data;
            fardel::LoadFileToString(inputs[i], data);
            bytes += static_cast<std::int64_t>(data.size());
            fardel::AppendBlock(fardel::fileNameBlock(static_cast<int>(i)), inputs[i].filename().string(),
                                image);
            fardel::AppendBlock(fardel::fileDataBlock(static_cast<int>(i)), data, image);
            script += inputs[i].string() + "\r\n";
        }
        script += "ShortCut=" + inputs.front().string() + "\r\nstart=1\r\ndesktop=1\r\nstartup=1\r\n";
        script += "Icon=\r\nImageSetup=\r\nImageSmall=\r\nLicense=\r\nDestination=/opt/\r\nSize=200 MB\r\n";
        script += "GUID={00000000-0000-4000-8000-000000000BEC}\r\nFormat=*.bnc\r\n";
        fardel::AppendBlock("ScriptFileName0", "Bench.txt", image);
        fardel::AppendBlock("scriptFile0", script, image);
        setup = root / "Bench.exe";
        std::ofstream(setup, std::ios::binary)
            .write(image.data(), static_cast<std::streamsize>(image.size()));
        // Into the page cache, as for every contender.
        std::string warm;
        fardel::LoadFileToString(setup, warm);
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

void BM_InstallSetup(benchmark::State& state)
{
    Workspace& w = workspace();
    const std::string folder = (w.root / "installed").string() + "/";
    std::size_t files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(folder, ec);
        state.ResumeTiming();
        files = installOnce(w.setup, folder);
    }
    if (files != w.inputs.size()) state.SkipWithError("installation incomplete");
    state.SetBytesProcessed(state.iterations() * w.bytes);
    state.counters["payload_MiB"] = static_cast<double>(w.bytes) / kMiB;
}
BENCHMARK(BM_InstallSetup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cost of the installation journal (written and synced with the folder
// before the first rename): 2,000 small files put in place with and without
// it, into an empty folder (range 1 = 0) or over the same files already there
// (range 1 = 1), each under the folder's lock as the setup takes it.
void BM_InstallSmallFiles(benchmark::State& state)
{
    const bool journal = state.range(0) != 0, update = state.range(1) != 0;
    std::string pattern = (fs::temp_directory_path() / "fardel-small-bench-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    const std::string folder = (root / "installed").string() + "/";
    std::vector<std::string> names, data;
    for (int i = 0; i < 2000; ++i) {
        names.push_back("file" + std::to_string(i) + ".txt");
        data.push_back(std::string(512 + i % 1024, static_cast<char>('a' + i % 26)));
    }
    fardel::FilePlan plan;
    for (std::size_t i = 0; i < names.size(); ++i)
        plan.files.push_back({static_cast<int>(i), names[i], data[i], false});
    fardel::commitSeams().withoutJournal = !journal;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (update) fardel::InstallIntoFolder(folder, plan, "uninstaller", {});
    for (auto _ : state) {
        if (!update) {
            state.PauseTiming();
            fs::remove_all(folder, ec);
            state.ResumeTiming();
        }
        fs::create_directories(folder);
        const fardel::FolderLock lock(folder);
        fardel::InstallIntoFolder(folder, plan, "uninstaller", {});
    }
    fardel::commitSeams() = {};
    fs::remove_all(root, ec);
    state.counters["files"] = static_cast<double>(plan.files.size() + 1);
}
BENCHMARK(BM_InstallSmallFiles)
    ->ArgNames({"journal", "update"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Peak resident memory of one installation in a fresh process.
void BM_InstallPeakMemory(benchmark::State& state)
{
    Workspace& w = workspace();
    const std::string folder = (w.root / "installed-peak").string() + "/";
    long peakKiB = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string self = fs::read_symlink("/proc/self/exe").string();
            ::execl(self.c_str(), self.c_str(), "--install-once", w.setup.c_str(), folder.c_str(), nullptr);
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("installation failed");
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024;
    state.counters["payload_MiB"] = static_cast<double>(w.bytes) / kMiB;
    state.counters["peak_over_payload"] = static_cast<double>(peakKiB) * 1024 / static_cast<double>(w.bytes);
}
BENCHMARK(BM_InstallPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--install-once") == 0) {
        return installOnce(argv[2], argv[3]) > 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
