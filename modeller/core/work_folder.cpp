#include "work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

namespace tavro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBaseLockName = ".lock";
constexpr const char* kOwnerLockName = ".owner";
constexpr const char* kRunPrefix = "run-";

std::string systemError(int err)
{
    return std::strerror(err);
}

// Opens (creating when missing) a lock file; -1 on failure with errno set.
int openLockFile(const fs::path& file)
{
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Holds an exclusive lock on a file descriptor until it goes out of scope.
class ScopedLock {
public:
    explicit ScopedLock(int fd) : fd_(fd)
    {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~ScopedLock()
    {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    int fd_;
};

// Removes every subfolder "run-*" of `base` whose owner lock is free.
// Symbolic links and other entries are left alone.
int removeStaleFolders(const fs::path& base)
{
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (!p.filename().string().starts_with(kRunPrefix)) continue;
        std::error_code typeEc;
        if (!fs::is_directory(fs::symlink_status(p, typeEc))) continue;
        const int fd = ::open((p / kOwnerLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            if (!free) continue;  // its copy still runs
        }
        // note: a folder without an owner file was left half made by a copy
        // that died during this very step (which runs under the base lock).
        stale.push_back(p);
    }
    int removed = 0;
    for (const fs::path& p : stale) {
        std::error_code rmEc;
        if (fs::remove_all(p, rmEc) > 0 && !rmEc) ++removed;
    }
    return removed;
}

}  // namespace

fs::path defaultWorkFolderBase()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/') return fs::path(cache) / "Tavro3D";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".cache" / "Tavro3D";
    return {};
}

WorkFolder::WorkFolder(const fs::path& base)
{
    base_ = base;
    path_ = base / "unavailable";
    if (base.empty() || !base.is_absolute()) {
        path_ = "/nonexistent/Tavro3D/unavailable";
        error_ = "neither XDG_CACHE_HOME nor HOME names an absolute folder";
        return;
    }
    std::error_code ec;
    fs::create_directories(base, ec);
    if (ec) {
        error_ = ec.message();
        return;
    }
    ::chmod(base.c_str(), 0700);

    // Scanning and creating run under the base lock, so no copy ever sees
    // another's subfolder before its owner lock is held.
    const int baseFd = openLockFile(base / kBaseLockName);
    if (baseFd < 0) {
        error_ = systemError(errno);
        return;
    }
    ScopedLock scanning(baseFd);
    staleRemoved_ = removeStaleFolders(base);

    std::string pattern = (base / (std::string(kRunPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        error_ = systemError(errno);
        return;
    }
    const fs::path made = pattern;
    ownerLock_ = openLockFile(made / kOwnerLockName);
    if (ownerLock_ < 0 || ::flock(ownerLock_, LOCK_EX | LOCK_NB) != 0) {
        error_ = systemError(errno);
        if (ownerLock_ >= 0) ::close(ownerLock_);
        ownerLock_ = -1;
        fs::remove_all(made, ec);
        return;
    }
    path_ = made;
    ok_ = true;
}

WorkFolder::~WorkFolder()
{
    if (!ok_) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    ::close(ownerLock_);
}

std::string workFolderErrorMessage(const WorkFolder& folder)
{
    return "The work folder under " + folder.base().string() + " cannot be created (" + folder.error() +
           "). Undo and adding elements will not work in this session.";
}

std::string BlankTextureName(int element)
{
    return "circ" + std::to_string(element) + ".bmp";
}

fs::path PictureFilePath(const std::string& name, const fs::path& programFolder, const fs::path& workFolder)
{
    const fs::path p(name);
    if (p.has_parent_path() || p.is_absolute()) return p;
    constexpr std::string_view prefix = "circ", suffix = ".bmp";
    const std::string_view n = name;
    if (n.size() > prefix.size() + suffix.size() && n.starts_with(prefix) && n.ends_with(suffix)) {
        const std::string_view digits = n.substr(prefix.size(), n.size() - prefix.size() - suffix.size());
        const bool decimal =
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (decimal && digits.front() != '0') return workFolder / p;
    }
    return programFolder / p;
}

}  // namespace tavro
