/*
 * Hands the uninstaller's removal to a detached sh script. The script is built from a SelfDelete
 * record of the uninstaller, the folder's lock file and their device:inode identities, and started
 * with the lock's descriptor as its descriptor 3.
 */
#include "self_delete.h"

#include <system_error>

#include "folder_lock.h"
#include "install_files.h"
#include "install_plan.h"
#include "start_program.h"

namespace fardel {
namespace {

// "device:inode", as stat -c %d:%i prints it; "" for none.
std::string identityText(const std::optional<FileIdentity>& id)
{
    if (!id) return {};
    return std::to_string(static_cast<unsigned long long>(id->device)) + ":" +
           std::to_string(static_cast<unsigned long long>(id->inode));
}

}  // namespace

bool StartDelexec(const std::string& folder, const std::filesystem::path& uninstaller, FolderLock& lock)
{
    SelfDelete what;
    what.uninstaller = uninstaller.string();
    what.uninstallerId = identityText(identityOf(what.uninstaller));
    what.script = folder + "delexec.bat";
    if (lock.file()) {
        what.lockFile = folder + kFolderLockName;
        what.lockFileId = identityText(lock.file());
    }
    try {
        replaceFile(what.script, delexecScript(what), 0700);
    } catch (const std::system_error&) {
        return false;
    }
    if (!StartDetachedPassing("/bin/sh", {what.script}, lock.descriptor())) return false;
    // Reached only after the start succeeded, so every earlier false leaves the lock held by this
    // program.
    lock.handOver();
    return true;
}

}  // namespace fardel
