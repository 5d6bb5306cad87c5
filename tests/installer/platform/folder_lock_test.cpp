// The installation folder's lock file: what a FolderLock makes, takes over
// or leaves alone at its name, so that only a user who can change the folder
// ever holds its lock, and nothing at the name is followed or changed.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "folder_lock.h"
#include "sandbox.h"
#include "store_intruder.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;
using State = FolderLock::State;

// The user the other-user cases hand files to: cloudsdk, else nobody.
std::pair<uid_t, gid_t> otherUser()
{
    const passwd* other = ::getpwnam("cloudsdk");
    return other != nullptr ? std::pair{other->pw_uid, other->pw_gid} : std::pair<uid_t, gid_t>{65534, 65534};
}

void chownToOther(const fs::path& path)
{
    const auto [uid, gid] = otherUser();
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
}

std::string octal(unsigned mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

// What lies at the lock's name: kind, owner, mode and bytes ("" for nothing).
std::string look(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";
    const char* kind = S_ISREG(st.st_mode)   ? "file"
                       : S_ISDIR(st.st_mode) ? "folder"
                       : S_ISLNK(st.st_mode) ? "link"
                                             : "other";
    std::string text =
        std::string(kind) + " of " + std::to_string(st.st_uid) + " mode " + octal(st.st_mode & 07777);
    if (S_ISREG(st.st_mode)) text += " \"" + test::readFile(path) + "\"";
    if (S_ISLNK(st.st_mode)) text += " -> " + fs::read_symlink(path).string();
    return text;
}

// Each thing a program may find at the lock's name, and what the lock does
// with it: a link (never followed) or an empty file not this user's alone (a
// killed run's) gives way to a new lock file; anything else stays as it is
// while the work goes on unlocked.
TEST(FolderLock, WhatLiesAtItsNameIsNeverFollowedOrChanged)
{
    test::TempFolder root;
    const fs::path victim = root.write("victim.txt", "keep");
    ::chmod(victim.c_str(), 0644);
    const fs::path made = root.file("made-through-a-link");
    struct Case {
        const char* what;
        std::function<void(const fs::path& at)> plant;
        State state;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, State::Held},
        {"a link to a file", [&](const fs::path& at) { fs::create_symlink(victim, at); }, State::Held},
        {"a dangling link", [&](const fs::path& at) { fs::create_symlink(made, at); }, State::Held},
        {"an empty file others may read",
         [](const fs::path& at) {
             test::writeFile(at, "");
             ::chmod(at.c_str(), 0644);
         },
         State::Held},
        {"another user's empty file",
         [](const fs::path& at) {
             test::writeFile(at, "");
             ::chmod(at.c_str(), 0600);
             chownToOther(at);
         },
         State::Held, true},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }, State::Unlocked},
        {"a file with bytes", [](const fs::path& at) { test::writeFile(at, "the user's"); }, State::Unlocked},
        {"a named pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         State::Unlocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) continue;  // (only root can give a file away)
        const fs::path folder = root.file("app");
        fs::create_directory(folder);
        const fs::path at = folder / kFolderLockName;
        c.plant(at);
        const std::string planted = look(at);
        {
            const FolderLock lock(folder.string());
            EXPECT_EQ(lock.state(), c.state);
            if (c.state == State::Held) {
                // This user's empty file that no one else may open, the one it holds.
                EXPECT_EQ(look(at), "file of " + std::to_string(::geteuid()) + " mode 0600 \"\"");
                EXPECT_EQ(identityOf(at.string()), lock.file());
            } else {
                EXPECT_EQ(look(at), planted);
                EXPECT_EQ(lock.file(), std::nullopt);
            }
        }
        // A lock file it made goes with the lock; what it left alone stays.
        EXPECT_EQ(look(at), c.state == State::Held ? "" : planted);
        EXPECT_EQ(look(victim), "file of " + std::to_string(::geteuid()) + " mode 0644 \"keep\"");
        EXPECT_FALSE(fs::exists(fs::symlink_status(made)));
        fs::remove_all(folder);
    }
}

// A lock file root's run left in a user's folder (only root may open it)
// gives way to the user's own: the user's setups are not left to work
// unlocked there for ever.
TEST(FolderLock, RootsLeftoverGivesWayToTheFoldersUser)
{
    if (::geteuid() != 0) GTEST_SKIP() << "leaving a file of another user needs root";
    test::TempFolder root;
    const fs::path folder = root.file("app");
    fs::create_directory(folder);
    const test::FolderOpenToOthers open(folder);
    chownToOther(folder);
    test::writeFile(folder / kFolderLockName, "");
    ::chmod((folder / kFolderLockName).c_str(), 0600);
    const auto [uid, gid] = otherUser();
    const std::string name = folder.string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        bool held = false;
        {
            const FolderLock lock(name);
            held = lock.state() == State::Held;
        }
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the user's lock was not held; 2: could not become the user";
    EXPECT_EQ(look(folder / kFolderLockName), "");
}

}  // namespace
}  // namespace fardel
