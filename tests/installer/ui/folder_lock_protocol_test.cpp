// The folder lock as a protocol: a second setup or uninstaller started while
// a first one works in the folder, at each of the first one's stages, waits
// for it and then does its own work whole.  The first program is the wizard
// driven in this process; the second is fardel_wizard_run, a process of its
// own started from the first one's stage.  After both have ended the folder
// holds one whole version with its uninstaller and its uninstall entry, or
// only the user's file and no entry, and nothing hidden; each program said
// its own messages only and reported success only for what stands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMessageBox>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "exe_mod.h"
#include "folder_heal.h"
#include "folder_lock.h"
#include "form_install.h"
#include "install_files.h"
#include "modal_driver.h"
#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "wizard_images.h"
#include "wizard_program.h"
#include "xdg_folders.h"

extern char** environ;

namespace fardel {
namespace {

namespace fs = std::filesystem;
using Contents = std::map<std::string, std::string>;
using Clock = std::chrono::steady_clock;

// The limit only a hang reaches.
constexpr auto kHang = std::chrono::seconds(120);

struct Version {
    std::string number;
    test::SetupFiles files;
};
// Each version holds the files of the one before, so removing the newest
// leaves only the user's file.
const Version kV1{"1.0", {{"Demo", "#!/bin/sh\necho one\n"}, {"data.bin", "first"}}};
const Version kV2{"2.0",
                  {{"Demo", "#!/bin/sh\necho two\n"}, {"data.bin", "second"}, {"new.txt", "from two"}}};
const Version kV3{"3.0",
                  {{"Demo", "#!/bin/sh\necho three\n"},
                   {"data.bin", "third"},
                   {"new.txt", "from two on"},
                   {"more.txt", "only in three"}}};
constexpr std::size_t kV2Renames = 4;  // three files and the uninstaller

const Contents kUsersFiles = {{"notes.txt", "the user's own"}};

// Message texts as fardel_wizard_run prints them: line breaks as " | ".
std::string oneLine(std::string text)
{
    for (const std::string_view lineBreak : {"\r\n", "\n"}) {
        for (auto at = text.find(lineBreak); at != std::string::npos; at = text.find(lineBreak, at + 3))
            text.replace(at, lineBreak.size(), " | ");
    }
    return text;
}
const std::string kQuestion =
    oneLine("This program will uninstall Setup Demo from your hard drive.\r\nClick OK to continue.");
const std::string kUninstalled = "Uninstall Successful.";

// fardel_wizard_run started on a setup or uninstaller file, its output read
// line by line as it comes; a run still going at the end is killed.
class WizardRun {
public:
    explicit WizardRun(const fs::path& program, const std::vector<std::string>& options = {})
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        std::vector<std::string> args = {FARDEL_WIZARD_RUN, program.string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
        if (error != 0) {
            pid_ = -1;
            ADD_FAILURE() << "cannot start " << FARDEL_WIZARD_RUN << ": " << std::strerror(error);
        }
    }
    ~WizardRun()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    WizardRun(const WizardRun&) = delete;
    WizardRun& operator=(const WizardRun&) = delete;

    // Reads its output until the line `line` or the output's end; whether `line` came.
    bool readUntil(std::string_view line)
    {
        while (readLine()) {
            if (lines_.back() == line) return true;
        }
        return false;
    }
    // Reads the rest of its output and waits for its end; its wait status.
    int finish()
    {
        while (readLine()) {
        }
        int status = -1;
        if (pid_ <= 0) return status;
        // note: the output ends as the process exits, a moment before it can be reaped.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline_) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                ADD_FAILURE() << "fardel_wizard_run did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pid_ = -1;
        return status;
    }

