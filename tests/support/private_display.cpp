/*
 * Runs a private X server, Xvfb, and optionally openbox, for window tests. ChildProcess spawns a
 * program with stdin from /dev/null, stderr into a fresh log file or /dev/null and stdout into
 * stderr or a given descriptor, and kills and reaps it on destruction. PrivateDisplay::start makes
 * a temporary folder with a home tree, writes a random MIT-MAGIC-COOKIE-1 into an Xauthority file,
 * starts Xvfb, reads its display number from a pipe, connects through xcb and, when asked, starts
 * openbox and waits until it manages a probe window. A failure stores its reason in error_ and
 * ends start there; windows() and screen() return nothing without a working connection.
 */
#include "private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace tavro::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// --- ChildProcess ------------------------------------------------------------

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           const SpawnOptions& options)
{
    // Copies are made because argp and envp point into these strings' buffers, which must stay
    // alive until posix_spawnp returns, and the caller's vectors are const.
    std::vector<std::string> args = argv, env = environment;
    std::vector<char*> argp, envp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A named log is opened with O_CREAT, O_EXCL and O_NOFOLLOW, so an existing file or a symbolic
    // link at that path is not opened; /dev/null is opened as it is.
    const char* output = options.outputFile.empty() ? "/dev/null" : options.outputFile.c_str();
    const int outputFlags = options.outputFile.empty() ? O_WRONLY : O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output, outputFlags, 0600);
    // File actions run in order, so stderr is already open when it is copied onto stdout here.
    if (options.stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // dup2 leaves the copy without close-on-exec.
    for (const auto& [ours, theirs] : options.fds) posix_spawn_file_actions_adddup2(&actions, ours, theirs);
    pid_t pid = -1;
    // pid_ stays -1 when the spawn fails, which every other member treats as having no child.
    if (posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    kill();
}

// The source gives up its pid so only one object kills and reaps the child.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_)
{
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The child this object owned so far is killed and reaped before the other one is taken
        // over.
        kill();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

bool ChildProcess::running()
{
    // A pid of 0 or less means never started or already reaped.
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    // With WNOHANG a result of 0 means the child has not ended yet.
    if (r == 0) return true;
    pid_ = -1;  // ended (or not ours any more)
    return false;
}

void ChildProcess::kill()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

int ChildProcess::wait()
{
    // -1 when there is no child; otherwise the raw waitpid status, read with the WIFEXITED family
    // of macros.
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

// --- helpers -----------------------------------------------------------------

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    for (;;) {
        // done is tried before the deadline is checked, so it runs at least once even with a zero
        // limit, then about every 10 ms.
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string readTextFile(const fs::path& file)
{
    std::string text;
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A missing, unreadable or symbolic-link file gives an empty string.
    if (fd < 0) return text;
    char buf[4096];
    ssize_t n;
    while (text.size() < 16384 && (n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    close(fd);
    return text;
}

namespace {

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    // With PATH unset the search falls back to /usr/bin and /bin.
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty entries, as in "a::b", are skipped rather than read as the current folder.
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// A new file made exclusively beside `target` and renamed over it.
bool replaceFile(const fs::path& target, const std::string& bytes)
{
    const fs::path temp = target.string() + ".new";
    // O_EXCL makes a leftover ".new" file a failure instead of something written through.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // On a short write, a failed close or a failed rename the temporary file is removed; rename
    // swaps the file in one step, so a reader sees the old file or the new one whole.
    if (close(fd) != 0 || !written || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

size_t countEnvironment()
{
    size_t n = 0;
    while (environ[n]) ++n;
    return n;
}

void appendCounted(std::string& out, const std::string& field)
{
    // Each field is a 16-bit big-endian length followed by its bytes, the Xauthority record
    // layout; the 18-byte "MIT-MAGIC-COOKIE-1" gets 0x00 0x12.
    out += char((field.size() >> 8) & 0xFF);
    out += char(field.size() & 0xFF);
    out += field;
}

}  // namespace

// --- PrivateDisplay ----------------------------------------------------------

std::optional<std::string> PrivateDisplay::missingProgram(bool windowManager)
{
    // Xvfb is checked first, so when both are missing only Xvfb is named.
    if (!onPath("Xvfb")) return std::string("Xvfb");
    if (windowManager && !onPath("openbox")) return std::string("openbox");
    return std::nullopt;
}

PrivateDisplay::PrivateDisplay(bool windowManager, int width, int height) : width_(width), height_(height)
{
    start(windowManager);
}

PrivateDisplay::~PrivateDisplay()
{
    // The connection is closed before the window manager and server are killed.
    if (connection_) xcb_disconnect(connection_);
    windowManager_.kill();
    server_.kill();
    std::error_code ignored;
    // The error code is ignored so that destruction cannot throw.
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

// One entry that any address of the given display number matches, holding
// this display's cookie (the server reads every entry's cookie, whatever
// its display number).
bool PrivateDisplay::writeAuthority(const std::string& displayNumber)
{
    std::string entry;
    entry += char(0xFF);
    entry += char(0xFF);  // FamilyWild
    // The address stays empty, since the wild family matches any address.
    appendCounted(entry, "");
    appendCounted(entry, displayNumber);
    appendCounted(entry, "MIT-MAGIC-COOKIE-1");
    appendCounted(entry, cookie_);
    return replaceFile(dir_ / "Xauthority", entry);
}

void PrivateDisplay::start(bool windowManager)
{
    if (auto missing = missingProgram(windowManager)) {
        error_ = *missing + " is not installed";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "tavro-display-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer.
    if (!mkdtemp(pattern.data())) {
        error_ = "cannot make a temporary folder";
        return;
    }
    dir_ = pattern;
    std::error_code ec;
    // Failures here are ignored; environment() points the XDG folders at these paths.
    fs::create_directories(home() / ".config", ec);
    fs::create_directories(home() / ".cache", ec);
    fs::create_directories(home() / ".local/share", ec);
    cookie_.resize(16);
    // Xvfb needs its -auth file before its number is known, so a first entry is written for
    // display 0, which the server accepts whatever number it takes; a short random read also
    // counts as failure.
    if (getrandom(cookie_.data(), cookie_.size(), 0) != ssize_t(cookie_.size()) || !writeAuthority("0")) {
        error_ = "cannot write the display's cookie";
        return;
    }

    // Xvfb writes its display number to fd 3 once it accepts connections.
    int fds[2];
    // Close-on-exec keeps both ends out of every child; only the copy on fd 3 made for Xvfb
    // survives its exec.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    SpawnOptions serverOptions;
    serverOptions.outputFile = (dir_ / "Xvfb.log").string();
    serverOptions.fds = {{fds[1], 3}};
    server_ =
        ChildProcess({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-auth", (dir_ / "Xauthority").string(),
                      "-screen", "0", std::to_string(width_) + "x" + std::to_string(height_) + "x24"},
                     std::vector<std::string>(environ, environ + countEnvironment()), serverOptions);
    // The parent drops its write end, so the read end sees end of file if Xvfb exits without
    // writing its number.
    close(fds[1]);
    if (!server_.started()) {
        close(fds[0]);
        error_ = "cannot start Xvfb";
        return;
    }
    std::string number;
    const auto end = Clock::now() + std::chrono::seconds(60);
    // Reads until a newline arrives; each poll waits only for what is left of the 60 seconds, and
    // a timeout, poll error, end of file or read error ends the loop.
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start: " + readTextFile(dir_ / "Xvfb.log");
        return;
    }
    number.erase(number.find('\n'));
    // A reply of "1\n" gives the display name ":1".
    name_ = ":" + number;
    // Rewritten with the real number for clients that look the display up by number.
    if (!writeAuthority(number)) {
        error_ = "cannot write the display's cookie";
        return;
    }

    // The cookie is passed directly, so this connection does not depend on the XAUTHORITY
    // variable.
    xcb_auth_info_t auth{};
    std::string authName = "MIT-MAGIC-COOKIE-1";
    auth.namelen = int(authName.size());
    auth.name = authName.data();
    auth.datalen = int(cookie_.size());
    auth.data = cookie_.data();
    connection_ = xcb_connect_to_display_with_auth_info(name_.c_str(), &auth, nullptr);
    // xcb returns a connection object even when connecting fails, so the error has to be asked
    // for; the destructor still disconnects it.
    if (xcb_connection_has_error(connection_)) {
        error_ = "cannot connect to the display";
        return;
    }
    // The first screen's root window, the only screen Xvfb is given here.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

    if (windowManager) {
        SpawnOptions wmOptions;
        wmOptions.outputFile = (dir_ / "openbox.log").string();
        // environment() points openbox at this display and its cookie.
        windowManager_ = ChildProcess({"openbox", "--sm-disable"}, environment(), wmOptions);
        if (!windowManagerManages())
            error_ = "openbox did not start managing windows: " + readTextFile(dir_ / "openbox.log");
    }
}

// The window manager is ready once it has framed (reparented) and mapped a
// window of ours.  Its name on the root (_NET_SUPPORTING_WM_CHECK) is not
// enough: openbox names itself before its set-up is done, and a map request
// that comes in meanwhile can lie unread in its queue until some later event
// wakes it (a program started at once then waits for its window to appear
// until it makes a new window).  So the root gets a property change now and
// then, which wakes it, until the probe window is managed.
bool PrivateDisplay::windowManagerManages()
{
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    if (!pollUntil([&] {
            // Waits for the root's check property to hold exactly one 32-bit window id, or for
            // openbox to exit.
            return !windowManager_.running() || property(root_, check, XCB_ATOM_WINDOW, 1).size() == 4;
        }) ||
        !windowManager_.running())
        return false;

    const xcb_window_t probe = xcb_generate_id(connection_);
    // A plain 8 x 8 window with no attributes, made and mapped only to see openbox take it.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 8, 8, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection_, probe);
    const xcb_atom_t wake = atom("_TAVRO_TEST_WAKE");
    uint32_t nudges = 0;
    const bool managed = pollUntil([&] {
        if (!windowManager_.running()) return true;
        bool framed = false, viewable = false;
        if (xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, probe), nullptr)) {
            // A parent other than the root means openbox has reparented the probe into a frame.
            framed = tree->parent != root_;
            free(tree);
        }
        if (xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, probe), nullptr)) {
            viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
        }
        if (framed && viewable) return true;
        ++nudges;
        // A new value on each try, so each nudge is a real change on the root.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, wake, XCB_ATOM_CARDINAL, 32, 1,
                            &nudges);
        xcb_flush(connection_);
        return false;
    });
    // The wake property and probe are removed whether or not the probe was managed.
    xcb_delete_property(connection_, root_, wake);
    xcb_destroy_window(connection_, probe);
    // Gone from the manager's list of windows: it has taken the frame down too.
    const xcb_atom_t clients = atom("_NET_CLIENT_LIST");
    // The outcome of this wait is not used; managed alone decides the result.
    pollUntil([&] {
        const std::string list = property(root_, clients, XCB_ATOM_WINDOW);
        // The list is 32-bit window ids, four bytes each; a trailing partial id is ignored.
        for (size_t at = 0; at + 4 <= list.size(); at += 4) {
            xcb_window_t w;
            std::memcpy(&w, list.data() + at, 4);
            if (w == probe) return false;
        }
        return true;
    });
    return managed && windowManager_.running();
}

std::vector<std::string> PrivateDisplay::environment(const std::map<std::string, std::string>& extra) const
{
    std::map<std::string, std::string> set = {
        {"DISPLAY", name_},
        {"XAUTHORITY", (dir_ / "Xauthority").string()},
        {"HOME", home().string()},
        {"XDG_CONFIG_HOME", (home() / ".config").string()},
        {"XDG_CACHE_HOME", (home() / ".cache").string()},
        {"XDG_DATA_HOME", (home() / ".local/share").string()},
        {"QT_QPA_PLATFORM", "xcb"},
    };
    // Extra entries override the fixed ones above.
    for (const auto& [k, v] : extra) set[k] = v;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        // Inherited entries whose key is set here are dropped, so each key appears once; the
        // parent's DISPLAY, for one, gives way to this display's.
        if (!set.count(key)) env.push_back(entry);
    }
    for (const auto& [k, v] : set) env.push_back(k + "=" + v);
    return env;
}

xcb_atom_t PrivateDisplay::atom(const char* name)
{
    if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    // Names are interned with only_if_exists off, so a new atom is made when needed.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    // XCB_ATOM_NONE is cached too, so a failed lookup is not retried.
    atoms_[name] = value;
    return value;
}

std::string PrivateDisplay::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t longs)
{
    // longs counts 32-bit units; a missing reply gives an empty string.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, name, type, 0, longs), nullptr);
    if (!reply) return {};
    std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                      size_t(xcb_get_property_value_length(reply)));
    free(reply);
    return value;
}

std::string PrivateDisplay::atomName(xcb_atom_t atom)
{
    if (auto it = atomNames_.find(atom); it != atomNames_.end()) return it->second;
    std::string name;
    if (xcb_get_atom_name_reply_t* n =
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr)) {
        name.assign(xcb_get_atom_name_name(n), size_t(xcb_get_atom_name_name_length(n)));
        free(n);
    }
    // Empty names are cached the same way as real ones.
    return atomNames_[atom] = name;
}

