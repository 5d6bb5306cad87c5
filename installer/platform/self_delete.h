// The uninstaller's last step: removing its own file once its work is done.
#pragma once

#include <filesystem>
#include <string>

namespace fardel {

class FolderLock;

// Writes "delexec.bat" into `folder` (ending in '/') and starts it detached
// with sh.  The script removes `uninstaller` while that name still holds the
// file it holds now, then the folder's lock file, then itself.  `lock` (held,
// or with no lock to be had) is handed to the script, which holds it until it
// ends, so no setup works in the folder before the uninstaller's file is
// gone.  True when the script was written and started; otherwise `lock` is
// still this program's.
bool StartDelexec(const std::string& folder, const std::filesystem::path& uninstaller, FolderLock& lock);

}  // namespace fardel
