// The registry store's lock and files against other programs and users: a
// lock held for ever, and pipes, folders and links planted at its names.
// Nothing may wait on them without end; each refusal says what it met.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "store_intruder.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGuid = "{0A1B2C3D-0000-4000-8000-0000000LOCK0}";

fs::path lockFile(RootKey root)
{
    return registryFolder() / (std::string(rootKeyName(root)) + ".reg.lock");
}
fs::path hiveFile(RootKey root)
{
    return registryFolder() / (std::string(rootKeyName(root)) + ".reg");
}

unsigned modeOf(const fs::path& file)
{
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

class RegistryStoreLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(homeFolder() / ".local");
        fs::create_directories(registryFolder());
    }
};

TEST_F(RegistryStoreLock, TheLockFileIsThisUsersAlone)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "a lock file left readable by an earlier version" : "a new lock file");
        fs::remove(lockFile(RootKey::LocalMachine));
        if (earlier) {
            test::writeFile(lockFile(RootKey::LocalMachine), "");
            fs::permissions(lockFile(RootKey::LocalMachine), static_cast<fs::perms>(0644));
        }
        ASSERT_TRUE(RegisterUninstall(kGuid, "App 1.0", "/opt/App/Uninstall0.exe"));
        EXPECT_EQ(modeOf(lockFile(RootKey::LocalMachine)), 0600u);
        if (runningAsRoot()) {
            // Nobody else can open it now, so nobody else can hold it.
            test::HomeOpenToOthers open;
            test::LockHolder other(lockFile(RootKey::LocalMachine), true);
            EXPECT_FALSE(other.holds());
            EXPECT_EQ(other.refusal(), std::strerror(EACCES));
        }
    }
}

// Another program (run as root: another user, who opened the lock file while
// an earlier version left it readable) holds the lock and never lets go: the
// registration and the removal give up after their bounded wait and say the
// store is busy; once it lets go, the store works again.
TEST_F(RegistryStoreLock, AHeldLockEndsTheWaitWithBusy)
{
    ASSERT_TRUE(RegisterUninstall(kGuid, "App 1.0", "/opt/App/Uninstall0.exe"));
    test::HomeOpenToOthers open;
    for (const bool otherUser : {false, true}) {
        if (otherUser && !runningAsRoot()) continue;
        SCOPED_TRACE(otherUser ? "another user" : "another process");
        fs::permissions(lockFile(RootKey::LocalMachine), static_cast<fs::perms>(0644));
        std::string problem;
        {
            test::LockHolder holder(lockFile(RootKey::LocalMachine), otherUser);
            ASSERT_TRUE(holder.holds()) << holder.refusal();
            EXPECT_FALSE(RegisterUninstall(kGuid, "App 2.0", "/opt/App/Uninstall0.exe", &problem));
            EXPECT_EQ(problem, "the registry store is busy (another program holds its lock file " +
                                   lockFile(RootKey::LocalMachine).string() + ")");
            problem.clear();
            EXPECT_FALSE(UnregisterUninstall(kGuid, &problem));
            EXPECT_NE(problem.find("the registry store is busy"), std::string::npos) << problem;
            EXPECT_TRUE(holder.stillThere()) << "the wait lasted as long as the holder";
        }
        EXPECT_EQ(RegistryHive::load(RootKey::LocalMachine)
                      .readString(std::string(kUninstallKey) + "\\" + kGuid, "DisplayName"),
                  "App 1.0");
    }
    EXPECT_TRUE(UnregisterUninstall(kGuid));
}

// What a registration in a child process reports: "1" for success, else "0"
// and the problem; a crash, an abort or the guard's end (after a minute)
// shows as the child's status.  The child may allocate little beyond what it has.
std::string registerInChild(int& status)
{
    int report[2];
    EXPECT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::alarm(60);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t room =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
        std::string problem;
        const bool ok = RegisterUninstall(kGuid, "App 1.0", "/opt/App/Uninstall0.exe", &problem);
        const std::string answer = (ok ? "1" : "0") + problem;
        (void)!::write(report[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    ::waitpid(pid, &status, 0);
    return answer;
}

// A pipe, a folder, a link or (run as root) another user's file at the
// lock's or the hive's name is refused at once by name, and left as it was:
// never waited on, never read without end (a link to /dev/zero), never
// followed.
TEST_F(RegistryStoreLock, PlantedNamesAreRefusedAtOnce)
{
    test::TempFolder victims;
    const fs::path victim = victims.write("victim", "REGEDIT4\r\n\r\n; not the store\r\n");
    const RootKey root = RootKey::LocalMachine;
    for (const fs::path& at : {lockFile(root), hiveFile(root)}) {
        for (const test::Plant kind : {test::Plant::Pipe, test::Plant::Folder, test::Plant::LinkToZero,
                                       test::Plant::LinkToFile, test::Plant::OtherUsersFile}) {
            if (kind == test::Plant::OtherUsersFile && !runningAsRoot()) continue;
            SCOPED_TRACE(at.filename().string() + " planted as kind " + std::to_string(int(kind)));
            fs::remove_all(registryFolder());
            fs::create_directories(registryFolder());
            const std::string word = test::plant(kind, at, victim);
            const fs::file_status before = fs::symlink_status(at);
            const std::string content = fs::is_regular_file(before) ? test::readFile(at) : std::string();
            int status = 0;
            const std::string answer = registerInChild(status);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the registration hung or crashed (status " << status << ")";
            EXPECT_EQ(answer, "0" + at.string() + " is " + word +
                                  ", not a file of this user's registry store; it was left alone");
            EXPECT_EQ(fs::symlink_status(at).type(), before.type());
            if (fs::is_regular_file(before)) EXPECT_EQ(test::readFile(at), content);
            EXPECT_EQ(test::readFile(victim), "REGEDIT4\r\n\r\n; not the store\r\n");
            if (at != hiveFile(root))
                EXPECT_FALSE(fs::exists(fs::symlink_status(hiveFile(root)))) << "a hive was written";
        }
    }
}

}  // namespace
}  // namespace fardel