std::vector<DisplayWindow> PrivateDisplay::windows()
{
    std::vector<DisplayWindow> out;
    if (!connection_ || xcb_connection_has_error(connection_)) return out;
    const xcb_atom_t pidAtom = atom("_NET_WM_PID"), netName = atom("_NET_WM_NAME"),
                     utf8 = atom("UTF8_STRING"), typeAtom = atom("_NET_WM_WINDOW_TYPE");
    auto text = [](xcb_get_property_reply_t* reply) {
        std::string value;
        if (reply) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         size_t(xcb_get_property_value_length(reply)));
            free(reply);
        }
        return value;
    };
    // Level by level down from the root (a window manager's frame holds the
    // client window one or two levels down), every request of a level sent
    // before the first answer is read: a few round trips in all, so a poll
    // sees the screen as it is even while the server is busy.
    std::vector<xcb_window_t> level = {root_};
    // Three passes reach the root's children, grandchildren and great-grandchildren.
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const xcb_window_t w : level) trees.push_back(xcb_query_tree(connection_, w));
        std::vector<xcb_window_t> children;
        for (const auto& cookie : trees)
            if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, cookie, nullptr)) {
                const xcb_window_t* c = xcb_query_tree_children(tree);
                children.insert(children.end(), c, c + xcb_query_tree_children_length(tree));
                free(tree);
            }
        struct Asked {
            xcb_get_property_cookie_t pid, name, wmName, types;
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
            xcb_translate_coordinates_cookie_t position;
        };
        std::vector<Asked> asked;
        for (const xcb_window_t w : children)
            asked.push_back({xcb_get_property(connection_, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                             xcb_get_property(connection_, 0, w, netName, utf8, 0, 1024),
                             xcb_get_property(connection_, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024),
                             xcb_get_property(connection_, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 8),
                             xcb_get_window_attributes(connection_, w), xcb_get_geometry(connection_, w),
                             xcb_translate_coordinates(connection_, w, root_, 0, 0)});
        for (size_t i = 0; i < children.size(); ++i) {
            DisplayWindow d;
            d.id = children[i];
            // The pid is a single 32-bit CARDINAL, copied only when exactly four bytes came back.
            const std::string pid = text(xcb_get_property_reply(connection_, asked[i].pid, nullptr));
            if (pid.size() == 4) std::memcpy(&d.pid, pid.data(), 4);
            d.title = text(xcb_get_property_reply(connection_, asked[i].name, nullptr));
            const std::string wmName = text(xcb_get_property_reply(connection_, asked[i].wmName, nullptr));
            // 1024 longs allow titles of up to 4096 bytes; the older WM_NAME fills in when
            // _NET_WM_NAME is absent.
            if (d.title.empty()) d.title = wmName;
            const std::string types = text(xcb_get_property_reply(connection_, asked[i].types, nullptr));
            if (xcb_get_window_attributes_reply_t* a =
                    xcb_get_window_attributes_reply(connection_, asked[i].attributes, nullptr)) {
                d.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
                free(a);
            }
            if (xcb_get_geometry_reply_t* g =
                    xcb_get_geometry_reply(connection_, asked[i].geometry, nullptr)) {
                d.width = g->width;
                d.height = g->height;
                free(g);
            }
            if (xcb_translate_coordinates_reply_t* t =
                    xcb_translate_coordinates_reply(connection_, asked[i].position, nullptr)) {
                d.x = t->dst_x;
                d.y = t->dst_y;
                free(t);
            }
            for (size_t at = 0; at + 4 <= types.size(); at += 4) {
                xcb_atom_t t;
                std::memcpy(&t, types.data() + at, 4);
                d.types.push_back(atomName(t));
            }
            // Windows with no pid, title or type, such as bare frames, are left out of the result
            // but still searched below.
            if (d.pid != 0 || !d.title.empty() || !d.types.empty()) out.push_back(d);
        }
        level = std::move(children);
    }
    return out;
}

