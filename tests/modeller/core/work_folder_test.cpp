#include "work_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scoped_env.h"
#include "temp_dir.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

int countRunFolders(const fs::path& base)
{
    int n = 0;
    for (const auto& entry : fs::directory_iterator(base))
        if (entry.path().filename().string().starts_with("run-")) ++n;
    return n;
}

TEST(WorkFolder, EachCopyGetsItsOwnPrivateFolderRemovedAtTheEnd)
{
    test::TempDir dir;
    const fs::path base = dir.path() / "cache" / "Tavro3D";
    fs::path first;
    {
        WorkFolder a(base), b(base);
        ASSERT_TRUE(a.ok()) << a.error();
        ASSERT_TRUE(b.ok()) << b.error();
        EXPECT_NE(a.path(), b.path());
        EXPECT_EQ(a.path().parent_path(), base);
        EXPECT_TRUE(fs::is_directory(a.path()));
        // A running copy's folder is not taken for a dead one's.
        EXPECT_EQ(b.staleRemoved(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(base.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        first = a.path();
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(countRunFolders(base), 0);
}

// A copy that dies without shutting down leaves its folder; the kernel drops
// its lock, and the next copy removes the folder.
TEST(WorkFolder, NextCopyRemovesTheFolderOfADeadOne)
{
    test::TempDir dir;
    const fs::path base = dir.path() / "Tavro3D";
    WorkFolder running(base);
    ASSERT_TRUE(running.ok());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WorkFolder dying(base);
        std::FILE* f = std::fopen((dying.path() / "0temp_3.dat").c_str(), "w");
        if (f) std::fclose(f);
        _exit(dying.ok() ? 0 : 1);  // no destructor: as if killed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(countRunFolders(base), 2);

    // Besides the dead copy's folder: one never finished (no lock file), and
    // a link pointing elsewhere, which is not followed.
    fs::create_directory(base / "run-halfmade");
    test::TempDir outside;
    outside.write("keep.txt", "mine");
    fs::create_directory_symlink(outside.path(), base / "run-link");

    WorkFolder next(base);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.staleRemoved(), 2);
    EXPECT_TRUE(fs::is_directory(running.path()));
    EXPECT_TRUE(fs::exists(outside.file("keep.txt")));
    EXPECT_EQ(countRunFolders(base), 3);  // running, next, the link
}

TEST(WorkFolder, FolderThatCannotBeMadeIsReported)
{
    test::TempDir dir;
    const fs::path blocker = dir.write("Tavro3D", "a file where the folder should be");
    WorkFolder f(blocker);
    EXPECT_FALSE(f.ok());
    EXPECT_FALSE(f.error().empty());
    EXPECT_FALSE(fs::exists(f.path()));  // writes into it fail
    const std::string message = workFolderErrorMessage(f);
    EXPECT_NE(message.find(blocker.string()), std::string::npos);
    EXPECT_NE(message.find("Undo"), std::string::npos);

    WorkFolder relative("relative/Tavro3D");
    EXPECT_FALSE(relative.ok());
    EXPECT_TRUE(f.path().is_absolute());
    EXPECT_TRUE(relative.path().is_absolute());
    EXPECT_FALSE(fs::exists(relative.path()));
}

TEST(WorkFolder, BaseComesFromTheXdgCacheOrHome)
{
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv cache("XDG_CACHE_HOME", "/var/cache/me");
        EXPECT_EQ(defaultWorkFolderBase(), fs::path("/var/cache/me/Tavro3D"));
    }
    for (const char* ignored : {"", "relative/cache"}) {
        ScopedEnv cache("XDG_CACHE_HOME", ignored);
        EXPECT_EQ(defaultWorkFolderBase(), fs::path("/home/someone/.cache/Tavro3D"));
    }
    ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(defaultWorkFolderBase(), fs::path("/home/someone/.cache/Tavro3D"));
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_TRUE(defaultWorkFolderBase().empty());
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// Pictures the modeller writes while it runs are read back from the work
// folder; the ones that ship with it, and names with a folder, stay where
// they are.
TEST(WorkFolder, PictureNamesResolveWhereTheirFilesAre)
{
    const fs::path program = "/opt/tavro", work = "/home/u/.cache/Tavro3D/run-x";
    struct Case {
        std::string name;
        fs::path resolved;
    };
    const Case cases[] = {
        {BlankTextureName(1), work / "circ1.bmp"},    {"circ12.bmp", work / "circ12.bmp"},
        {BlankTextureName(0), program / "circ0.bmp"},  // ships with the program
        {"circ01.bmp", program / "circ01.bmp"},        // never written by the modeller
        {"circ.bmp", program / "circ.bmp"},           {"circ1.BMP", program / "circ1.BMP"},
        {"round.tga", program / "round.tga"},         {"/pictures/circ1.bmp", "/pictures/circ1.bmp"},
        {"pictures/circ1.bmp", "pictures/circ1.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureFilePath(c.name, program, work), c.resolved);
    }
}

}  // namespace
}  // namespace tavro
