#include "install_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

#include "exe_mod.h"
#include "install_plan.h"
#include "start_program.h"

namespace fardel {

namespace {

[[noreturn]] void throwError(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// A name for a temporary file in the installation folder: hidden, with 64
// random bits, so it names nothing that is there (it is still made
// exclusively, and a taken name is drawn again).
std::string temporaryName(const char* suffix)
{
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        std::random_device device;
        bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    char name[40];
    std::snprintf(name, sizeof name, ".fardel-%016llx%s", static_cast<unsigned long long>(bits), suffix);
    return name;
}

// Draws temporary names until `make` succeeds with one (it fails with EEXIST
// when the name is taken).  Returns the name, or throws what `make` failed with.
template <typename Make>
std::string withFreshName(const char* suffix, const std::string& what, Make make)
{
    for (int attempt = 0;; ++attempt) {
        std::string name = temporaryName(suffix);
        if (make(name)) return name;
        if (errno != EEXIST || attempt == 100) throwError(errno, what);
    }
}

// Writes all of `data`; the error number of a failed write, else 0.
int writeWhole(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

bool sameFile(const struct stat& st, dev_t device, ino_t inode)
{
    return st.st_dev == device && st.st_ino == inode;
}

}  // namespace

FolderUpdate::FolderUpdate(const std::string& folder) : folder_(withTrailingSlash(folder))
{
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) throwError(errno, folder);
}

FolderUpdate::~FolderUpdate()
{
    for (const Staged& file : staged_) ::unlinkat(dir_, file.temp.c_str(), 0);
    ::close(dir_);
}

void FolderUpdate::fail(int error, const std::string& name) const
{
    throwError(error, folder_ + name);
}

void FolderUpdate::stage(const std::string& name, std::string_view data, bool executable)
{
    if (!isPlainFileName(name)) fail(EINVAL, name);
    struct stat old {};
    const bool exists = ::fstatat(dir_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(old.st_mode)) fail(EISDIR, name);
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) fail(EEXIST, name);
    // note: a file there that may not be written is refused, as opening it
    // for writing would refuse it.
    if (exists && S_ISREG(old.st_mode) && ::faccessat(dir_, name.c_str(), W_OK, 0) != 0) fail(errno, name);
    // note: a new file is made with 0666, so the umask gives it the usual
    // bits; a replaced file keeps its own.
    const bool keepBits = exists && S_ISREG(old.st_mode);

    int fd = -1;
    Staged file{name, withFreshName(".new", folder_ + name, [&](const std::string& temp) {
                    fd = ::openat(dir_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  keepBits ? 0600 : 0666);
                    return fd >= 0;
                })};
    int error = writeWhole(fd, data);
    struct stat st {};
    if (error == 0 && ::fstat(fd, &st) != 0) error = errno;
    mode_t mode = keepBits ? (old.st_mode & 0777) : (st.st_mode & 0777);
    if (executable) mode |= (mode & 0444) >> 2;
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlinkat(dir_, file.temp.c_str(), 0);
        fail(error, name);
    }
    file.device = st.st_dev;
    file.inode = st.st_ino;
    // A name staged again takes the later bytes.
    for (auto it = staged_.begin(); it != staged_.end(); ++it) {
        if (it->name == name) {
            ::unlinkat(dir_, it->temp.c_str(), 0);
            staged_.erase(it);
            break;
        }
    }
    staged_.push_back(std::move(file));
}

