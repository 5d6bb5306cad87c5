// Runs a piece of a test in a child process whose memory is capped, so a
// reader that would allocate a huge picture fails there, at once and
// always, instead of filling the machine (or passing on a large one).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <new>
#include <ostream>

namespace tavro::test {

enum class CappedEnd {
    kTrue,         // `work` returned true
    kFalse,        // `work` returned false
    kOutOfMemory,  // an allocation went past the cap
    kOther,        // the child crashed or could not be started
};

inline const char* describe(CappedEnd end)
{
    switch (end) {
        case CappedEnd::kTrue:
            return "true";
        case CappedEnd::kFalse:
            return "false";
        case CappedEnd::kOutOfMemory:
            return "an allocation past the cap";
        case CappedEnd::kOther:
            break;
    }
    return "a crash";
}

inline void PrintTo(CappedEnd end, std::ostream* os)
{
    *os << describe(end);
}

// Runs `work` in a forked child that may map at most `extraBytes` beyond
// what this process maps now; an allocation past that (operator new) ends
// the child at once.  How it ended.
inline CappedEnd runWithMemoryCap(size_t extraBytes, const std::function<bool()>& work)
{
    size_t mappedPages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &mappedPages) != 1) mappedPages = 0;
        std::fclose(statm);
    }
    if (mappedPages == 0) return CappedEnd::kOther;
    const rlim_t cap = rlim_t(mappedPages) * rlim_t(sysconf(_SC_PAGESIZE)) + extraBytes;
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    if (child < 0) return CappedEnd::kOther;
    if (child == 0) {
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
        std::set_new_handler([] { _exit(3); });
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return CappedEnd::kOther;
    switch (WEXITSTATUS(status)) {
        case 0:
            return CappedEnd::kTrue;
        case 1:
            return CappedEnd::kFalse;
        case 3:
            return CappedEnd::kOutOfMemory;
        default:
            return CappedEnd::kOther;
    }
}

}  // namespace tavro::test
