// Held by a window test that needs the keyboard focus of its display: test
// programs run side by side on one display, and a window taking the focus
// takes it from every other.  The holders of this lock take turns.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tavro::test {

class DisplayFocusLock {
public:
    DisplayFocusLock()
    {
        std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        for (char& c : display)
            if (c == '/' || c == ':') c = '_';
        const std::string path = "/tmp/.tavro-focus" + display + ".lock";
        // Read-only is enough for flock, so a file another user made serves too.
        fd_ = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~DisplayFocusLock()
    {
        if (fd_ >= 0) close(fd_);
    }
    DisplayFocusLock(const DisplayFocusLock&) = delete;
    DisplayFocusLock& operator=(const DisplayFocusLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace tavro::test
