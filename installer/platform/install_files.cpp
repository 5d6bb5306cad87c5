#include "install_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "exe_mod.h"
#include "install_plan.h"
#include "start_program.h"

namespace fardel {
void replaceFile(const std::filesystem::path& file, std::string_view data, unsigned mode)
{
    ReplaceFile(file, data, ReplaceOptions{.mode = mode & 0777});
}

void writeTempCopy(const std::filesystem::path& file, std::string_view data)
{
    ReplaceFile(file, data, ReplaceOptions{.mode = 0600, .onlyOwnFile = true});
}

bool DeleteFileInFolder(const std::string& folder, std::string_view name)
{
    if (!isPlainFileName(name)) return false;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const std::string entry(name);
    struct stat st {};
    // note: lstat-like: a link is looked at, not followed, and only a folder
    // is refused; unlinkat then removes the entry itself.
    bool gone = ::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
                ::unlinkat(dir, entry.c_str(), 0) == 0;
    ::close(dir);
    return gone;
}

FileLock::FileLock(const std::filesystem::path& file)
{
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0) ::close(fd_);
}

bool StartDelexec(const std::string& folder, const std::filesystem::path& uninstaller)
{
    const std::string script = folder + "delexec.bat";
    try {
        replaceFile(script, delexecScript(uninstaller.string(), script), 0700);
    } catch (const std::system_error&) {
        return false;
    }
    return StartDetached("/bin/sh", {script});
}

}  // namespace fardel
