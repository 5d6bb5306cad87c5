// The start-up step: current folder, relocation off read-only media and the
// "temp0a0.exe" replacement, with program starts recorded instead of run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "exe_mod.h"
#include "exe_mod_startup.h"
#include "sandbox.h"

namespace fardel {
namespace {

struct Started {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { ExeImage.assign({}); }
    void TearDown() override
    {
        ExeImage.assign({});
        SetExecutablePath({});
    }

    // A context for a program `name` in the program folder with `args`;
    // starts are recorded, the write-permission change answers `chmodError`.
    ExeModContext context(const std::string& name, std::vector<std::string> args, int chmodError = 0)
    {
        ExeModContext c;
        c.executable = programs_.path() / name;
        if (!std::filesystem::exists(c.executable))
            test::writeFile(c.executable,
                            "\x7f"
                            "ELF program bytes");
        c.arguments = std::move(args);
        c.home = home_.path();
        c.start = [this](const std::filesystem::path& p, const std::vector<std::string>& a) {
            started_.push_back({p, a});
            return true;
        };
        c.makeWritable = [chmodError](const std::filesystem::path& p) {
            if (chmodError != 0) return chmodError;
            std::filesystem::permissions(p, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
            return 0;
        };
        c.deleteTries = 5;
        c.report = [this](const std::string& text) { reports_.push_back(text); };
        return c;
    }

    test::KeepCurrentFolder keep_;
    test::TempFolder programs_, home_;
    std::vector<Started> started_;
    std::vector<std::string> reports_;
};

TEST_F(StartupTest, MakesTheProgramFolderCurrent)
{
    EXPECT_FALSE(InitializeExeMod(context("Fardel", {})));
    EXPECT_EQ(std::filesystem::current_path(), programs_.path());
    EXPECT_TRUE(started_.empty());
}

TEST_F(StartupTest, ReadOnlyFileOnAWritableDiskLosesTheAttribute)
{
    auto c = context("Setup", {});
    std::filesystem::permissions(c.executable,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(InitializeExeMod(c));
    EXPECT_NE(std::filesystem::status(c.executable).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    EXPECT_TRUE(started_.empty());
}

TEST_F(StartupTest, ReadOnlyMediaRelocateToTheHomeFolder)
{
    auto c = context("Setup", {}, EROFS);
    std::filesystem::permissions(c.executable,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(InitializeExeMod(c));
    const auto target = home_.path() / "Setup" / "Setup";
    EXPECT_EQ(test::readFile(target),
              "\x7f"
              "ELF program bytes");
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].program, target);
    EXPECT_TRUE(started_[0].arguments.empty());

    // A copy that already exists is started as it is.
    test::writeFile(target, "older copy");
    started_.clear();
    ExeImage.assign({});
    EXPECT_TRUE(InitializeExeMod(c));
    EXPECT_EQ(test::readFile(target), "older copy");
    ASSERT_EQ(started_.size(), 1u);
}

TEST_F(StartupTest, RestartedProgramDeletesTheReplacement)
{
    test::writeFile(programs_.file("temp0a0.exe"), "new program");
    EXPECT_FALSE(InitializeExeMod(context("Fardel", {"deltemp"})));
    EXPECT_FALSE(std::filesystem::exists(programs_.file("temp0a0.exe")));
    // Nothing to delete: the loop ends at once.
    EXPECT_FALSE(InitializeExeMod(context("Fardel", {"deltemp"})));
    EXPECT_FALSE(InitializeExeMod(context("Fardel", {"DELTEMP"})));
}

TEST_F(StartupTest, ReplacementOverwritesTheProgramAndRestartsIt)
{
    const auto old = programs_.write("Fardel", "old program");
    auto c = context("TEMP0A0.exe", {old.string()});
    test::writeFile(c.executable,
                    "\x7f"
                    "ELF new program");
    EXPECT_TRUE(InitializeExeMod(c));
    EXPECT_EQ(test::readFile(old),
              "\x7f"
              "ELF new program");
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].program, old);
    EXPECT_EQ(started_[0].arguments, std::vector<std::string>{"deltemp"});
}

// A file error of a start-up step is reported and ends the program; nothing
// is thrown, nothing is started, nothing of the user's is touched.
TEST_F(StartupTest, RelocationOntoAPlainFileIsReported)
{
    const auto planted = home_.write("Setup", "my notes");
    auto c = context("Setup", {}, EROFS);
    std::filesystem::permissions(c.executable,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(InitializeExeMod(c));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find((planted / "Setup").string()), std::string::npos) << reports_[0];
    EXPECT_EQ(test::readFile(planted), "my notes");
    EXPECT_TRUE(started_.empty());
}

TEST_F(StartupTest, ReplacementTargetsThatAreNoFileAreReported)
{
    std::filesystem::create_directory(programs_.file("empty folder"));
    struct Case {
        const char* name;
        std::filesystem::path target;
    } cases[] = {
        {"a path in a missing folder", programs_.path() / "missing" / "Fardel"},
        {"an empty folder", programs_.file("empty folder")},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        reports_.clear();
        ExeImage.assign({});
        EXPECT_TRUE(InitializeExeMod(context("temp0a0.exe", {t.target.string()})));
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_NE(reports_[0].find(t.target.string()), std::string::npos) << reports_[0];
        EXPECT_TRUE(started_.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(programs_.path() / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(programs_.file("empty folder")));
}

// The old program is replaced only by a whole new one: an empty copy (nothing
// to write) leaves it as it was.
TEST_F(StartupTest, FailedReplacementKeepsTheOldProgram)
{
    const auto old = programs_.write("Fardel", "old program");
    auto c = context("temp0a0.exe", {old.string()});
    test::writeFile(c.executable, "");
    EXPECT_TRUE(InitializeExeMod(c));
    EXPECT_EQ(test::readFile(old), "old program");
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_TRUE(started_.empty());
}

// A link given as the target is itself replaced; the file it names is not touched.
TEST_F(StartupTest, ReplacementReplacesALinkItself)
{
    const auto elsewhere = home_.write("elsewhere", "not mine to change");
    const auto link = programs_.path() / "Fardel";
    std::filesystem::create_symlink(elsewhere, link);
    EXPECT_TRUE(InitializeExeMod(context("temp0a0.exe", {link.string()})));
    EXPECT_EQ(test::readFile(elsewhere), "not mine to change");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(link)));
    EXPECT_EQ(test::readFile(link),
              "\x7f"
              "ELF program bytes");
    EXPECT_EQ(started_.size(), 1u);
    EXPECT_TRUE(reports_.empty());
}

// Relocation with a HOME that is not absolute would land in the current
// folder: such a HOME counts as unset.
TEST_F(StartupTest, RelativeHomeCountsAsUnset)
{
    const std::string saved = std::getenv("HOME");
    ::setenv("HOME", "relative/home", 1);
    char name[] = "Fardel";
    char* argv[] = {name, nullptr};
    const auto home = currentExeModContext(1, argv).home;
    ::setenv("HOME", saved.c_str(), 1);
    EXPECT_TRUE(home.is_absolute()) << home;
}

// The retry loops are bounded: a target that cannot be deleted ends them.
TEST_F(StartupTest, UndeletableTargetEndsTheRetries)
{
    const auto stubborn = programs_.path() / "stubborn";
    std::filesystem::create_directories(stubborn / "content");
    auto c = context("temp0a0.exe", {stubborn.string()});
    EXPECT_TRUE(deleteWithRetries(programs_.path() / "absent", 3));
    EXPECT_FALSE(deleteWithRetries(stubborn, 3));
    EXPECT_TRUE(InitializeExeMod(c));
    EXPECT_TRUE(std::filesystem::is_directory(stubborn / "content"));
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(reports_.size(), 1u);
    // Without an argument there is nothing to replace.
    EXPECT_FALSE(InitializeExeMod(context("temp0a0.exe", {})));
}

}  // namespace
}  // namespace fardel

#include "start_program.h"

namespace fardel {
namespace {

TEST(StartDetached, RunsTheProgramAndReportsFailures)
{
    test::TempFolder folder;
    const auto mark = folder.file("started");
    EXPECT_TRUE(StartDetached("/bin/sh", {"-c", "echo yes > '" + mark.string() + "'"}));
    // Waits for the mark (a hung start fails the test by its time limit).
    while (test::readFile(mark) != "yes\n") Delay(10);
    EXPECT_EQ(test::readFile(mark), "yes\n");
    EXPECT_FALSE(StartDetached(folder.file("no-such-program"), {}));
}

}  // namespace
}  // namespace fardel
