#include "xdg_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fardel {
namespace {

std::filesystem::path absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

// The effective user's home folder in the user database; empty when it has none.
std::filesystem::path databaseHome()
{
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

// Whether `folder` is a folder of the effective user that no other user may
// change (writable by others, anyone could plant links in it).
bool ownFolder(const std::filesystem::path& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & S_IWOTH) == 0;
}

// $HOME with its links resolved, when it is a folder of the effective user.
// Root run with another user's environment ("sudo -E", "su" without "-")
// has that user's HOME: links and settings there are the other user's, so
// neither it nor the XDG variables that come with it may decide where this
// user writes.  useOwnHome() puts the resolved path into the environment at
// start, so that a link swapped later changes nothing.
std::filesystem::path ownHomeFromEnv()
{
    const auto home = absoluteEnv("HOME");
    if (home.empty()) return {};
    std::error_code ec;
    auto real = std::filesystem::canonical(home, ec);
    if (ec || !ownFolder(real)) return {};
    return real;
}

// An absolute XDG variable with its links resolved, when the environment is
// this user's own and the folder it names is this user's, or is not there
// yet and can only be made in a folder of this user.
std::filesystem::path ownXdgEnv(const char* name)
{
    const auto dir = absoluteEnv(name);
    if (dir.empty() || ownHomeFromEnv().empty()) return {};
    std::error_code ec;
    const auto real = std::filesystem::weakly_canonical(dir, ec);
    if (ec) return {};
    for (auto folder = real;; folder = folder.parent_path()) {
        if (std::filesystem::exists(folder, ec)) return ownFolder(folder) ? real : std::filesystem::path();
        if (folder == folder.parent_path()) return {};
    }
}

}  // namespace

std::filesystem::path homeFolder()
{
    if (auto home = ownHomeFromEnv(); !home.empty()) return home;
    if (auto home = databaseHome(); !home.empty()) return home;
    // A user the database does not know (some containers): HOME as it is.
    if (auto home = absoluteEnv("HOME"); !home.empty()) return home;
    return "/";
}

std::filesystem::path xdgDataHome()
{
    if (auto dir = ownXdgEnv("XDG_DATA_HOME"); !dir.empty()) return dir;
    return homeFolder() / ".local" / "share";
}

std::filesystem::path xdgConfigHome()
{
    if (auto dir = ownXdgEnv("XDG_CONFIG_HOME"); !dir.empty()) return dir;
    return homeFolder() / ".config";
}

std::filesystem::path xdgDesktopFolder()
{
    // user-dirs.dirs holds shell-style lines: XDG_DESKTOP_DIR="$HOME/Desktop"
    std::ifstream dirs(xdgConfigHome() / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=\"";
    while (std::getline(dirs, line)) {
        if (!line.starts_with(key)) continue;
        const auto close = line.find('"', key.size());
        if (close == std::string::npos) break;
        std::string value = line.substr(key.size(), close - key.size());
        if (value.starts_with("$HOME")) return homeFolder().string() + value.substr(5);
        if (value.starts_with("/")) return value;
        break;
    }
    return homeFolder() / "Desktop";
}

void useOwnHome()
{
    static constexpr const char* kBaseVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                                     "XDG_STATE_HOME"};
    const auto ownHome = ownHomeFromEnv();
    if (ownHome.empty()) {
        const auto theirs = absoluteEnv("HOME");
        // The X server's cookie of the other user's session is only read.
        if (!theirs.empty() && std::getenv("XAUTHORITY") == nullptr)
            ::setenv("XAUTHORITY", (theirs / ".Xauthority").c_str(), 1);
        const auto own = homeFolder();
        for (const char* name : kBaseVariables) ::unsetenv(name);
        ::setenv("HOME", own.c_str(), 1);
        return;
    }
    for (const char* name : kBaseVariables) {
        if (absoluteEnv(name).empty()) continue;
        if (const auto dir = ownXdgEnv(name); !dir.empty()) {
            ::setenv(name, dir.c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ::setenv("HOME", ownHome.c_str(), 1);
}

}  // namespace fardel
