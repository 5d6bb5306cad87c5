// Two versions of a small installation for the tests of the installer's
// file changes (v2 replaces two of v1's files, keeps one of v1's, old.txt,
// and adds two of its own), and what a folder holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "folder_lock.h"
#include "install_files.h"
#include "install_journal.h"
#include "install_plan.h"
#include "sandbox.h"

namespace fardel::test {

// A folder's entries by name, with their bytes.
using Contents = std::map<std::string, std::string>;

// Every entry of `folder` with its bytes (a link as "-> target", a folder as "folder").
inline Contents folderContents(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    Contents contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        contents[entry.path().filename().string()] = fs::is_symlink(status)
                                                         ? "-> " + fs::read_symlink(entry.path()).string()
                                                     : fs::is_directory(status) ? "folder"
                                                                                : readFile(entry.path());
    }
    return contents;
}

struct Version {
    Contents files;
    std::string uninstaller;
    FilePlan plan() const
    {
        FilePlan plan;
        for (const auto& [name, data] : files) plan.files.push_back({0, name, data, false});
        return plan;
    }
    // The folder holding this version whole, beside `others`.
    Contents whole(Contents others) const
    {
        for (const auto& [name, data] : files) others[name] = data;
        others[kUninstallerName] = uninstaller;
        return others;
    }
};

// The installer's own names in `folder`, sorted: its temporary files and its lock file.
inline std::vector<std::string> installersOwn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        bool own = name == kFolderLockName;
        for (TemporaryKind kind :
             {TemporaryKind::Staged, TemporaryKind::KeptAside, TemporaryKind::Journal, TemporaryKind::Probe})
            own = own || isTemporaryName(name, kind);
        if (own) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline const Version kV1{{{"Demo", "one"}, {"data.bin", "first"}, {"old.txt", "only in one"}}, "U1"};
inline const Version kV2{
    {{"Demo", "two"}, {"data.bin", "second"}, {"more.txt", "two more"}, {"new.txt", "only in two"}}, "U2"};
inline constexpr std::size_t kV2Renames = 5;  // four files and the uninstaller

}  // namespace fardel::test
