// The built programs: the stamped, resourced Fardel and the RunMode probe,
// before and after their icon is changed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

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

// Starts a GUI program with the offscreen platform and tells whether it gets
// to wait in its message loop (blocked in poll or ppoll with nothing to do)
// rather than ending first.  The program is stopped afterwards.
bool reachesItsMessageLoop(const std::filesystem::path& program)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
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
