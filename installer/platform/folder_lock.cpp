#include "folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "exe_mod.h"

namespace fardel {
namespace {

FileIdentity identity(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}

// The lock file as this program may use it: this user's empty regular file
// that no one else may open.
bool usable(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size == 0 && (st.st_mode & 077) == 0;
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return identity(st);
}

int FolderLock::openLockFile() const
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // note: opening for reading is enough to lock; a new file is made
        // with 0600, and O_NONBLOCK keeps a pipe at the name from holding us.
        const int fd =
            ::openat(dir_, kFolderLockName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && usable(st)) return fd;
        if (fd >= 0) ::close(fd);
        // A link, or an empty file that is not ours alone (a killed run's of
        // another user), gives way to a new file; anything else stays.
        if (::fstatat(dir_, kFolderLockName, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        const bool replaceable = S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_size == 0);
        if (!replaceable || ::unlinkat(dir_, kFolderLockName, 0) != 0) return -1;
    }
    return -1;
}

bool FolderLock::stillAtName(int fd) const
{
    struct stat mine {};
    struct stat there {};
    return ::fstat(fd, &mine) == 0 && ::fstatat(dir_, kFolderLockName, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           identity(mine) == identity(there);
}

FolderLock::FolderLock(const std::string& folder) : FolderLock(folder, Wait{}) {}

FolderLock::FolderLock(const std::string& folder, const Wait& wait)
{
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) return;  // the work meets the missing folder itself
    const auto deadline = std::chrono::steady_clock::now() + wait.limit;
    bool told = false;
    for (;;) {
        const int fd = openLockFile();
        if (fd < 0) return;
        int error = 0;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            if (error == EINTR) continue;
            if (error != EWOULDBLOCK) break;
            if (!told) {
                told = true;
                if (wait.waiting) wait.waiting();
            }
            const bool givenUp = wait.givenUp && wait.givenUp();
            if (givenUp || std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                state_ = givenUp ? State::GivenUp : State::Busy;
                return;
            }
            Delay(20);
            // note: a Cancel or a close handled during the pause ends the
            // wait even when the lock has come free meanwhile.
            if (wait.givenUp && wait.givenUp()) {
                ::close(fd);
                state_ = State::GivenUp;
                return;
            }
            error = 0;
        }
        struct stat st {};
        if (error != 0) {
            // The file system keeps no locks: the file is still made and
            // removed like a held one's.
            fd_ = fd;
            if (::fstat(fd, &st) == 0) file_ = identity(st);
            return;
        }
        // note: the holder waited for removes the file before it lets go;
        // the lock of a file that left its name locks nothing.
        if (stillAtName(fd) && ::fstat(fd, &st) == 0) {
            fd_ = fd;
            file_ = identity(st);
            state_ = State::Held;
            return;
        }
        ::close(fd);
    }
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0) {
        // Removed while still held, so nobody locks it in between.
        if (stillAtName(fd_)) ::unlinkat(dir_, kFolderLockName, 0);
        ::close(fd_);
    }
    if (dir_ >= 0) ::close(dir_);
}

void FolderLock::handOver()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::chrono::milliseconds& folderLockWait()
{
    static std::chrono::milliseconds wait{30000};
    return wait;
}

}  // namespace fardel
