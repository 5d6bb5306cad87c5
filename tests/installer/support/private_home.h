// Tests of a program run by root with another user's environment.  The test
// starts itself again as a child in a mount namespace of its own with an
// empty file system over the effective user's home from the user database,
// so whatever the child writes there never reaches the real home folder.
// Running as root the namespace is a plain one; running as anyone else it
// sits in a user namespace of its own, where the test's user is user 0.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fardel::test {

// The environment variable that tells the child what its parent prepared.
inline constexpr const char* kPrivateHomeChild = "FARDEL_PRIVATE_HOME_CHILD";

// The home folder of user 0 in the user database (the child's effective user
// in either kind of namespace); empty when there is none.
inline std::filesystem::path databaseHomeOfUser0()
{
    const passwd* pw = ::getpwuid(0);
    if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/') return {};
    return pw->pw_dir;
}

// The command that runs what follows it in a private mount namespace with a
// tmpfs over `home`; empty when this machine permits neither kind.
inline std::vector<std::string> privateHomeCommand(const std::filesystem::path& home)
{
    const std::string overHome = "mount -t tmpfs -o mode=0700 none \"$0\"";
    for (const char* flags : {"-m", "-rm"}) {
        const std::string probe =
            std::string("unshare ") + flags + " sh -c '" + overHome + "' '" + home.string() + "' 2>/dev/null";
        if (std::system(probe.c_str()) == 0)
            return {"unshare", flags, "sh", "-c", overHome + " && exec \"$@\"", home.string()};
    }
    return {};
}

// Runs this test program's test `name` ("Suite.Test") as a child in the
// private home, with kPrivateHomeChild set to `value`; true when it passed.
// `command` is what privateHomeCommand gave.
inline bool runChildInPrivateHome(std::vector<std::string> command, const std::string& name,
                                  const std::string& value)
{
    command.insert(command.end(),
                   {"env", std::string(kPrivateHomeChild) + "=" + value, "QT_QPA_PLATFORM=offscreen",
                    std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name});
    std::string line;
    for (const std::string& arg : command) line += "'" + arg + "' ";
    return std::system(line.c_str()) == 0;
}

// In the child: whether `home` is the empty file system the parent mounted
// (the guard before anything is written there).
inline bool isPrivateHome(const std::filesystem::path& home)
{
    struct statfs fs {};
    constexpr long kTmpfsMagic = 0x01021994;
    return ::statfs(home.c_str(), &fs) == 0 && fs.f_type == kTmpfsMagic;
}

// Every name below `root` with its kind, owner, mode and content (a link's
// target): two listings differ when anything below `root` changed.
inline std::map<std::string, std::string> treeListing(const std::filesystem::path& root)
{
    std::map<std::string, std::string> listing;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        std::ostringstream entry;
        entry << "uid " << st.st_uid << " mode " << std::oct << st.st_mode << std::dec;
        if (S_ISLNK(st.st_mode)) {
            entry << " -> " << std::filesystem::read_symlink(it->path(), ec).string();
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            entry << " " << in.rdbuf();
        }
        listing[it->path().lexically_relative(root).string()] = entry.str();
    }
    return listing;
}

// The names below `root` owned by `uid` (never following a link).
inline std::vector<std::string> namesOwnedBy(const std::filesystem::path& root, uid_t uid)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && st.st_uid == uid) names.push_back(it->path().string());
    }
    return names;
}

}  // namespace fardel::test
