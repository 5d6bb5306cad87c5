#include "xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace fardel {
namespace {

std::filesystem::path absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

}  // namespace

std::filesystem::path homeFolder()
{
    if (auto home = absoluteEnv("HOME"); !home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/";
}

std::filesystem::path xdgDataHome()
{
    if (auto dir = absoluteEnv("XDG_DATA_HOME"); !dir.empty()) return dir;
    return homeFolder() / ".local" / "share";
}

std::filesystem::path xdgConfigHome()
{
    if (auto dir = absoluteEnv("XDG_CONFIG_HOME"); !dir.empty()) return dir;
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

}  // namespace fardel
