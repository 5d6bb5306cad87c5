#include "file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

size_t entries(const fs::path& folder)
{
    return size_t(std::distance(fs::directory_iterator(folder), {}));
}

// Whether a folder holds a hidden (temporary) file.
bool holdsTemporary(const fs::path& folder)
{
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".")) return true;
    return false;
}

// Guards saving onto a symbolic link, which replaced the link by a new file
// and left the file it pointed to as it was: the save updates the file at
// the end of the links, beside which it is written, and every link stays.
TEST(FileReplace, SavingOntoALinkUpdatesTheFileItPointsTo)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;  // link, what it points to
        const char* saved;                                       // the name saved to
        const char* updated;                                     // the file that gets the bytes
    };
    const Case cases[] = {
        {"link beside its file", {{"a/pic.bmp", "real.bmp"}}, "a/pic.bmp", "a/real.bmp"},
        {"relative link into another folder", {{"a/pic.bmp", "../b/real.bmp"}}, "a/pic.bmp", "b/real.bmp"},
        {"absolute link", {{"a/pic.bmp", "@/b/real.bmp"}}, "a/pic.bmp", "b/real.bmp"},
        {"chain of links",
         {{"a/pic.bmp", "../b/next.bmp"}, {"b/next.bmp", "real.bmp"}},
         "a/pic.bmp",
         "b/real.bmp"},
        {"dangling link creates its file", {{"a/pic.bmp", "../b/new.bmp"}}, "a/pic.bmp", "b/new.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::create_directory(dir.path() / "a");
        fs::create_directory(dir.path() / "b");
        for (const char* file : {"a/real.bmp", "b/real.bmp"}) {
            dir.write(file, "old");
            ::chmod((dir.path() / file).c_str(), 0640);
        }
        for (const auto& [link, to] : c.links) {
            const std::string target = to[0] == '@' ? (dir.path() / (to + 2)).string() : to;
            fs::create_symlink(target, dir.path() / link);
        }
        std::string error;
        ASSERT_TRUE(ReplaceFile((dir.path() / c.saved).string(), "new", error)) << error;
        EXPECT_EQ(test::TempDir::read(dir.path() / c.updated), "new");
        for (const auto& [link, to] : c.links) EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
        EXPECT_FALSE(holdsTemporary(dir.path() / "a") || holdsTemporary(dir.path() / "b"));
        struct stat st {};
        ::stat((dir.path() / c.updated).c_str(), &st);
        if (std::string(c.updated).ends_with("real.bmp")) {
            EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
        }
    }
}

// A link that leads back to itself is refused with a clear reason, and
// nothing is written.
TEST(FileReplace, LinkLoopIsRefused)
{
    test::TempDir dir;
    fs::create_symlink("b.bmp", dir.path() / "a.bmp");
    fs::create_symlink("a.bmp", dir.path() / "b.bmp");
    std::string error;
    const std::string name = (dir.path() / "a.bmp").string();
    EXPECT_FALSE(ReplaceFile(name, "new", error));
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "a.bmp"));
    EXPECT_EQ(entries(dir.path()), 2u);
}

}  // namespace
}  // namespace tavro
