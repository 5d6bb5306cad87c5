// Test helpers for the installer: a sandboxed HOME and temporary folders.
#pragma once

#include <filesystem>
#include <string>

namespace fardel::test {

// A fresh temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    // Writes bytes to path() / name; returns the full path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// The whole content of a file ("" when missing).
std::string readFile(const std::filesystem::path& file);
// Writes a file whole.
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// Points HOME at a fresh folder and unsets every XDG_* variable for the life
// of the object; the previous HOME comes back afterwards.
class SandboxHome {
public:
    SandboxHome();
    ~SandboxHome();
    const std::filesystem::path& path() const { return home_.path(); }

private:
    TempFolder home_;
    std::string oldHome_;
};

// The hostile local user of the link tests plants links in folders it owns.
// Running as root that user is "cloudsdk" (when it exists): `giveToPlanter`
// hands a folder, a file or a link (the link itself) to it.  Running as
// anyone else the test's own folders stand in, and it does nothing.
void giveToPlanter(const std::filesystem::path& path);
// Plants a symbolic link at `at` pointing to `target`, owned by the planter.
void plantLink(const std::filesystem::path& target, const std::filesystem::path& at);

// Copies `folder` to new inodes at the same path, as a backup put back or a
// move to another disk leaves it (a sibling folder is used on the way).
void copyToNewInodes(const std::filesystem::path& folder);

// Restores the current folder when it goes out of scope.
class KeepCurrentFolder {
public:
    KeepCurrentFolder() : saved_(std::filesystem::current_path()) {}
    ~KeepCurrentFolder() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

}  // namespace fardel::test
