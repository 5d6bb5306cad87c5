// Another program in the way of the registry store: one that holds a lock on
// a file (as root, run by another user), and what is planted at the store's
// names.  Each helper process ends itself after a minute at the latest, so a
// program that waits for it without end is let go and the test fails instead
// of hanging.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fardel::test {

// A process that opens `file` (a file or a folder) for reading and holds a
// lock on it (shared unless `kind` says exclusive) until it is destroyed.
// With `otherUser` and running as root, the process is another user
// (cloudsdk, else nobody) before it opens the file.
class LockHolder {
public:
    enum class Kind { Shared, Exclusive };
    LockHolder(const std::filesystem::path& file, bool otherUser, Kind kind = Kind::Shared);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether it holds the lock; otherwise why not (its open's error text).
    bool holds() const { return holds_; }
    const std::string& refusal() const { return refusal_; }
    // Whether it still runs: not let go by its one-minute end.
    bool stillThere() const;

private:
    pid_t pid_ = -1;
    bool holds_ = false;
    std::string refusal_;
};

// Lets readers that wait without end on the named pipe `fifo` go after a
// minute (by opening the pipe's other end again and again), so the test
// fails instead of hanging; a program that never waits on the pipe never
// meets it.
class PipeBreaker {
public:
    explicit PipeBreaker(const std::filesystem::path& fifo);
    ~PipeBreaker();
    PipeBreaker(const PipeBreaker&) = delete;
    PipeBreaker& operator=(const PipeBreaker&) = delete;

    // Whether a reader waited on the pipe until this let it go.
    bool releasedAReader() const;

private:
    pid_t pid_ = -1;
    int report_ = -1;
};

// What can be planted at a name of the store instead of its file.  Another
// user's file (of cloudsdk, else nobody) needs root to be made.
enum class Plant { Pipe, Folder, LinkToZero, LinkToFile, OtherUsersFile };
// Plants `kind` at `at` (a link to a file of this user's goes to `victim`);
// returns the words the refusal names it by ("a named pipe", "a folder", ...).
std::string plant(Plant kind, const std::filesystem::path& at, const std::filesystem::path& victim);

// While it lives, the test's HOME can be passed through by other users (as
// home folders are on many systems), so another user can reach the store.
class HomeOpenToOthers {
public:
    HomeOpenToOthers();
    ~HomeOpenToOthers();

private:
    std::filesystem::perms saved_{};
};

// While it lives, another user can list `folder` and pass through it: it is
// mode 0755, and every folder above it that others could not pass through
// can be passed through.  Each changed folder gets its mode back afterwards.
class FolderOpenToOthers {
public:
    explicit FolderOpenToOthers(const std::filesystem::path& folder);
    ~FolderOpenToOthers();
    FolderOpenToOthers(const FolderOpenToOthers&) = delete;
    FolderOpenToOthers& operator=(const FolderOpenToOthers&) = delete;

private:
    std::vector<std::pair<std::filesystem::path, std::filesystem::perms>> saved_;
};

}  // namespace fardel::test
