// File operations of the setup and the uninstaller that must not be fooled
// by what already lies in a folder: the installation's files put in place
// all at once or not at all, replacing a file without writing through a
// link, and deleting a listed file without following a link or removing a
// folder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "folder_heal.h"
#include "install_plan.h"

namespace fardel {

// The uninstaller's file name in the installation folder.
inline constexpr const char* kUninstallerName = "Uninstall0.exe";

// Changes a set of files in one folder all at once, or not at all.
//
// stage() writes each new file under a temporary name of its own, made
// exclusively in the same folder (a name that is taken, or a link planted
// there, is never opened), while every old file keeps its name.  commit()
// then renames them over their names, one after another, keeping each file it
// replaces under another temporary name until all are in place; when a
// rename fails, every name taken so far gets its old file back (or is
// removed again when it was free) and the error is thrown.  A FolderUpdate
// that ends without a commit removes its temporary files: the folder is as
// it was.  Nothing else in the folder is touched.
//
// Should the process die part way, a journal beside the files (see
// install_journal.h) tells HealFolder what to finish or undo: it is made
// with the first staged file, names each staging file before it is made,
// and gets every rename the commit is about to do, synced with the folder,
// before the first one.  It goes when the change is complete or undone.  The
// journal is locked while its change runs, so a live change is never healed.
class FolderUpdate {
public:
    // Opens `folder`.  Throws std::system_error.
    explicit FolderUpdate(const std::string& folder);
    ~FolderUpdate();
    FolderUpdate(const FolderUpdate&) = delete;
    FolderUpdate& operator=(const FolderUpdate&) = delete;

    // Writes the new bytes of `name` (a plain file name).  It refuses what
    // writing the file itself would: a folder or anything but a file or a
    // link at the name, or a file there without write permission.  The new
    // file keeps the permission bits of a file it replaces (not those of a
    // link's target), else it gets the usual ones; with `executable`, execute
    // bits are added wherever read bits are.  Staging a name again replaces
    // what was staged for it.  Throws std::system_error.
    void stage(const std::string& name, std::string_view data, bool executable);

    // Puts every staged file in place (see above).  Throws std::system_error
    // with every name as it was before.
    void commit();

private:
    struct Staged {
        std::string name;
        std::string temp;
        dev_t device = 0;
        ino_t inode = 0;
    };
    struct Placed {
        std::string name;
        std::string keptAside;  // the replaced file's temporary name; "" when the name was free
        dev_t device = 0;
        ino_t inode = 0;
    };
    // Waits until the staged file's bytes are on the disk; an error number, else 0.
    int syncStaged(const Staged& file) const;
    Placed place(const Staged& file, const std::string& keptAside);
    void putBack(const std::vector<Placed>& placed);
    [[noreturn]] void fail(int error, const std::string& name) const;
    void openJournal();
    void appendToJournal(const std::string& text);
    void endJournal();

    std::string folder_;
    int dir_ = -1;
    std::vector<Staged> staged_;
    std::string journal_;  // the journal's name; "" while there is none
    int journalFd_ = -1;
    bool abandoned_ = false;
};

// What FolderUpdate and InstallIntoFolder throw: the error and the path, with
// the file name it concerns ("" when it concerns the folder itself).
class FolderUpdateError : public std::system_error {
public:
    FolderUpdateError(int error, const std::string& folder, const std::string& name);
    const std::string& fileName() const { return name_; }

private:
    std::string name_;
};

// Test and measuring seams of FolderUpdate::commit.
struct CommitSeams {
    // Runs before each rename with the number of files renamed so far, and
    // once more after the last; returning false abandons the change there as
    // a kill would (nothing more is renamed or removed, the journal stays)
    // and commit throws ECANCELED.
    std::function<bool(std::size_t renamed)> beforeRename;
    // Leaves the journal out, only to measure what it costs.
    bool withoutJournal = false;
};
CommitSeams& commitSeams();

// The installation's files in `folder` (ending in '/'; created with its
// missing parents), all or nothing, after healing what a setup cut off there
// left (HealFolder): every file of `plan`, then the uninstaller with the
// bytes `uninstaller`.  `progress` runs after each file of the plan is
// written, with its path.  The current folder stays as it is.  The caller
// holds the folder's lock (FolderLock).
// Throws std::system_error (a FolderUpdateError naming the file when one
// file failed, a FolderHealError when a cut-off change could not be healed)
// with the folder as it was.
void InstallIntoFolder(const std::string& folder, const FilePlan& plan, std::string_view uninstaller,
                       const std::function<void(const PlannedFile&, const std::string&)>& progress);

// Why no file can be made in `folder`: "" when one can.  It makes a file of a
// new name there exclusively and removes it again.
std::string folderWriteProblem(const std::string& folder);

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
// (the link itself, never its target).  Refuses a folder and a name that is
// not a plain file name.  True when no entry of that name is left: it was
// removed, or nothing was there.
bool DeleteFileInFolder(const std::string& folder, std::string_view name);

}  // namespace fardel
