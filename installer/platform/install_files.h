// File operations of the setup and the uninstaller that must not be fooled
// by what already lies in a folder: replacing a file without writing through
// a link, deleting a listed file without following a link or removing a
// folder, and removing the uninstaller after it has ended.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fardel {

// Writes `data` to a new file beside `file` and renames it over `file`, so a
// link or file at that name is replaced, never written through (through
// ReplaceFile, the one way the installer writes a file).  `mode` is the
// file's permission bits afterwards.  Throws std::system_error.
void replaceFile(const std::filesystem::path& file, std::string_view data, unsigned mode = 0644);

// Writes a copy for reference into a folder others share (the temporary
// folder): a new file of mode 0600 only this user can read.  What another
// user (or a link) holds at that name is neither followed nor replaced: the
// copy is then refused with EEXIST.  Throws std::system_error.
void writeTempCopy(const std::filesystem::path& file, std::string_view data);

// Deletes the entry `name` of `folder` when it is a file or a symbolic link
// (the link itself, never its target).  Refuses a folder, a name that is not
// a plain file name, and anything missing.  True when the entry is gone.
bool DeleteFileInFolder(const std::string& folder, std::string_view name);

// An exclusive lock on a file, held until the object ends (or the process
// does).  The uninstaller holds one on its own file so "delexec.bat" can wait
// for its end.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes "delexec.bat" into `folder` (ending in '/') and starts it detached
// with sh: it waits until the lock on `uninstaller` is released, removes the
// uninstaller and then itself.  True when the script was written and started.
bool StartDelexec(const std::string& folder, const std::filesystem::path& uninstaller);

}  // namespace fardel
