// A file system that keeps no locks, inside this test program.  Its own
// flock takes the place of the C library's for all the installer code linked
// into it: for every file and folder below the folder a test names it fails
// with ENOLCK, as flock does on an NFS mount without its lock service; any
// other is locked by the C library's flock.
#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fardel::test {
namespace {

using Flock = int (*)(int, int);
const Flock gRealFlock = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));

// note: flock runs in forked children too: the folder is plain memory, read
// without a lock and without allocating.
char gFolder[PATH_MAX];
std::size_t gFolderLength = 0;
std::atomic<bool> gOn{false};

// Whether `fd` is open on a file or folder below the named folder.
bool keepsNoLocks(int fd)
{
    if (!gOn) return false;
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path);
    if (length < 0 || static_cast<std::size_t>(length) < gFolderLength) return false;
    return std::memcmp(path, gFolder, gFolderLength) == 0 &&
           (static_cast<std::size_t>(length) == gFolderLength || path[gFolderLength] == '/');
}

}  // namespace

// Makes every file and folder below `folder` (an absolute path without
// links) refuse to be locked; an empty path lets everything be locked again.
void keepNoLocksBelow(const std::filesystem::path& folder)
{
    gOn = false;
    const std::string text = folder.string();
    if (text.empty() || text.size() >= sizeof gFolder) return;
    std::memcpy(gFolder, text.data(), text.size());
    gFolderLength = text.size();
    gOn = true;
}

}  // namespace fardel::test

// note: declared noexcept by <sys/file.h>; this definition must match it.
extern "C" int flock(int fd, int operation) noexcept
{
    if (fardel::test::keepsNoLocks(fd)) {
        errno = ENOLCK;
        return -1;
    }
    using fardel::test::gRealFlock;
    if (gRealFlock == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return gRealFlock(fd, operation);
}