    bool said(std::string_view line) const
    {
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : lines_)
            if (line.starts_with("message: ")) texts.push_back(line.substr(9));
        return texts;
    }
    std::string page() const
    {
        for (const std::string& line : lines_)
            if (line.starts_with("page: ")) return line.substr(6);
        return {};
    }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    // Reads one more line; false at the output's end or past the limit.
    bool readLine()
    {
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                lines_.push_back(pending_.substr(0, end));
                pending_.erase(0, end + 1);
                return true;
            }
            if (out_ < 0) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            pollfd ready{out_, POLLIN, 0};
            const int n = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
            if (n < 0 && errno == EINTR) continue;
            char buffer[4096];
            const ssize_t got = n > 0 ? ::read(out_, buffer, sizeof buffer) : 0;
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (n == 0) ADD_FAILURE() << "fardel_wizard_run said nothing for " << kHang.count() << " s";
                ::close(out_);
                out_ = -1;
                if (pending_.empty()) return false;
                lines_.push_back(std::exchange(pending_, {}));
                return true;
            }
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    Clock::time_point deadline_ = Clock::now() + kHang;
};

// What a program in this process did: its messages (as one line each) and
// whether it reached the setup's Finished page.
struct Outcome {
    std::vector<std::string> messages;
    bool finished = false;
};

Contents folderContents(const fs::path& folder)
{
    Contents contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            fs::is_symlink(entry.path()) ? "link" : test::readFile(entry.path());
    return contents;
}

std::optional<std::string> entryName()
{
    return RegistryHive::load(RootKey::LocalMachine)
        .readString(std::string(kUninstallKey) + "\\" + test::kDemoGuid, "DisplayName");
}

// Whether `texts` holds `own` in order with at most one text more.
bool ownMessagesOnly(const std::vector<std::string>& texts, const std::vector<std::string>& own)
{
    std::size_t next = 0;
    for (const std::string& text : texts)
        if (next < own.size() && text == own[next]) ++next;
    return next == own.size() && texts.size() <= own.size() + 1;
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts) all += "\n  [" + text + "]";
    return all;
}

class FolderLockProtocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(homeFolder() / ".local");
        fs::create_directory(folder_.file("tmp"));
        ::setenv("TMPDIR", folder_.file("tmp").c_str(), 1);
    }
    void TearDown() override
    {
        TFormInstall::StageSeam() = {};
        commitSeams() = {};
        healSeam() = {};
        ::unsetenv("TMPDIR");
    }

    fs::path setupFile(const Version& version)
    {
        const fs::path file = folder_.file("Demo Setup " + version.number + ".exe");
        test::writeFile(file, test::setupImage(version.number, version.files, prod_.string()));
        return file;
    }
    // Runs the setup of `version` here through its pages to Install.
    Outcome install(const Version& version)
    {
        program_.use(setupFile(version));
        TFormInstall wizard;
        test::ModalDriver driver;
        for (int i = 0; i < 3; ++i) driver.answer(QMessageBox::Ok);
        for (int i = 0; i < 3; ++i) wizard.ButNextClick();
        return outcome(driver, wizard);
    }
    // Runs the uninstaller in the folder here, Ok and every message answered.
    Outcome uninstall()
    {
        program_.use(prod_ / kUninstallerName);
        TFormInstall wizard;
        test::ModalDriver driver;
        for (int i = 0; i < 4; ++i) driver.answer(QMessageBox::Ok);
        wizard.ButNextClick();
        return outcome(driver, wizard);
    }
    static Outcome outcome(const test::ModalDriver& driver, const TFormInstall& wizard)
    {
        Outcome result;
        for (const std::string& text : driver.texts()) result.messages.push_back(oneLine(text));
        result.finished = wizard.currentPage() == wizard.Panel6;
        return result;
    }

    // v1 installed with the user's own file beside it.
    void installFirstVersion()
    {
        fs::remove_all(prod_);
        EXPECT_TRUE(install(kV1).messages.empty());
        test::writeFile(prod_ / "notes.txt", kUsersFiles.at("notes.txt"));
    }
    // v2 cut off before its first rename: a change for the next program to heal.
    void cutOffUpdate()
    {
        commitSeams().beforeRename = [](std::size_t renamed) { return renamed != 0; };
        EXPECT_EQ(install(kV2).messages.size(), 1u);  // the stop fails the installation
        commitSeams() = {};
    }

    // Waits until no self-delete script is left in the folder (each removes
    // itself last, after the uninstaller's file and the lock file).
    void waitForSelfDeletes()
    {
        const auto limit = Clock::now() + kHang;
        while (fs::exists(prod_ / "delexec.bat")) {
            if (Clock::now() > limit) {
                ADD_FAILURE() << "the self-delete script did not end";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The folder holds `version` whole with its uninstaller and its entry,
    // beside the user's file, and nothing else.
    void expectInstalled(const Version& version)
    {
        Contents expected = kUsersFiles;
        expected.insert(version.files.begin(), version.files.end());
        Contents found = folderContents(prod_);
        const std::string uninstaller = found[kUninstallerName];
        found.erase(kUninstallerName);
        EXPECT_EQ(found, expected);
        EXPECT_EQ(runModeOf(uninstaller), kModeUninstall);
        EXPECT_NE(uninstaller.find("Version=" + version.number + "\r\n"), std::string::npos)
            << "the uninstaller is not " << version.number << "'s";
        EXPECT_EQ(entryName(), "Demo " + version.number);
    }
    // Only the user's file is left, and no entry.
    void expectUninstalled()
    {
        EXPECT_EQ(folderContents(prod_), kUsersFiles);
        EXPECT_EQ(entryName(), std::nullopt);
    }

    test::KeepCurrentFolder keep_;
    test::TempFolder folder_;
    fs::path prod_ = folder_.file("prod");
    test::WizardProgram program_;
};

// ---------------------------------------------------------------------------
// The table: a first program, the stage at which the second starts, the second.

enum class First { Setup, Uninstaller };        // the setup of v2, or the uninstaller in the folder (v1's)
enum class Second { SetupV2, SetupV3, Found };  // a setup, or the uninstaller found in the folder then

struct Row {
    First first;
    std::string stage;
    Second second;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << (row.first == First::Setup ? "setup" : "uninstaller") << " at " << row.stage << ", then "
         << (row.second == Second::SetupV2   ? "setup 2.0"
             : row.second == Second::SetupV3 ? "setup 3.0"
                                             : "the uninstaller found");
}

std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string stage;
    bool upper = true;
    for (const char c : info.param.stage) {
        if (c == ' ' || c == '-') {
            upper = true;
            continue;
        }
        stage += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    const char* second = info.param.second == Second::SetupV2   ? "SetupV2"
                         : info.param.second == Second::SetupV3 ? "SetupV3"
                                                                : "UninstallerFound";
    return std::string(info.param.first == First::Setup ? "Setup" : "Uninstaller") + "At" + stage + "Then" +
           second;
}

std::vector<Row> rows()
{
    std::vector<Row> table;
    for (const Second second : {Second::SetupV2, Second::SetupV3, Second::Found}) {
        for (const char* stage : {"heal", "staging", "renames", "clean-up", "registry"})
            table.push_back({First::Setup, stage, second});
        for (const char* stage : {"heal", "deleting", "final message", "unregister", "self-delete"}) {
            // note: once its self-delete runs, the uninstaller's file may be
            // gone already: there is none to start.
            if (stage != std::string("self-delete") || second != Second::Found)
                table.push_back({First::Uninstaller, stage, second});
        }
    }
    return table;
}

class AtEachStage : public FolderLockProtocol, public ::testing::WithParamInterface<Row> {
protected:
    // Starts the second program and returns once it waits for the lock (or has ended).
    void startSecond()
    {
        if (second_) return;
        const Row& row = GetParam();
        fs::path program;
        if (row.second == Second::Found) {
            program = prod_ / kUninstallerName;
            EXPECT_TRUE(fs::exists(program)) << "no uninstaller in the folder at " << row.stage;
        } else {
            program = setupFile(row.second == Second::SetupV2 ? kV2 : kV3);
        }
        second_ = std::make_unique<WizardRun>(program);
        second_->readUntil("waiting");
    }
    // Runs startSecond at the row's stage of the first program.
    void armStage()
    {
        const std::string& stage = GetParam().stage;
        if (stage == "heal") {
            healSeam() = [this](std::size_t) { startSecond(); };
        } else if (stage == "renames" || stage == "clean-up") {
            const std::size_t at = stage == "renames" ? 1 : kV2Renames;
            commitSeams().beforeRename = [this, at](std::size_t renamed) {
                if (renamed == at) startSecond();
                return true;
            };
        } else {
            TFormInstall::StageSeam() = [this, stage](std::string_view name) {
                if (name == stage) startSecond();
            };
        }
    }

    std::unique_ptr<WizardRun> second_;
};

TEST_P(AtEachStage, TheSecondProgramWaitsThenDoesItsWorkWhole)
{
    const Row& row = GetParam();
    installFirstVersion();
    if (row.stage == "heal") cutOffUpdate();
    armStage();
    const Outcome first = row.first == First::Setup ? install(kV2) : uninstall();
    TFormInstall::StageSeam() = {};
    commitSeams() = {};
    healSeam() = {};
    ASSERT_TRUE(second_) << "the stage " << row.stage << " never came";
    const int status = second_->finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    waitForSelfDeletes();
    SCOPED_TRACE("the second program's output:" + joined(second_->lines()));

    // Every stage but the self-delete, which may end before the second
    // program reaches the lock, holds the lock the second one waits for.
    if (row.stage != "self-delete") {
        EXPECT_TRUE(second_->said("waiting"));
    }

    // The second program ran after the first: its work is what stands.
    const bool secondIsSetup = row.second != Second::Found;
    if (secondIsSetup) {
        expectInstalled(row.second == Second::SetupV2 ? kV2 : kV3);
    } else {
        expectUninstalled();
    }

    // Each program said its own messages, at most one more, and reported
    // success for its own work (the first one's stood until the second ran).
    const std::vector<std::string> uninstallerOwn = {kQuestion, kUninstalled};
    if (row.first == First::Setup) {
        EXPECT_TRUE(ownMessagesOnly(first.messages, {})) << joined(first.messages);
        EXPECT_TRUE(first.finished);
    } else {
        EXPECT_TRUE(ownMessagesOnly(first.messages, uninstallerOwn)) << joined(first.messages);
    }
    const std::vector<std::string> second = second_->messages();
    EXPECT_TRUE(ownMessagesOnly(second, secondIsSetup ? std::vector<std::string>{} : uninstallerOwn))
        << joined(second);
    if (secondIsSetup) {
        EXPECT_EQ(second_->page(), "Panel6");
        EXPECT_EQ(std::count(second.begin(), second.end(), kUninstalled), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(FolderLockProtocol, AtEachStage, ::testing::ValuesIn(rows()), rowName);

// ---------------------------------------------------------------------------

// An uninstaller killed in the middle of its delete loop, then run again:
// the second run once showed "... not deleted." for every file the first had
// removed; and the killed run's lock file must neither block it nor stay.
TEST_F(FolderLockProtocol, AnUninstallerKilledWhileDeletingIsFinishedByTheNextRun)
{
    fs::remove_all(prod_);
    ASSERT_TRUE(install(kV3).messages.empty());
    test::writeFile(prod_ / "notes.txt", kUsersFiles.at("notes.txt"));

    WizardRun killed(prod_ / kUninstallerName, {"--kill-at", "deleting:2"});
    const int status = killed.finish();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status << joined(killed.lines());
    EXPECT_EQ(killed.messages(), std::vector<std::string>{kQuestion});
    // Demo and data.bin are gone; the rest and the killed run's lock file stay.
    Contents left = folderContents(prod_);
    EXPECT_EQ(left.count("Demo") + left.count("data.bin"), 0u);
    EXPECT_EQ(left.count("new.txt") + left.count("more.txt") + left.count(kUninstallerName), 3u);
    EXPECT_EQ(left.count(kFolderLockName), 1u);

    const Outcome again = uninstall();
    EXPECT_EQ(again.messages, (std::vector<std::string>{kQuestion, kUninstalled}));
    waitForSelfDeletes();
    expectUninstalled();
}

}  // namespace
}  // namespace fardel