std::optional<ScreenPixels> PrivateDisplay::screen(int x, int y, int width, int height)
{
    if (!connection_ || xcb_connection_has_error(connection_)) return std::nullopt;
    // The area is clipped to the screen: x = -10 with width 50 gives columns 0 to 40.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, width_), y1 = std::min(y + height, height_);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(x0),
                                          int16_t(y0), uint16_t(x1 - x0), uint16_t(y1 - y0), ~0u),
                            nullptr);
    if (!image) return std::nullopt;
    ScreenPixels pixels{x0, y0, x1 - x0, y1 - y0, {}};
    const size_t count = size_t(pixels.width) * size_t(pixels.height);
    // A 24-bit screen keeps 32 bits per pixel, blue in the low byte.
    if (image->depth == 24 && size_t(xcb_get_image_data_length(image)) == count * 4) {
        pixels.rgb.resize(count);
        std::memcpy(pixels.rgb.data(), xcb_get_image_data(image), count * 4);
        // Masking off the top byte leaves each value as 0xRRGGBB.
        for (uint32_t& p : pixels.rgb) p &= 0xFFFFFFu;
    }
    free(image);
    // Nothing is returned when the screen is not 24 bits deep or the data length does not match
    // the area.
    if (pixels.rgb.empty()) return std::nullopt;
    return pixels;
}

}  // namespace tavro::test
