// The built programs: the stamped, resourced Fardel and the RunMode probe,
// before and after their icon is changed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "elf_file.h"
#include "exe_mod.h"
#include "ico_file.h"
#include "icon_changer.h"
#include "payload.h"
#include "resource_table.h"
#include "sandbox.h"

namespace fardel {
namespace {

std::string runAndCapture(const std::filesystem::path& program)
{
    std::string out;
    std::FILE* pipe = ::popen(("'" + program.string() + "'").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
    return out;
}

// The first number of /proc/<pid>/syscall: the system call the process is
// blocked in; -1 when it runs or cannot be read.
long blockedSyscall(pid_t pid)
{
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
    if (f == nullptr) return -1;
    long number = -1;
    if (std::fscanf(f, "%ld", &number) != 1) number = -1;
    std::fclose(f);
    return number;
}

// Starts a GUI program (a command line) with the offscreen platform and
// tells whether it gets to wait in its message loop (blocked in poll or ppoll
// with nothing to do) rather than ending first.  What it says on stderr goes
// to `errors` when given.  The program is stopped afterwards.
bool reachesItsMessageLoop(const std::vector<std::string>& command, const std::filesystem::path& errors = {})
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!errors.empty() && std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // note: the bound only keeps a hung program from hanging the test; on a
    // healthy machine the loop is reached long before it.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool waiting = false;
    while (!waiting && std::chrono::steady_clock::now() < guard) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        const long call = blockedSyscall(pid);
        waiting = call == SYS_poll || call == SYS_ppoll;
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return waiting;
}

bool reachesItsMessageLoop(const std::filesystem::path& program)
{
    return reachesItsMessageLoop(std::vector<std::string>{program.string()});
}

// What starts a command without /proc (a chroot, a container, a sandbox): a
// mount namespace of its own, as root or inside a user namespace, with an
// empty file system over /proc.  Empty when this machine permits neither.
std::vector<std::string> withoutProc()
{
    const std::string overProc = "mount -t tmpfs none /proc && test ! -e /proc/self";
    for (const char* flags : {"-m", "-rm"}) {
        const std::string probe = std::string("unshare ") + flags + " sh -c '" + overProc + "' 2>/dev/null";
        if (std::system(probe.c_str()) == 0)
            return {"unshare", flags, "sh", "-c", overProc + " && exec \"$@\"", "sh"};
    }
    return {};
}

std::vector<std::uint16_t> neutralGroupIds(std::string_view file)
{
    const auto section = findUnloadedSection(file, ".rsrc");
    if (!section) return {};
    const auto table = parseResourceTable(file.substr(section->offset, section->size));
    if (!table) return {};
    for (const Resource& r : table->entries) {
        if (r.type == kRtGroupIcon && r.language == 0 && r.name == ResourceName::fromText("MAINICON"))
            return groupDirectoryIds(r.data).value_or(std::vector<std::uint16_t>{});
    }
    return {};
}

TEST(Program, FardelIsStampedAndCarriesItsIcon)
{
    const std::string fardel = test::readFile(FARDEL_BIN);
    ASSERT_GT(fardel.size(), 1000u);
    EXPECT_EQ(runModeOf(fardel), 'P');
    const auto icon = parseIco(test::readFile(FARDEL_ICON));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(neutralGroupIds(fardel).size(), icon->size());
    const auto section = findUnloadedSection(fardel, ".rsrc");
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(storedChecksum(fardel), imageChecksum(fardel, section->offset + kResourceChecksumOffset));
}

// The program's own bytes must hold no marker of a block name it uses, or
// every emitted setup would read that block from the program itself.
TEST(Program, FardelHoldsNoBlockMarkers)
{
    const std::string fardel = test::readFile(FARDEL_BIN);
    for (const char* name : {"YourFileName0", "YourFile0", "ScriptFileName0", "scriptFile0", "license0",
                             "jpg0", "bmp1", "wmf0", "ico1"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(findBlockIn(fardel, name).has_value());
        EXPECT_EQ(fardel.find(endMarker(name)), std::string::npos);
    }
}

TEST(Program, FardelStartsWithATemporaryHome)
{
    test::TempFolder folder;
    const auto copy = folder.file("Fardel");
    std::filesystem::copy_file(FARDEL_BIN, copy);
    EXPECT_TRUE(reachesItsMessageLoop(copy));
}

// Without /proc (a chroot, a container, a sandbox) the program still finds
// its own file, by the name it was started with; it never aborts.
TEST(Program, FardelStartsWithoutProc)
{
    std::vector<std::string> command = withoutProc();
    if (command.empty()) GTEST_SKIP() << "this machine permits no mount namespace to hide /proc in";
    test::TempFolder folder;
    const auto copy = folder.file("Fardel");
    std::filesystem::copy_file(FARDEL_BIN, copy);
    const auto errors = folder.file("stderr");
    command.push_back(copy.string());
    EXPECT_TRUE(reachesItsMessageLoop(command, errors));
    EXPECT_EQ(test::readFile(errors).find("Fardel:"), std::string::npos) << test::readFile(errors);
}

// Found by its name, the program's file must still hold the running program:
// this test program, started again without /proc, reads itself, then sees
// another program mounted over its name and refuses to read that.
TEST(Program, WithoutProcTheFileByNameMustHoldTheRunningProgram)
{
    if (std::getenv("FARDEL_STARTED_WITHOUT_PROC") != nullptr) {
        ASSERT_FALSE(std::filesystem::exists("/proc/self"));
        const auto self = ExecutablePath();
        ASSERT_NO_THROW(ReadExeImage());
        EXPECT_EQ(ExeImage.view(), test::readFile(self));
        ASSERT_EQ(::mount(FARDEL_BIN, self.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        ExeImage.assign({});
        EXPECT_THROW(ReadExeImage(), std::runtime_error);
        EXPECT_TRUE(ExeImage.empty());
        return;
    }
    std::vector<std::string> command = withoutProc();
    if (command.empty()) GTEST_SKIP() << "this machine permits no mount namespace to hide /proc in";
    command.insert(
        command.end(),
        {"env", "FARDEL_STARTED_WITHOUT_PROC=1", std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=Program.WithoutProcTheFileByNameMustHoldTheRunningProgram"});
    std::string line;
    for (const std::string& arg : command) line += "'" + arg + "' ";
    EXPECT_EQ(std::system(line.c_str()), 0);
}

// The probe prints its own RunMode byte: after the change it still starts,
// still says 'A', keeps its payload and its other-language group.
TEST(Program, ChangedProbeRunsAndKeepsItsPayload)
{
    test::TempFolder folder;
    const auto probe = folder.file("probe");
    std::filesystem::copy_file(FARDEL_PROBE, probe);
    EXPECT_EQ(runAndCapture(probe), "RunMode A\n");

    std::string bytes = test::readFile(probe);
    const std::string before = bytes;
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
    AppendBlock("YourFile0", big, bytes);
    AppendBlock("scriptFile0", "Project=Probe\r\n", bytes);
    test::writeFile(probe, bytes);

    ASSERT_TRUE(ChangeIcon(probe, "MAINICON", FARDEL_ICON));
    const std::string after = test::readFile(probe);
    EXPECT_EQ(runAndCapture(probe), "RunMode A\n");
    EXPECT_EQ(blockDataIn(after, "YourFile0"), big);
    EXPECT_EQ(blockDataIn(after, "scriptFile0"), "Project=Probe\r\n");
    const auto section = findUnloadedSection(after, ".rsrc");
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(storedChecksum(after), imageChecksum(after, section->offset + kResourceChecksumOffset));
    // The probe's group is in language 1033 with ids 51..55: the new neutral
    // group starts at 50 and skips them.
    EXPECT_EQ(neutralGroupIds(after), (std::vector<std::uint16_t>{50, 56, 57, 58, 59}));
    const auto oldSection = findUnloadedSection(before, ".rsrc");
    const auto oldTable =
        parseResourceTable(std::string_view(before).substr(oldSection->offset, oldSection->size));
    const auto newTable = parseResourceTable(std::string_view(after).substr(section->offset, section->size));
    for (const Resource& r : oldTable->entries) {
        EXPECT_TRUE(std::any_of(newTable->entries.begin(), newTable->entries.end(), [&](const Resource& a) {
            return a.type == r.type && a.name == r.name && a.language == r.language && a.data == r.data;
        }));
    }
}

TEST(Program, ChangedFardelStillStarts)
{
    test::TempFolder folder;
    const auto copy = folder.file("Setup");
    std::filesystem::copy_file(FARDEL_BIN, copy);
    IconImage image;
    image.width = image.height = 1;
    image.planes = 1;
    image.bitCount = 32;
    image.data = std::string(48, '\x11');
    const auto ico = folder.write("project.ico", buildIco({image, image}));
    ASSERT_TRUE(ChangeIcon(copy, "MAINICON", ico));
    EXPECT_EQ(neutralGroupIds(test::readFile(copy)).size(), 2u);
    EXPECT_TRUE(reachesItsMessageLoop(copy));
}

}  // namespace
}  // namespace fardel
