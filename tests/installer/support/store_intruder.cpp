/*
 * Starts helper processes that get in another program's way: one holds an flock on a file, another
 * opens a named pipe's writing end to free readers blocked on it. Each helper is forked, reports
 * through a pipe, and is killed and reaped by endProcess when its owner object is destroyed; alarm
 * or sleep ties its life to kHelperLifetimeSeconds. plant puts a pipe, folder, link or
 * foreign-owned file at a name, and the two Open guards widen folder modes while they live and
 * restore the saved modes afterwards.
 */
#include "store_intruder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "sandbox.h"

namespace fardel::test {
namespace {

// note: the guard that keeps a test from hanging on the code it tests.
constexpr unsigned kHelperLifetimeSeconds = 60;

void endProcess(pid_t pid)
{
    // A pid of zero or below means no child was started, and kill with such a pid would signal a
    // whole process group.
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    // Waiting reaps the killed child so no zombie remains; the loop retries only calls cut short
    // by a signal.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

LockHolder::LockHolder(const std::filesystem::path& file, bool otherUser, Kind kind)
{
    // note: the child of a program with threads may only make plain system
    // calls: everything it needs is looked up here.
    const passwd* other = ::getpwnam("cloudsdk");
    const uid_t uid = other != nullptr ? other->pw_uid : 65534;
    const gid_t gid = other != nullptr ? other->pw_gid : 65534;
    // Only root can switch users, so otherUser has no effect for anyone else.
    const bool becomeOther = otherUser && ::geteuid() == 0;
    const std::string name = file.string();
    // LOCK_NB makes flock fail at once when another process holds a conflicting lock, instead of
    // blocking the helper.
    const int operation = (kind == Kind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int report[2];
    if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::close(report[0]);
        ::alarm(kHelperLifetimeSeconds);
        int error = 0;
        // Supplementary groups and the group are dropped before the user, because after setuid the
        // process could no longer change them.
        if (becomeOther && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            error = errno;
        // O_NONBLOCK keeps the open from blocking when a named pipe sits at the name.
        const int fd = error != 0 ? -1 : ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (error == 0 && (fd < 0 || ::flock(fd, operation) != 0)) error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::close(report[1]);
        // After a failure the helper exits once it has reported; after success it pauses until
        // killed or until its alarm ends it, and the lock lasts as long as the process.
        if (error != 0) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(report[1]);
    // Starting at -1 tells a short read apart from success: if the child ends before writing, read
    // returns 0 bytes.
    int error = -1;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A full report of 0 means the lock is held; a full report of EWOULDBLOCK gives that error's
    // text; a read of 0 bytes gives "the holder ended".
    holds_ = n == static_cast<ssize_t>(sizeof error) && error == 0;
    if (!holds_)
        refusal_ = n == static_cast<ssize_t>(sizeof error) ? std::strerror(error) : "the holder ended";
}

LockHolder::~LockHolder()
{
    endProcess(pid_);
}

bool LockHolder::stillThere() const
{
    int status = 0;
    // WNOHANG returns 0 while the child runs; once it has ended this call reaps it, and later
    // calls return -1, so the answer stays false.
    return ::waitpid(pid_, &status, WNOHANG) == 0;
}

PipeBreaker::PipeBreaker(const std::filesystem::path& fifo)
{
    int report[2];
    if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::close(report[0]);
        ::sleep(kHelperLifetimeSeconds);
        // Every later open of the pipe is let go too, until the test ends this.
        for (;;) {
            // note: opening the writing end without blocking succeeds only
            // when a reader waits on the pipe.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // A reader was blocked in its own open of the pipe; this open lets it finish, and
            // closing at once gives the reader end of file.
            if (fd >= 0) {
                (void)!::write(report[1], "R", 1);
                ::close(fd);
            }
            // Waiting 10 ms between tries keeps the helper from spinning.
            const timespec pause{0, 10'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    ::close(report[1]);
    // The read end is non-blocking, so releasedAReader returns at once when nothing was reported.
    report_ = report[0];
    ::fcntl(report_, F_SETFL, O_NONBLOCK);
}

PipeBreaker::~PipeBreaker()
{
    endProcess(pid_);
    ::close(report_);
}

bool PipeBreaker::releasedAReader() const
{
    char byte = 0;
    // Each call consumes one report byte, so several releases need as many calls.
    return ::read(report_, &byte, 1) == 1;
}

std::string plant(Plant kind, const std::filesystem::path& at, const std::filesystem::path& victim)
{
    switch (kind) {
        case Plant::Pipe:
            // The mode 0666 is still reduced by the umask.
            if (::mkfifo(at.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
            return "a named pipe";
        case Plant::Folder:
            std::filesystem::create_directory(at);
            return "a folder";
        case Plant::LinkToZero:
            std::filesystem::create_symlink("/dev/zero", at);
            return "a link";
        case Plant::LinkToFile:
            std::filesystem::create_symlink(victim, at);
            return "a link";
        case Plant::OtherUsersFile: {
            writeFile(at, "REGEDIT4\r\n\r\n; another user's\r\n");
            const passwd* other = ::getpwnam("cloudsdk");
            // Without root chown fails, and the exception tells the test.
            if (::chown(at.c_str(), other != nullptr ? other->pw_uid : 65534,
                        other != nullptr ? other->pw_gid : 65534) != 0)
                throw std::runtime_error("chown needs root");
            return "another user's file";
        }
    }
    return {};
}

HomeOpenToOthers::HomeOpenToOthers()
{
    const auto home = std::filesystem::path(::getenv("HOME"));
    // status follows a symlinked HOME, so the saved and changed modes belong to its target.
    saved_ = std::filesystem::status(home).permissions();
    // Only the search bits are added: others can pass through but not list the folder.
    std::filesystem::permissions(home,
                                 std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
}

HomeOpenToOthers::~HomeOpenToOthers()
{
    std::error_code ec;
    // HOME is read again here, so the mode goes back to whatever folder HOME names at destruction;
    // errors are ignored.
    std::filesystem::permissions(std::filesystem::path(::getenv("HOME")), saved_, ec);
}

FolderOpenToOthers::FolderOpenToOthers(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    // Making the path absolute lets parent_path climb to the root even for a relative folder.
    const fs::path whole = fs::absolute(folder);
    saved_.emplace_back(whole, fs::status(whole).permissions());
    fs::permissions(whole, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // The loop stops at the root, whose parent is itself, so the root's own mode is never checked;
    // for /tmp/a/b it checks /tmp/a, then /tmp.
    for (fs::path above = whole.parent_path(); above != above.parent_path(); above = above.parent_path()) {
        const fs::perms mode = fs::status(above).permissions();
        // Folders others can already pass through stay out of saved_, so the destructor restores
        // only folders that were changed.
        if ((mode & fs::perms::others_exec) != fs::perms::none) continue;
        saved_.emplace_back(above, mode);
        fs::permissions(above, fs::perms::others_exec, fs::perm_options::add);
    }
}

FolderOpenToOthers::~FolderOpenToOthers()
{
    std::error_code ec;
    // Going in reverse restores the uppermost changed folder first and the folder itself last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        std::filesystem::permissions(it->first, it->second, ec);
}

}  // namespace fardel::test
