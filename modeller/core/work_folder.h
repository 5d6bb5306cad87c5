// The modeller's work folder: where the files it writes while it runs and
// reads back later (undo levels, the blank pictures of added elements) go,
// so the program folder is only read and two running copies never share a
// file.
//
//   $XDG_CACHE_HOME/Tavro3D/          (default ~/.cache/Tavro3D/), mode 0700
//       .lock                         held while a copy scans or creates
//       run-XXXXXX/                   one per running copy, mode 0700
//           .owner                    locked (flock) for as long as its copy runs
//           0temp_3.dat ...           the copy's own files
//
// A subfolder whose ".owner" lock can be taken belongs to a copy that is no
// longer running (the kernel drops a lock with its process, whatever way the
// process ended) and is removed by the next copy that opens its own.
#pragma once

#include <filesystem>
#include <string>

namespace tavro {

// The folder under which every running copy makes its subfolder, from the
// environment: $XDG_CACHE_HOME/Tavro3D when that is an absolute path, else
// $HOME/.cache/Tavro3D; empty when neither gives an absolute path.
std::filesystem::path defaultWorkFolderBase();

class WorkFolder {
public:
    // Makes a fresh subfolder of `base` for this copy (creating `base` when
    // missing) and removes the subfolders of copies that no longer run.
    // On failure ok() is false, error() says why, and path() names a folder
    // that does not exist, so writes into it fail rather than land elsewhere.
    explicit WorkFolder(const std::filesystem::path& base);
    // Releases the lock and removes the subfolder with everything in it.
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool ok() const { return ok_; }
    // This copy's subfolder.
    const std::filesystem::path& path() const { return path_; }
    // The folder the subfolder was to be made in.
    const std::filesystem::path& base() const { return base_; }
    // Why the folder could not be made (empty when ok()).
    const std::string& error() const { return error_; }
    // Subfolders of dead copies removed when this one was made.
    int staleRemoved() const { return staleRemoved_; }

private:
    std::filesystem::path base_;
    std::filesystem::path path_;
    std::string error_;
    int ownerLock_ = -1;  // descriptor holding the ".owner" lock
    int staleRemoved_ = 0;
    bool ok_ = false;
};

// The message shown once at start-up when the work folder cannot be made.
std::string workFolderErrorMessage(const WorkFolder& folder);

// The name of the blank picture an added element starts from: "circ" + n +
// ".bmp".  The modeller writes it into its work folder for every n from 1 on;
// "circ0.bmp" ships with the program.
std::string BlankTextureName(int element);

// Where a picture name the modeller keeps (`TextureFileName`) is read from:
// a name with a folder in it as it stands; a blank picture the modeller
// writes while it runs ("circ" + n + ".bmp" with n >= 1, n in decimal
// without leading zeros) in the work folder; any other bare name, such as
// the pictures that ship with the program ("circ0.bmp" among them), in the
// program folder.
std::filesystem::path PictureFilePath(const std::string& name, const std::filesystem::path& programFolder,
                                      const std::filesystem::path& workFolder);

}  // namespace tavro
