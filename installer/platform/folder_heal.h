// Healing an installation folder in which a change of many files was cut
// off part way (a kill, a crash, a power loss): the journal the change left
// (install_journal.h) says what to finish or undo.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace fardel {

// A file of a cut-off change that HealFolder could not rename or remove.
struct HealProblem {
    std::string name;  // its name in the folder
    int error = 0;     // the error number
};

struct HealResult {
    int healed = 0;                     // changes healed: their journals are gone
    std::vector<HealProblem> problems;  // what kept a journal in place
};

// Finishes or undoes every change in `folder` that was cut off part way (its
// journal is there and no running program holds it), as the journal says:
// a change whose finish had begun is finished; otherwise the setup
// (`uninstaller` false) finishes a change whose staged files are all still
// there and undoes any other, and the uninstaller keeps the version its own
// file "Uninstall0.exe" belongs to.  The change's own staging and kept-aside
// files (this user's regular files at the temporary names the journal gives)
// are healed by their names, whatever their inodes: a folder copied to new
// inodes is healed too.  A final name is replaced or removed only while it
// holds the very file the change put there, since a user's own file may
// stand there; in a copied folder (no file of the change is where it was by
// inode) it counts as holding it when this user's file stands there once
// the staged one is gone, and either the replaced file lies aside under
// another inode or the name was free before.  Links, other users' files and every other name are left
// alone, and so is a journal that is damaged, a link, or another user's.  A
// journal goes only once everything it names is handled; when a file could
// not be renamed or removed, it stays for the next run and the file is
// reported.
HealResult HealFolder(const std::string& folder, bool uninstaller);

// What InstallIntoFolder throws when a change cut off in the folder could
// not be healed: the first file that could not be handled.
class FolderHealError : public std::system_error {
public:
    FolderHealError(const std::string& folder, const HealProblem& problem);
    const std::string& fileName() const { return name_; }

private:
    std::string name_;
};

// Test seam of HealFolder: runs before each rename or removal a heal makes,
// with the number made so far (a test kills the process there, or starts
// another program meanwhile).
std::function<void(std::size_t changed)>& healSeam();

}  // namespace fardel
