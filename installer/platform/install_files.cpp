#include "install_files.h"

#include <dirent.h>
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
#include <unordered_set>

#include "exe_mod.h"
#include "install_journal.h"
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

// fsync (or `flush`, e.g. fdatasync), again after EINTR; the error number, else 0.
int syncFile(int fd, int (*flush)(int) = ::fsync)
{
    while (flush(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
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
        // is made.
        struct stat mine {};
        struct stat there {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
            ::fstatat(dir_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(there, mine.st_dev, mine.st_ino)) {
            journalFd_ = fd;
            journal_ = name;
            appendToJournal(journalHeader());
            return;
        }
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

std::function<void(std::size_t changed)>& healSeam()
{
    static std::function<void(std::size_t)> seam;
    return seam;
}

FolderHealError::FolderHealError(const std::string& folder, const HealProblem& problem)
    : std::system_error(problem.error, std::generic_category(), folder + problem.name), name_(problem.name)
{
}

namespace {

using Look = std::optional<struct stat>;

// A regular file of this user: what HealFolder may remove or rename.
bool ownRegularFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Heals the changes of one folder (see HealFolder).
class Healer {
public:
    Healer(int dir, bool uninstaller, HealResult& result)
        : dir_(dir), uninstaller_(uninstaller), result_(result)
    {
        ::fstat(dir, &folder_);
    }

    // Heals the change of the journal `name`, unless it is not this user's
    // record or its change still runs (it holds its lock).
    void heal(const std::string& name)
    {
        if (!own(look(name))) return;
        const int fd = ::openat(dir_, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) problem(name, errno);
            return;
        }
        struct stat st {};
        constexpr off_t kLargest = 64 << 20;
        if (::fstat(fd, &st) == 0 && ownRegularFile(st) && st.st_size <= kLargest &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
            const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
            const JournalRead read =
                got == st.st_size ? readInstallJournal(bytes) : JournalRead{{}, JournalError::BadLine, 0};
            if (read.journal) {
                journal_ = fd;
                journalName_ = name;
                wholeLines_ = bytes.rfind('\n') + 1;  // npos + 1 == 0
                const std::size_t before = result_.problems.size();
                apply(*read.journal);
                // note: the record goes only once nothing it names is left.
                if (result_.problems.size() == before) {
                    if (::unlinkat(dir_, name.c_str(), 0) == 0) {
                        ++result_.healed;
                    } else {
                        problem(name, errno);
                    }
                }
            }
        }
        ::close(fd);
    }

private:
    Look look(const std::string& name) const
    {
        struct stat st {};
        if (::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return st;
    }
    // The change's own file at one of its temporary names: whatever its
    // inode (a folder may have been copied), but never a link or another
    // user's file.
    static Look own(Look st) { return st && ownRegularFile(*st) ? st : std::nullopt; }
    // Whether a final name still holds the very file the change put there.
    bool holds(const Look& st, std::uint64_t inode) const
    {
        return st && st->st_dev == folder_.st_dev && st->st_ino == inode;
    }

    void problem(const std::string& name, int error) { result_.problems.push_back({name, error}); }
    void step()
    {
        if (healSeam()) healSeam()(changes_++);
    }
    bool rename(const std::string& from, const std::string& to, unsigned flags = 0)
    {
        step();
        if (::renameat2(dir_, from.c_str(), dir_, to.c_str(), flags) == 0) return true;
        problem(from, errno);
        return false;
    }
    void remove(const std::string& name)
    {
        step();
        if (::unlinkat(dir_, name.c_str(), 0) != 0 && errno != ENOENT) problem(name, errno);
    }

    EntryState stateOf(const JournalEntry& entry) const
    {
        const Look there = look(entry.name);
        if (holds(there, entry.inode)) return EntryState::Done;
        if (own(look(entry.staged))) return EntryState::Pending;
        // The staged file is gone.  Its name holds it even with another inode
        // (a copied folder) when the replaced file lies aside under another
        // name, or when the name was free before.
        const Look aside = own(look(entry.keptAside));
        if (there && (aside ? there->st_ino != aside->st_ino : entry.freeBefore)) return EntryState::Done;
        return EntryState::Lost;
    }

    // Puts "finish" on disk after the record's last whole line.
    bool recordFinish()
    {
        const std::string line = journalFinishLine();
        const off_t at = static_cast<off_t>(wholeLines_);
        if (::pwrite(journal_, line.data(), line.size(), at) != static_cast<ssize_t>(line.size()) ||
            ::ftruncate(journal_, at + static_cast<off_t>(line.size())) != 0 || syncFile(journal_) != 0) {
            problem(journalName_, errno);
            return false;
        }
        return true;
    }

    void finish(const InstallJournal& journal)
    {
        // note: from here on every heal finishes this change, so the files
        // it replaced may go.
        if (!journal.finishing && !recordFinish()) return;
        for (const JournalEntry& entry : journal.entries) {
            // note: a new file that cannot take its name keeps the old one
            // aside too, for the next run.
            if (own(look(entry.staged)) && !rename(entry.staged, entry.name)) continue;
            if (!own(look(entry.keptAside))) continue;
            // The replaced file goes; should the new one be lost, the old
            // one takes the free name again.
            if (look(entry.name)) {
                remove(entry.keptAside);
            } else {
                rename(entry.keptAside, entry.name, RENAME_NOREPLACE);
            }
        }
    }

    void undo(const InstallJournal& journal)
    {
        for (std::size_t i = journal.entries.size(); i-- > 0;) {
            const JournalEntry& entry = journal.entries[i];
            const Look there = look(entry.name);
            const Look aside = own(look(entry.keptAside));
            if (holds(there, entry.inode)) {
                if (aside) {
                    rename(entry.keptAside, entry.name);
                } else if (entry.freeBefore) {
                    remove(entry.name);
                }
                // note: otherwise the replaced file is gone, and the new
                // one keeps the name rather than leaving it empty.
                continue;
            }
            if (own(look(entry.staged))) remove(entry.staged);
            if (!aside) continue;
            // A free name gets its old file back.  A name that holds it again
            // (a second link) or a file this heal may not replace leaves the
            // kept-aside file with nothing to do.
            if (there) {
                remove(entry.keptAside);
            } else {
                rename(entry.keptAside, entry.name, RENAME_NOREPLACE);
            }
        }
    }

    void apply(const InstallJournal& journal)
    {
        if (journal.committed) {
            std::vector<EntryState> states;
            for (const JournalEntry& entry : journal.entries) states.push_back(stateOf(entry));
            if (finishInterruptedChange(journal, states, uninstaller_ ? kUninstallerName : "")) {
                finish(journal);
            } else {
                undo(journal);
            }
        }
        // Staging files the commit never came to (or that were staged again).
        std::unordered_set<std::string_view> committed;
        for (const JournalEntry& entry : journal.entries) committed.insert(entry.staged);
        for (const std::string& staged : journal.staging) {
            if ((!journal.committed || committed.count(staged) == 0) && own(look(staged))) remove(staged);
        }
    }

    int dir_;
    bool uninstaller_;
    HealResult& result_;
    struct stat folder_ {};
    int journal_ = -1;
    std::string journalName_;
    std::size_t wholeLines_ = 0;
    std::size_t changes_ = 0;
};

}  // namespace

HealResult HealFolder(const std::string& folder, bool uninstaller)
{
    HealResult result;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return result;
    std::vector<std::string> journals;
    if (DIR* list = ::fdopendir(::dup(dir))) {
        while (const dirent* entry = ::readdir(list)) {
            if (isTemporaryName(entry->d_name, TemporaryKind::Journal)) journals.emplace_back(entry->d_name);
        }
        ::closedir(list);
    }
    Healer healer(dir, uninstaller, result);
    for (const std::string& journal : journals) healer.heal(journal);
    if (result.healed > 0) syncFile(dir);
    ::close(dir);
    return result;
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
    bool gone = ::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
                ::unlinkat(dir, entry.c_str(), 0) == 0;
    ::close(dir);
    return gone;
}

FileLock::FileLock(const std::filesystem::path& file, std::chrono::milliseconds wait)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        // note: a file system that keeps no locks cannot tell either; the
        // work goes on as it would alone.
        busy_ = error == EWOULDBLOCK && std::chrono::steady_clock::now() >= deadline;
        if (error != EWOULDBLOCK || busy_) {
            ::close(fd);
            return;
        }
        Delay(20);
    }
    fd_ = fd;
}

FileLock::~FileLock()
{
    if (fd_ >= 0) ::close(fd_);
}

std::chrono::milliseconds& folderLockWait()
{
    static std::chrono::milliseconds wait{30000};
    return wait;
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
