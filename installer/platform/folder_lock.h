// The lock that lets one setup or uninstaller at a time work in an
// installation folder.
//
// It is an flock on the lock file ".fardel.lock" inside the folder: an empty
// regular file of the running user, mode 0600.  Only a user who can change
// the folder can make a file there, and only the file's owner (or root) can
// open it, so a user who can merely read the folder can neither hold the
// lock nor make a program wait for it.  The file is opened without following
// a link and used only while it is this user's empty file readable by no one
// else; a link or an empty file of another kind (another user's, left by a
// killed run) gives way to a new one, and anything else at the name (a
// folder, a file with bytes) is left alone while the work goes on unlocked,
// as on a file system that keeps no locks.
//
// Whoever holds the lock removes the file before letting go, so a finished
// installation or uninstallation leaves nothing of it behind.  A program
// that was waiting then holds the lock on a file that has left its name: it
// lets go and takes the lock of the file at the name now (making it anew).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace fardel {

// The lock file's name in an installation folder.
inline constexpr const char* kFolderLockName = ".fardel.lock";

// A file's identity: its device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the entry `path` itself (a link is not followed); none when
// nothing is there.
std::optional<FileIdentity> identityOf(const std::string& path);

class FolderLock {
public:
    enum class State {
        Held,      // this program holds the lock
        Unlocked,  // no lock can be had here (see above): the work goes on as it would alone
        Busy,      // another program held the lock for the whole wait: change nothing
        GivenUp,   // the wait was given up: change nothing
    };

    // How another program's lock is waited for.
    struct Wait {
        std::chrono::milliseconds limit{};  // at most this long
        std::function<void()> waiting;      // runs once, as the wait begins
        // Asked while waiting, with Delay's message pump running in between;
        // true ends the wait at once.
        std::function<bool()> givenUp;
    };

    // Takes the lock of `folder` (which must exist), waiting as `wait` says
    // (not at all without it).
    explicit FolderLock(const std::string& folder);
    FolderLock(const std::string& folder, const Wait& wait);
    // Removes the lock file while its name still holds it, then lets go.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    // Whether this program may change the folder: the lock is held, or none can be had.
    bool mayWork() const { return state_ == State::Held || state_ == State::Unlocked; }

    // The lock file's descriptor (open, close-on-exec), -1 when this program
    // has no lock file; and the file's identity.
    int descriptor() const { return fd_; }
    std::optional<FileIdentity> file() const { return file_; }

    // Forgets the descriptor without removing the file: a program started
    // with a copy of it holds the lock on until it ends, and removes the file.
    void handOver();

private:
    int openLockFile() const;
    bool stillAtName(int fd) const;

    int dir_ = -1;
    int fd_ = -1;
    std::optional<FileIdentity> file_;
    State state_ = State::Unlocked;
};

// How long a setup or an uninstaller waits for another one's lock on its
// folder (30 s; tests change it).
std::chrono::milliseconds& folderLockWait();

}  // namespace fardel
