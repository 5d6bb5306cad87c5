/*
 * Saves a file by writing the bytes to a hidden temporary file in the target's folder and renaming
 * it over the target, so the old content stays until the rename succeeds. ResolveSaveTarget first
 * follows symbolic links to the real file, and SaveTargetDescription names that file in messages.
 * CreateReplacementFile makes the temporary file with the target's permission bits, and
 * ReplaceFile joins these steps, turning any errno into a message through fail.
 */
#include "file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavro {

namespace {

// Builds "what fileName: reason" and returns false, so a caller can return its result directly.
bool fail(std::string& error, const char* what, const std::string& fileName, int err)
{
    error = std::string(what) + " " + fileName + ": " + std::strerror(err);
    return false;
}

// Linux follows at most 40 links when it resolves a name.
constexpr int kMaxLinks = 40;

}  // namespace

bool ResolveSaveTarget(const std::string& fileName, std::string& target)
{
    namespace fs = std::filesystem;
    fs::path name(fileName);
    for (int links = 0;; ++links) {
        struct stat st {};
        // note: a name that cannot be looked at (missing, or its folder not
        // searchable) is the target; creating beside it reports why.
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (links == kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        std::error_code ec;
        fs::path next = fs::read_symlink(name, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        // A relative link is read from the link's own folder: link "a/b" pointing to "c" gives
        // "a/c".
        name = next.is_absolute() ? next : name.parent_path() / next;
    }
    target = name.string();
    return true;
}

std::string SaveTargetDescription(const std::string& fileName, const std::string& target)
{
    return target == fileName ? fileName : fileName + " (a link to " + target + ")";
}

int CreateReplacementFile(const std::string& fileName, std::string& tmpName)
{
    namespace fs = std::filesystem;
    const fs::path target(fileName);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // The temporary file sits in the target's folder so the later rename stays within one file
    // system; mkstemp fills in the six X's.
    tmpName = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpName.data());
    if (fd < 0) return -1;

    struct stat st {};
    mode_t perms;
    if (::stat(fileName.c_str(), &st) == 0) {
        perms = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once; a mask of 022 gives
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        perms = 0666 & ~mask;
    }
    if (::fchmod(fd, perms) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmpName.c_str());
        errno = err;
        return -1;
    }
    return fd;
}

bool ReplaceFile(const std::string& fileName, std::string_view bytes, std::string& error)
{
    std::string target;
    if (!ResolveSaveTarget(fileName, target)) return fail(error, "Cannot create", fileName, errno);
    const std::string shown = SaveTargetDescription(fileName, target);
    std::string tmpName;
    const int fd = CreateReplacementFile(target, tmpName);
    if (fd < 0) return fail(error, "Cannot create", shown, errno);

    int err = 0;
    const char* what = "Cannot write";
    const char* data = bytes.data();
    size_t left = bytes.size();
    // write may take fewer bytes than asked, so the loop moves on by what was written; EINTR
    // retries, and any other error ends the loop.
    while (err == 0 && left > 0) {
        const ssize_t w = ::write(fd, data, left);
        if (w < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        data += w;
        left -= size_t(w);
    }
    // A close error counts as a write failure, but only when no earlier error was kept.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmpName.c_str(), target.c_str()) != 0) {
        err = errno;
        what = "Cannot replace";
    }
    if (err != 0) {
        ::unlink(tmpName.c_str());
        return fail(error, what, shown, err);
    }
    return true;
}

}  // namespace tavro