FolderUpdate::Placed FolderUpdate::place(const Staged& file)
{
    const char* name = file.name.c_str();
    Placed placed{file.name, {}, file.device, file.inode};
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat old {};
        if (::fstatat(dir_, name, &old, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) fail(errno, file.name);
            // A free name is taken only while it is free (a file put there
            // meanwhile is kept aside like any other).
            if (::renameat2(dir_, file.temp.c_str(), dir_, name, RENAME_NOREPLACE) == 0) return placed;
            if (errno == EEXIST) continue;
            if (errno != EINVAL || ::renameat(dir_, file.temp.c_str(), dir_, name) != 0)
                fail(errno, file.name);
            return placed;
        }
        if (S_ISDIR(old.st_mode)) fail(EISDIR, file.name);
        // The old file gets a second name, so it keeps its own meanwhile; a
        // file system without hard links (or a file the kernel lets no one
        // else link) moves it aside instead.
        bool movedAside = false;
        placed.keptAside = withFreshName(".old", folder_ + file.name, [&](const std::string& aside) {
            if (::linkat(dir_, name, dir_, aside.c_str(), 0) == 0) return true;
            if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
            movedAside = ::renameat2(dir_, name, dir_, aside.c_str(), RENAME_NOREPLACE) == 0;
            return movedAside;
        });
        if (::renameat(dir_, file.temp.c_str(), dir_, name) == 0) return placed;
        const int error = errno;
        if (movedAside) {
            ::renameat2(dir_, placed.keptAside.c_str(), dir_, name, RENAME_NOREPLACE);
        } else {
            ::unlinkat(dir_, placed.keptAside.c_str(), 0);
        }
        fail(error, file.name);
    }
    fail(EEXIST, file.name);
}

void FolderUpdate::putBack(const std::vector<Placed>& placed)
{
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        // note: only a name that still holds this run's file is changed back;
        // should something else have taken it meanwhile, both stay.
        struct stat st {};
        if (::fstatat(dir_, it->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(st, it->device, it->inode))
            continue;
        if (it->keptAside.empty()) {
            ::unlinkat(dir_, it->name.c_str(), 0);
        } else {
            ::renameat(dir_, it->keptAside.c_str(), dir_, it->name.c_str());
        }
    }
}

void FolderUpdate::commit()
{
    std::vector<Placed> placed;
    placed.reserve(staged_.size());
    try {
        for (const Staged& file : staged_) placed.push_back(place(file));
    } catch (const std::system_error&) {
        putBack(placed);
        // The destructor removes the temporary files not yet renamed.
        staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(placed.size()));
        throw;
    }
    staged_.clear();
    for (const Placed& file : placed) {
        if (!file.keptAside.empty()) ::unlinkat(dir_, file.keptAside.c_str(), 0);
    }
}

void InstallIntoFolder(const std::string& folder, const FilePlan& plan, std::string_view uninstaller,
                       const std::function<void(const PlannedFile&, const std::string&)>& progress)
{
    std::filesystem::create_directories(folder);
    FolderUpdate update(folder);
    for (const PlannedFile& file : plan.files) {
        update.stage(file.name, file.data, file.executable);
        if (progress) progress(file, folder + file.name);
    }
    update.stage(kUninstallerName, uninstaller, true);
    update.commit();
}

std::string folderWriteProblem(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::generic_category().message(errno);
    try {
        const std::string probe = withFreshName(".probe", folder, [&](const std::string& name) {
            const int fd =
                ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) ::close(fd);
            return fd >= 0;
        });
        ::unlinkat(dir, probe.c_str(), 0);
    } catch (const std::system_error& e) {
        ::close(dir);
        return e.code().message();
    }
    ::close(dir);
    return {};
}

void replaceFile(const std::filesystem::path& file, std::string_view data, unsigned mode)
{
    ReplaceFile(file, data, ReplaceOptions{.mode = mode & 0777});
}

void writeTempCopy(const std::filesystem::path& file, std::string_view data)
{
    ReplaceFile(file, data, ReplaceOptions{.mode = 0600, .onlyOwnFile = true});
}

bool DeleteFileInFolder(const std::string& folder, std::string_view name)
{
    if (!isPlainFileName(name)) return false;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const std::string entry(name);
    struct stat st {};
    // note: lstat-like: a link is looked at, not followed, and only a folder
    // is refused; unlinkat then removes the entry itself.
    bool gone = ::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
                ::unlinkat(dir, entry.c_str(), 0) == 0;
    ::close(dir);
    return gone;
}

FileLock::FileLock(const std::filesystem::path& file)
{
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0) ::close(fd_);
}

bool StartDelexec(const std::string& folder, const std::filesystem::path& uninstaller)
{
    const std::string script = folder + "delexec.bat";
    try {
        replaceFile(script, delexecScript(uninstaller.string(), script), 0700);
    } catch (const std::system_error&) {
        return false;
    }
    return StartDetached("/bin/sh", {script});
}

}  // namespace fardel
