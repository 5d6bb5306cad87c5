#include "start_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace fardel {

bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    return StartDetachedPassing(program, arguments, -1);
}

bool StartDetachedPassing(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          int passed)
{
    // Build argv before forking: the child only calls async-signal-safe functions.
    const std::string path = program.string();
    std::vector<std::string> args{path};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through a close-on-exec pipe.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            if (passed >= 0) {
                // note: the report pipe must not be the descriptor given away.
                if (pipeFds[1] == 3) pipeFds[1] = ::fcntl(3, F_DUPFD_CLOEXEC, 4);
                // (dup2 leaves a descriptor already at 3 close-on-exec)
                if (passed == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(passed, 3) != 3) ::_exit(126);
            }
            ::execv(path.c_str(), argv.data());
            const int err = errno;
            [[maybe_unused]] auto n = ::write(pipeFds[1], &err, sizeof err);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = ::read(pipeFds[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace fardel
