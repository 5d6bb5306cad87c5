/*
 * Checks the helpers around undo level files: the two file names of a level, recognising exactly
 * those names, deleting only matching regular files from a folder, and reading the process's
 * resident memory. A level's name is the element number, temp, the level number and .dat, with an
 * underscore before the level number for one of the two files and none for the other.
 */
#include "undo_files.h"

#include <gtest/gtest.h>

#include "process_info.h"
#include "status_bar.h"
#include "temp_dir.h"

namespace tavro {
namespace {

TEST(UndoFiles, NamesOfBothFilesOfALevel)
{
    EXPECT_EQ(undoLevelFileName(0, 5, true), "0temp_5.dat");
    EXPECT_EQ(undoLevelFileName(0, 5, false), "0temp5.dat");
    EXPECT_EQ(undoLevelFileName(12, 17, true), "12temp_17.dat");
}

TEST(UndoFiles, RecognisesOnlyLevelFileNames)
{
    struct Case {
        const char* name;
        bool match;
    };
    // A match needs leading digits, then lowercase temp, at most one underscore, at least one
    // digit and exactly .dat to the end. A missing leading number, a letter among the digits,
    // uppercase or any trailing character fails.
    const Case cases[] = {
        {"0temp_5.dat", true},   {"0temp5.dat", true},    {"3temp_17.dat", true},
        {"12temp2.dat", true},   {"temp_5.dat", false},   {"0temp_.dat", false},
        {"0temp__5.dat", false}, {"0temp_5.DAT", false},  {"0temp_5.dat.bak", false},
        {"x0temp_5.dat", false}, {"0Temp_5.dat", false},  {"0temp_5a.dat", false},
        {"notes.dat", false},    {"0temp_5.dat ", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUndoLevelFileName(c.name), c.match);
    }
}

// Guards the teardown against deleting user files that happen to end in ".dat".
TEST(UndoFiles, TeardownDeletesOnlyUndoLevelFiles)
{
    test::TempDir dir;
    dir.write("0temp_3.dat", "g");
    dir.write("0temp3.dat", "a");
    dir.write("2temp_17.dat", "g");
    dir.write("scores.dat", "user data");
    dir.write("ball6.rvx", "model");
    std::filesystem::create_directory(dir.file("1temp_4.dat"));  // a folder is never removed

    // The count returned is the number of files removed: the three level files go, while the user
    // data, the model and the folder stay.
    EXPECT_EQ(deleteUndoLevelFiles(dir.path()), 3);
    EXPECT_FALSE(std::filesystem::exists(dir.file("0temp_3.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("0temp3.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("2temp_17.dat")));
    EXPECT_EQ(test::TempDir::read(dir.file("scores.dat")), "user data");
    EXPECT_TRUE(std::filesystem::exists(dir.file("ball6.rvx")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("1temp_4.dat")));

    // A second run (the close handler and the destructor both run it) finds nothing.
    EXPECT_EQ(deleteUndoLevelFiles(dir.path()), 0);
}

TEST(UndoFiles, MissingFolderIsIgnored)
{
    test::TempDir dir;
    // A folder that does not exist deletes nothing and reports 0.
    EXPECT_EQ(deleteUndoLevelFiles(dir.file("gone")), 0);
}

TEST(ProcessInfo, ResidentMemoryIsReportedAndTrimmingIsHarmless)
{
    const uint64_t before = ProcessMemoryUsed();
    EXPECT_GT(before, 1024u * 1024u);  // any live process holds more than a megabyte
    EXPECT_EQ(before % 1024u, 0u);     // whole pages
    TrimWorkingSet();
    EXPECT_GT(ProcessMemoryUsed(), 0u);
}

}  // namespace
}  // namespace tavro
