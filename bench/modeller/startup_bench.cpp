// Start-up of the modeller: from process start to the first frame of the 3D
// view on screen, without the splash's fixed 1500 ms wait, and the resident
// memory right after.  Runs under an X server (xvfb-run).
//
// Method: each run starts a fresh process, build/tool-bin/tavro_screenshot,
// which starts the windows exactly as Tavro3D's main() does (splash, style,
// main window with its creation: contexts, fonts, default model, brush
// pictures, first frame; About and progress windows; show) with the splash
// wait set to 0.  It takes "process start" from the kernel's start time of
// the process (/proc/self/stat) and stops at the first composed frame after
// the window is shown (QOpenGLWidget::frameSwapped), then prints the time and
// its resident set, and also the time from the end of the splash wait to
// that frame (counter after_splash_ms: the target's figure).  The wait is
// spent loading the system's OpenGL, with the default model read on a thread
// meanwhile, and only the rest of it is slept: with the wait at 0 that work
// still runs (it counts in the total, not in after_splash_ms); with the real
// 1500 ms it is hidden under the splash.  The program folder is a copy of
// build/bin with the default model "ball6.rvx" (a frequency-6 geosphere
// written by our own model writer when the build has none yet).  The peer, measured in the
// same run, is the same program with --bare: an empty window with one GL
// surface, the floor of any Qt GL program here.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geosphere.h"
#include "model_file.h"
#include "scene.h"

extern char** environ;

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

struct StartupFigures {
    double firstFrameMs = 0;
    double afterSplashMs = 0;  // from the end of the splash wait (the modeller only)
    double rssBytes = 0;
    bool presented = false;
};

// Runs the screenshot program once and reads the figures it prints.
StartupFigures runOnce(bool bare)
{
    const std::string exe = (buildDir() / "tool-bin" / "tavro_screenshot").string();
    const std::string out = (programFolder() / "shot.png").string();
    const std::string folder = programFolder().string() + "/";
    std::vector<std::string> args = {exe, "--no-splash-wait", "--timing", "--program-folder", folder, "--out",
                                     out};
    if (bare) args.push_back("--bare");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string text;
    std::array<char, 512> buf{};
    ssize_t n;
    while ((n = read(pipeFds[0], buf.data(), buf.size())) > 0) text.append(buf.data(), size_t(n));
    close(pipeFds[0]);
    if (rc != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);

    StartupFigures f;
    int presented = 0;
    unsigned long long rss = 0;
    const size_t at = text.find("first_frame_ms=");
    if (at != std::string::npos &&
        std::sscanf(text.c_str() + at, "first_frame_ms=%lf rss_bytes=%llu presented=%d", &f.firstFrameMs,
                    &rss, &presented) == 3) {
        f.rssBytes = double(rss);
        f.presented = presented == 1;
        const size_t after = text.find("after_splash_ms=");
        if (after != std::string::npos)
            std::sscanf(text.c_str() + after, "after_splash_ms=%lf", &f.afterSplashMs);
    }
    return f;
}

void measure(benchmark::State& state, bool bare)
{
    double rss = 0, afterSplash = 0;
    if (programFolder().empty()) return state.SkipWithError("no temporary program folder");
    for (auto _ : state) {
        const StartupFigures f = runOnce(bare);
        if (!f.presented) {
            state.SkipWithError("no frame reached the screen (is an X server running? use xvfb-run)");
            return;
        }
        state.SetIterationTime(f.firstFrameMs / 1000.0);
        rss = f.rssBytes;
        afterSplash = f.afterSplashMs;
    }
    state.counters["rss_MiB"] = rss / (1024.0 * 1024.0);
    if (!bare) state.counters["after_splash_ms"] = afterSplash;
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
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);
BENCHMARK(BM_BareGLWindowStartup)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7);

}  // namespace

BENCHMARK_MAIN();
