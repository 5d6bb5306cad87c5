// A display of its own for a window test or a benchmark that starts other
// programs: an Xvfb that picks a free display itself (-displayfd, so runs
// side by side never collide) behind a cookie of its own, optionally with the
// openbox window manager on it as on a desktop; programs started on it; and
// what it shows, read back through xcb.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavro::test {

// Where a started program's output goes and which descriptors it inherits.
struct SpawnOptions {
    std::string outputFile;  // its stderr (and stdout unless stdoutFd is given), made new; "" = /dev/null
    int stdoutFd = -1;       // its stdout, e.g. a pipe's write end
    std::vector<std::pair<int, int>> fds;  // (ours, its number): passed on under that number
};

// A started program; ended (SIGKILL) and reaped when the object goes, unless
// it has ended by itself.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const SpawnOptions& options = {});
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True while it runs; reaps it once it has ended.
    bool running();
    // Ends it (SIGKILL) and reaps it.
    void kill();
    // Waits for it to end by itself and returns its wait status.
    int wait();

private:
    pid_t pid_ = -1;
};

// A top-level window (or a window manager's frame's client) on the display.
struct DisplayWindow {
    xcb_window_t id = 0;
    uint32_t pid = 0;   // _NET_WM_PID, 0 when unset
    std::string title;  // _NET_WM_NAME, else WM_NAME
    std::vector<std::string>
        types;              // its _NET_WM_WINDOW_TYPE atoms' names, e.g. "_NET_WM_WINDOW_TYPE_SPLASH"
    bool viewable = false;  // mapped with every ancestor
    int x = 0, y = 0;       // top-left corner on the screen
    int width = 0, height = 0;
    bool hasType(const std::string& name) const
    {
        for (const auto& t : types)
            if (t == name) return true;
        return false;
    }
};

// The screen's pixels in a rectangle, 0xRRGGBB each, row by row.
struct ScreenPixels {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int px, int py) const { return rgb[size_t(py - y) * size_t(width) + size_t(px - x)]; }
};

class PrivateDisplay {
public:
    // Starts Xvfb (screen width x height x 24) and, when asked, openbox, and
    // waits (up to a minute) until they are ready.  Never throws: see ok().
    explicit PrivateDisplay(bool windowManager, int width = 1600, int height = 900);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Whether the programs it needs are installed (a test skips without them).
    static std::optional<std::string> missingProgram(bool windowManager);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // ":N"
    const std::string& name() const { return name_; }
    // A home folder of its own (HOME and the XDG folders point into it for
    // the programs started here); removed with the display.
    std::filesystem::path home() const { return dir_ / "home"; }
    // This process's environment with DISPLAY, XAUTHORITY, HOME and the XDG
    // folders pointing at this display and its home, plus `extra`.
    std::vector<std::string> environment(const std::map<std::string, std::string>& extra = {}) const;

    // Every window of the display that has a title, a process id or a window
    // type (client windows inside a window manager's frames included).
    std::vector<DisplayWindow> windows();
    // The screen's pixels (what the root window shows) in a rectangle
    // clipped to the screen; nothing when they cannot be read.
    std::optional<ScreenPixels> screen(int x, int y, int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void start(bool windowManager);
    bool writeAuthority(const std::string& displayNumber);
    bool windowManagerManages();
    xcb_atom_t atom(const char* name);
    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t longs = 1024);
    std::string atomName(xcb_atom_t atom);

    int width_, height_;
    std::filesystem::path dir_;
    std::string name_;
    std::string cookie_;  // 16 bytes
    std::string error_;
    ChildProcess server_;
    ChildProcess windowManager_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::map<std::string, xcb_atom_t> atoms_;
    std::map<xcb_atom_t, std::string> atomNames_;
};

// The start of a text file (a log), "" when it cannot be read.
std::string readTextFile(const std::filesystem::path& file);

// Polls `done` until it holds or `limit` has passed; returns whether it held.
bool pollUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(60000));

}  // namespace tavro::test
