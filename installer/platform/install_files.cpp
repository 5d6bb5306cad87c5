#include "install_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <system_error>

#include "exe_mod.h"
#include "file_sync.h"
#include "install_journal.h"
#include "install_plan.h"

namespace fardel {

namespace {

[[noreturn]] void throwError(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// A name for a temporary file in the installation folder: hidden, with 64
// random bits, so it names nothing that is there (it is still made
// exclusively, and a taken name is drawn again).
std::string temporaryName(TemporaryKind kind)
{
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        std::random_device device;
        bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    return temporaryFileName(bits, kind);
}

// Draws temporary names until `make` succeeds with one (it fails with EEXIST
// when the name is taken).  Returns the name, or throws what `make` failed with.
template <typename Make>
std::string withFreshName(TemporaryKind kind, const std::string& what, Make make)
{
    for (int attempt = 0;; ++attempt) {
        std::string name = temporaryName(kind);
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

CommitSeams& commitSeams()
{
    static CommitSeams seams;
    return seams;
}

FolderUpdateError::FolderUpdateError(int error, const std::string& folder, const std::string& name)
    : std::system_error(error, std::generic_category(), folder + name), name_(name)
{
}

FolderUpdate::FolderUpdate(const std::string& folder) : folder_(withTrailingSlash(folder))
{
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) throw FolderUpdateError(errno, folder_, "");
}

FolderUpdate::~FolderUpdate()
{
    // An abandoned change stays as a kill leaves it, for HealFolder.
    if (!abandoned_) {
        for (const Staged& file : staged_) ::unlinkat(dir_, file.temp.c_str(), 0);
        endJournal();
    }
    if (journalFd_ >= 0) ::close(journalFd_);
    ::close(dir_);
}

void FolderUpdate::fail(int error, const std::string& name) const
{
    throw FolderUpdateError(error, folder_, name);
}

void FolderUpdate::openJournal()
{
    if (journalFd_ >= 0 || commitSeams().withoutJournal) return;
    for (int attempt = 0; journalFd_ < 0; ++attempt) {
        std::string name;
        int fd = -1;
        name = withFreshName(TemporaryKind::Journal, folder_, [&](const std::string& candidate) {
            fd =
                ::openat(dir_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            return fd >= 0;
        });
        // note: a heal that opened the journal before this lock sees it empty
        // and removes it; the name is then no longer this file, and another
        // is made.  Where the file system keeps no locks, the journal is
        // used unlocked, as it would be alone.
        int locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR) locked = ::flock(fd, LOCK_EX | LOCK_NB);
        const bool mayUse = locked == 0 || errno != EWOULDBLOCK;
        struct stat mine {};
        struct stat there {};
        const bool atName = ::fstat(fd, &mine) == 0 &&
                            ::fstatat(dir_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                            sameFile(there, mine.st_dev, mine.st_ino);
        if (mayUse && atName) {
            journalFd_ = fd;
            journal_ = name;
            appendToJournal(journalHeader());
            return;
        }
        // A journal given up on is not left behind.
        if (atName) ::unlinkat(dir_, name.c_str(), 0);
        ::close(fd);
        if (attempt == 10) fail(EAGAIN, name);
    }
}

void FolderUpdate::appendToJournal(const std::string& text)
{
    if (journalFd_ < 0) return;
    if (const int error = writeWhole(journalFd_, text)) fail(error, journal_);
}

void FolderUpdate::endJournal()
{
    if (journalFd_ < 0) return;
    ::unlinkat(dir_, journal_.c_str(), 0);
    ::close(journalFd_);
    journalFd_ = -1;
    journal_.clear();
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

    try {
        openJournal();
    } catch (const std::system_error& e) {
        fail(e.code().value(), name);
    }
    int fd = -1;
    Staged file{name, withFreshName(TemporaryKind::Staged, folder_ + name, [&](const std::string& temp) {
                    // The journal names each staging file before it exists.
                    appendToJournal(journalStagingLine(temp));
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
    // The bytes start on their way to the disk now, so that making sure of
    // them before the renames (commit) finds little left to wait for.
    if (error == 0 && journalFd_ >= 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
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

int FolderUpdate::syncStaged(const Staged& file) const
{
    const int fd = ::openat(dir_, file.temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) != 0 ? errno : sameFile(st, file.device, file.inode) ? 0 : ESTALE;
    if (error == 0) error = syncFile(fd, ::fdatasync);
    ::close(fd);
    return error;
}

FolderUpdate::Placed FolderUpdate::place(const Staged& file, const std::string& keptAside)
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
        // note: the name is the journal's; one that is taken fails the change.
        bool movedAside = false;
        if (::linkat(dir_, name, dir_, keptAside.c_str(), 0) != 0) {
            if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) fail(errno, file.name);
            if (::renameat2(dir_, name, dir_, keptAside.c_str(), RENAME_NOREPLACE) != 0)
                fail(errno, file.name);
            movedAside = true;
        }
        placed.keptAside = keptAside;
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
    // Every rename is on disk in the journal before the first one.
    std::vector<std::string> keptAside;
    std::vector<JournalEntry> entries;
    keptAside.reserve(staged_.size());
    for (const Staged& file : staged_) {
        keptAside.push_back(temporaryName(TemporaryKind::KeptAside));
        struct stat there {};
        const bool free =
            ::fstatat(dir_, file.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
        entries.push_back(
            {static_cast<std::uint64_t>(file.inode), file.temp, keptAside.back(), file.name, free});
    }
    if (journalFd_ >= 0) {
        // The staged bytes reach the disk before any name points at them, so
        // a change finished after a power cut never shows an empty new file.
        for (const Staged& file : staged_) {
            if (const int error = syncStaged(file)) fail(error, file.name);
        }
        appendToJournal(journalCommitLines(entries));
        if (const int error = syncFile(journalFd_)) fail(error, journal_);
        if (const int error = syncFile(dir_)) fail(error, "");
    }
    const auto goOn = [&](std::size_t renamed) {
        if (!commitSeams().beforeRename || commitSeams().beforeRename(renamed)) return;
        abandoned_ = true;
        fail(ECANCELED, "");
    };

    std::vector<Placed> placed;
    placed.reserve(staged_.size());
    try {
        for (std::size_t i = 0; i < staged_.size(); ++i) {
            goOn(i);
            placed.push_back(place(staged_[i], keptAside[i]));
        }
        goOn(staged_.size());
    } catch (const std::system_error&) {
        if (abandoned_) throw;
        putBack(placed);
        // The destructor removes the temporary files not yet renamed, and the journal.
        staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(placed.size()));
        throw;
    }
    staged_.clear();
    // note: the replaced files go only once the journal says the change is
    // being finished; should that not reach the disk, they stay for the next
    // heal, which finds every name done.
    const bool replaced =
        std::any_of(placed.begin(), placed.end(), [](const Placed& file) { return !file.keptAside.empty(); });
    if (replaced && journalFd_ >= 0) {
        try {
            appendToJournal(journalFinishLine());
        } catch (const std::system_error&) {
            abandoned_ = true;
            return;
        }
        if (syncFile(journalFd_) != 0) {
            abandoned_ = true;
            return;
        }
    }
    for (const Placed& file : placed) {
        if (!file.keptAside.empty()) ::unlinkat(dir_, file.keptAside.c_str(), 0);
    }
    endJournal();
}

void InstallIntoFolder(const std::string& folder, const FilePlan& plan, std::string_view uninstaller,
                       const std::function<void(const PlannedFile&, const std::string&)>& progress)
{
    std::filesystem::create_directories(folder);
    // note: a change that could not be healed stays as it is; installing
    // over it would let a later heal undo or finish it over these files.
    const HealResult healed = HealFolder(folder, false);
    if (!healed.problems.empty()) throw FolderHealError(withTrailingSlash(folder), healed.problems.front());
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
        const std::string probe = withFreshName(TemporaryKind::Probe, folder, [&](const std::string& name) {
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
    const bool gone = ::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                          ? !S_ISDIR(st.st_mode) && (::unlinkat(dir, entry.c_str(), 0) == 0 || errno == ENOENT)
                          : errno == ENOENT;
    ::close(dir);
    return gone;
}

}  // namespace fardel
