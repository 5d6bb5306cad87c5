// Making sure of bytes on the disk, for the installer's file changes.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace fardel {

// fsync (or `flush`, e.g. fdatasync), again after EINTR; the error number, else 0.
inline int syncFile(int fd, int (*flush)(int) = ::fsync)
{
    while (flush(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace fardel
