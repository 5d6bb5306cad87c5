// Start-up of the modeller as a user waits for it: from starting the
// program to the main window's first frame on the screen, the splash and
// its 1500 ms pause included.  Needs Xvfb (and openbox for the rows with a
// window manager); it starts its own displays and needs no X server around it.
//
// Method: each run starts a fresh process, build/tool-bin/tavro_screenshot,
// whose start-up is the program's own (it calls the same start-up as
// Tavro3D's main(): splash shown, exposed and painted, the 1500 ms pause
// (spent loading the system's OpenGL, the rest slept; the default model is
// read on a thread meanwhile), title and style, the main window's creation
// with its contexts, fonts, default model, brush pictures and first drawn
// frame, the About and progress windows, show).  The headline time runs from
// just before the benchmark starts the process (posix_spawn) to the first
// composed frame of the shown main window (QOpenGLWidget::frameSwapped with
// the window exposed), read on the system's monotonic clock, which both
// processes share.  Beside it, as counters, the parts:
//   splash_on_screen_ms  start of the process to the splash's picture on
//                        the screen (exec, libraries, Qt, the splash mapped,
//                        exposed, painted and carried out by the X server)
//   pause_ms             the splash's pause
//   main_window_ms       end of the pause to the windows created
//   first_frame_ms       windows created to the first frame on the screen
//   rss_MiB              resident memory at the first frame
//   beyond_pause_ms      the headline less the pause: what start-up costs
//                        beyond the fixed pause, to set beside the peer
// The peer, measured in the same run on the same display, is the same
// program with --bare: a window with one GL surface cleared once, started
// the same way (the floor of any Qt GL program here).  Each figure is
// measured on a display with openbox (window_manager:1, as on a desktop) and
// on a bare X server (window_manager:0).
//
// Left out: the display's and the window manager's own start (they run
// before the first measured process), a cold start (one unmeasured run per
// benchmark warms the file cache), and a GPU: GL is Mesa's software renderer
// on Xvfb.  The program folder is a copy of build/bin with the default model
// "ball6.rvx" (a frequency-6 geosphere written by our own model writer when
// the build has none yet).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geosphere.h"
#include "model_file.h"
#include "private_display.h"
#include "scene.h"

namespace fs = std::filesystem;

namespace {

fs::path buildDir()
{
    return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

// A program folder with every data file of build/bin and the default model,
// removed with everything the runs wrote into it when the benchmark ends.
class ProgramFolder {
public:
    ProgramFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tavro_startup_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        path_ = pattern;
        for (const auto& e : fs::directory_iterator(buildDir() / "bin"))
            if (e.is_regular_file())
                fs::copy_file(e.path(), path_ / e.path().filename(), fs::copy_options::overwrite_existing);
        if (!fs::exists(path_ / "ball6.rvx")) {
            tavro::Scene scene;
            tavro::applyStartupValues(scene, 1275, 687, 672, 273);
            tavro::RebuildMainGeosphere(scene, 6);
            tavro::WriteSceneFile(scene, (path_ / "ball6.rvx").string(), 1);
        }
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& programFolder()
{
    static const ProgramFolder folder;
    return folder.path();
}

// One display per kind, started when first needed and kept for the whole
// benchmark program.
tavro::test::PrivateDisplay* display(bool windowManager)
{
    static std::map<bool, std::unique_ptr<tavro::test::PrivateDisplay>> displays;
    auto& d = displays[windowManager];
    if (!d) d = std::make_unique<tavro::test::PrivateDisplay>(windowManager);
    return d.get();
}

struct StartupFigures {
    bool presented = false;
    double totalMs = 0;                    // process started to the first frame on the screen
    std::map<std::string, double> values;  // the program's own key=value figures
};

// Starts the screenshot program once on `screen` and reads the figures it prints.
StartupFigures runOnce(tavro::test::PrivateDisplay& screen, bool bare)
{
    const std::string exe = (buildDir() / "tool-bin" / "tavro_screenshot").string();
    std::vector<std::string> args = {exe,
                                     "--timing",
                                     "--program-folder",
                                     programFolder().string() + "/",
                                     "--out",
                                     (programFolder() / "shot.png").string()};
    if (bare) args.push_back("--bare");

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    tavro::test::SpawnOptions output;
    output.stdoutFd = pipeFds[1];
    const auto spawnedAt = std::chrono::steady_clock::now();
    tavro::test::ChildProcess child(args, screen.environment(), output);
    close(pipeFds[1]);
    std::string text;
    std::array<char, 512> buf{};
    ssize_t n;
    while ((n = read(pipeFds[0], buf.data(), buf.size())) > 0) text.append(buf.data(), size_t(n));
    close(pipeFds[0]);
    if (!child.started()) return {};
    const int status = child.wait();

    StartupFigures f;
    // key=value pairs separated by blanks
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of(" \n", at);
        const std::string field = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t eq = field.find('=');
        if (eq != std::string::npos) f.values[field.substr(0, eq)] = std::atof(field.c_str() + eq + 1);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    const double spawnedNs =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(spawnedAt.time_since_epoch()).count());
    f.presented = WIFEXITED(status) && WEXITSTATUS(status) == 0 && f.values["presented"] == 1 &&
                  f.values.count("first_frame_clock_ns");
    f.totalMs = (f.values["first_frame_clock_ns"] - spawnedNs) / 1e6;
    return f;
}

void measure(benchmark::State& state, bool bare)
{
    const bool windowManager = state.range(0) != 0;
    if (programFolder().empty()) return state.SkipWithError("no temporary program folder");
    if (auto missing = tavro::test::PrivateDisplay::missingProgram(windowManager))
        return state.SkipWithError((*missing + " is not installed (scripts/setup.sh installs it)").c_str());
    tavro::test::PrivateDisplay* screen = display(windowManager);
    if (!screen->ok()) return state.SkipWithError(screen->error().c_str());
    runOnce(*screen, bare);  // warms the file cache; not measured

    StartupFigures last;
    for (auto _ : state) {
        last = runOnce(*screen, bare);
        if (!last.presented) return state.SkipWithError("no frame reached the screen");
        if (!bare && last.values["splash_shown"] != 1)
            return state.SkipWithError("the splash never reached the screen");
        state.SetIterationTime(last.totalMs / 1000.0);
    }
    // One iteration per repetition: these are that run's parts.
    state.counters["rss_MiB"] = last.values["rss_bytes"] / (1024.0 * 1024.0);
    if (bare) return;
    const double pause = last.values["pause_ms"], mainWindow = last.values["main_window_ms"],
                 firstFrame = last.values["first_frame_ms"];
    state.counters["splash_on_screen_ms"] = last.totalMs - pause - mainWindow - firstFrame;
    state.counters["pause_ms"] = pause;
    state.counters["main_window_ms"] = mainWindow;
    state.counters["first_frame_ms"] = firstFrame;
    state.counters["beyond_pause_ms"] = last.totalMs - pause;
}

void BM_ModellerStartupToFirstFrame(benchmark::State& state)
{
    measure(state, false);
}
void BM_BareGLWindowStartup(benchmark::State& state)
{
    measure(state, true);
}

BENCHMARK(BM_ModellerStartupToFirstFrame)
    ->ArgName("window_manager")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BareGLWindowStartup)
    ->ArgName("window_manager")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
