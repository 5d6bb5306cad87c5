// The per-user places (registry store, menu, desktop, autostart) of a program
// run with another user's environment (root after "sudo -E" or "su" without
// "-"), and "Shell Folders" values that lead out of their home.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "private_home.h"
#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

const std::string kShellFolders = std::string(kExplorerKey) + "\\" + kShellFoldersSection;

class RootHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(homeFolder() / ".local");
        fs::remove_all(homeFolder() / ".config");
    }
};

// A stored value is used only when it names a folder inside the home, as
// written and with its links resolved; otherwise the XDG folder is, and no
// shortcut lands outside the home.
TEST_F(RootHome, ShellFolderValuesStayInsideTheHome)
{
    const fs::path home = homeFolder();
    test::TempFolder outside;
    fs::create_directories(home / "desks/inner");
    fs::create_symlink(outside.path(), home / "away");
    const std::string fallback = (home / "Desktop").string();
    struct Case {
        std::string value;
        bool used;
    } cases[] = {
        {(home / "desks").string(), true},
        {(home / "desks/inner/../mine").string(), true},
        {outside.path().string(), false},
        {(home / ".." / outside.path().filename()).string(), false},
        {(home / "desks/../../" / outside.path().filename()).string(), false},
        {home.string() + "-next/desk", false},  // a name that starts like the home
        {(home / "away").string(), false},      // a link inside that leads out
        {(home / "away/deeper").string(), false},
        {(home / "desks/../away").string(), false},
        {"desks", false},  // relative: it would follow the current folder
        {"/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RegistryHive::update(RootKey::CurrentUser, [&](RegistryHive& hive) {
            hive.writeString(kShellFolders, "Desktop", c.value);
            return true;
        });
        EXPECT_EQ(ShellFolder("Desktop"), c.used ? c.value : fallback);
        CreateShortcut("/opt/Demo/demo", "", "Desktop", false);
        EXPECT_TRUE(fs::is_empty(outside.path()));
    }
    EXPECT_TRUE(fs::exists(home / "Desktop/demo.desktop"));
    EXPECT_TRUE(fs::exists(home / "desks/demo.desktop"));
}

// A folder of another user: "/" for anyone but root, else a folder given
// to the other user; empty when there is none.
fs::path foreignFolder(const test::TempFolder& folder)
{
    if (::geteuid() != 0) return "/";
    if (::getpwnam("cloudsdk") == nullptr) return {};
    test::giveToPlanter(folder.path());
    return folder.path();
}

// HOME and the XDG variables count only as folders no other user can
// change: another user's folder, a folder anyone may write to (where anyone
// could plant a link) and a missing folder that anyone could make are
// ignored like unset variables.  What counts is used with its links
// resolved, so that a link swapped afterwards changes nothing.
TEST_F(RootHome, FoldersOthersCanChangeAreIgnored)
{
    test::TempFolder others, shared;
    const fs::path foreign = foreignFolder(others);
    if (foreign.empty()) GTEST_SKIP() << "no other user to own a folder here";
    const passwd* me = ::getpwuid(::geteuid());
    if (me == nullptr || me->pw_dir == nullptr)
        GTEST_SKIP() << "the effective user is not in the user database";
    const fs::path home = homeFolder(), mine = home / "data";
    fs::create_directories(mine);
    fs::permissions(shared.path(), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    fs::create_symlink(mine, shared.file("link"));
    struct Case {
        fs::path value, used;
    } cases[] = {
        {foreign, {}},
        {shared.path(), {}},
        {shared.file("missing"), {}},
        {shared.file("link"), mine},  // resolved once: whoever swaps the link later
        {home / "new/data", home / "new/data"},
        {home / "data/../new", home / "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ::setenv("XDG_DATA_HOME", c.value.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", c.value.c_str(), 1);
        const fs::path data = xdgDataHome(), config = xdgConfigHome(), store = registryFolder();
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(data, c.used.empty() ? home / ".local/share" : c.used);
        EXPECT_EQ(config, c.used.empty() ? home / ".config" : c.used);
        EXPECT_EQ(store, (c.used.empty() ? home / ".local/share" : c.used) / "fardel/registry");
    }
    // A HOME anyone may write to is no one's own home either.
    ::setenv("HOME", shared.path().c_str(), 1);
    const fs::path sharedHome = homeFolder();
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(sharedHome, fs::path(me->pw_dir));
}

// The program makes its environment its own at start, for the libraries that
// find their files through it (Qt's settings and folder dialog history, font
// caches): another user's HOME gives way with its XDG variables, an XDG
// variable naming another user's folder goes, the other session's X cookie
// stays readable, and the own HOME is kept with its links resolved.
TEST_F(RootHome, StartUpMakesTheEnvironmentItsOwn)
{
    test::TempFolder others;
    const fs::path foreign = foreignFolder(others);
    if (foreign.empty()) GTEST_SKIP() << "no other user to own a folder here";
    const passwd* me = ::getpwuid(::geteuid());
    if (me == nullptr || me->pw_dir == nullptr)
        GTEST_SKIP() << "the effective user is not in the user database";
    const std::string own = me->pw_dir, sandbox = homeFolder().string();
    const char* cookie = std::getenv("XAUTHORITY");
    const std::string savedCookie = cookie != nullptr ? cookie : "";
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::string(value) : std::string("(unset)");
    };

    ::setenv("HOME", foreign.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (foreign / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (foreign / ".cache").c_str(), 1);
    ::unsetenv("XAUTHORITY");
    useOwnHome();
    EXPECT_EQ(variable("HOME"), own);
    EXPECT_EQ(variable("XDG_CONFIG_HOME"), "(unset)");
    EXPECT_EQ(variable("XDG_CACHE_HOME"), "(unset)");
    EXPECT_EQ(variable("XAUTHORITY"), (foreign / ".Xauthority").string());

    test::TempFolder links;
    fs::create_directory_symlink(sandbox, links.file("home"));
    ::setenv("HOME", links.file("home").c_str(), 1);  // resolved: the link could be swapped later
    ::setenv("XDG_CONFIG_HOME", (sandbox + "/settings").c_str(), 1);  // not there yet: this user's to make
    ::setenv("XDG_CACHE_HOME", foreign.c_str(), 1);
    ::setenv("XAUTHORITY", "/x/cookie", 1);
    useOwnHome();
    EXPECT_EQ(variable("HOME"), sandbox);
    EXPECT_EQ(variable("XDG_CONFIG_HOME"), sandbox + "/settings");
    EXPECT_EQ(variable("XDG_CACHE_HOME"), "(unset)");
    EXPECT_EQ(variable("XAUTHORITY"), "/x/cookie");

    ::unsetenv("XDG_CONFIG_HOME");
    if (savedCookie.empty())
        ::unsetenv("XAUTHORITY");
    else
        ::setenv("XAUTHORITY", savedCookie.c_str(), 1);
}

// With HOME (and the XDG variables) of another user, every per-user place
// lies in the effective user's home from the user database, and nothing in
// the other user's home changes.  The child runs in a mount namespace with an
// empty file system over that home.
TEST_F(RootHome, AnotherUsersHomeGivesWayToTheUserDatabase)
{
    if (const char* given = std::getenv(test::kPrivateHomeChild)) {
        const fs::path own = test::databaseHomeOfUser0();
        ASSERT_TRUE(test::isPrivateHome(own)) << own;
        ::setenv("HOME", given, 1);
        ::setenv("XDG_DATA_HOME", (fs::path(given) / ".local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (fs::path(given) / ".config").c_str(), 1);
        EXPECT_EQ(homeFolder(), own);
        EXPECT_EQ(xdgDataHome(), own / ".local/share");
        EXPECT_EQ(xdgConfigHome(), own / ".config");
        EXPECT_EQ(registryFolder(), own / ".local/share/fardel/registry");
        EXPECT_EQ(xdgDesktopFolder(), own / "Desktop");
        EXPECT_EQ(ShellFolder("Programs"), (own / ".local/share/applications").string());
        EXPECT_EQ(ShellFolder("Startup"), (own / ".config/autostart").string());
        EXPECT_TRUE(RegisterUninstall("{GUID}", "Demo 1.0", "/opt/Demo/Uninstall0.exe"));
        EXPECT_EQ(RegistryHive::load(RootKey::LocalMachine)
                      .readString(std::string(kUninstallKey) + "\\{GUID}", "DisplayName"),
                  "Demo 1.0");
        EXPECT_TRUE(fs::exists(own / ".local/share/fardel/registry/HKEY_LOCAL_MACHINE.reg"));
        for (const char* kind : {"Programs", "Desktop", "Startup"}) {
            CreateShortcut("/opt/Demo/demo", "", kind, false);
            EXPECT_TRUE(fs::exists(fs::path(ShellFolder(kind)) / "demo.desktop")) << kind;
        }
        return;
    }
    const fs::path own = test::databaseHomeOfUser0();
    if (own.empty() || own == "/")
        GTEST_SKIP() << "user 0 has no home folder of its own in the user database";
    auto command = test::privateHomeCommand(own);
    if (command.empty()) GTEST_SKIP() << "this machine permits no mount namespace to hide the home folder in";
    test::TempFolder folder;
    if (::geteuid() != 0) {
        // Inside the user namespace "/" belongs to nobody: the home of another user.
        EXPECT_TRUE(
            test::runChildInPrivateHome(command, "RootHome.AnotherUsersHomeGivesWayToTheUserDatabase", "/"));
        return;
    }
    const passwd* user = ::getpwnam("cloudsdk");
    if (user == nullptr) GTEST_SKIP() << "no other user to own a home here";
    if (folder.path().string().starts_with(own.string() + "/"))
        GTEST_SKIP() << "the temporary folder lies in the home the test hides";
    const fs::path home = folder.file("user");
    fs::create_directories(home / ".local/share");
    fs::create_directories(home / ".config");
    test::writeFile(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    for (const fs::path& name :
         {home, home / ".local", home / ".local/share", home / ".config", home / ".config/user-dirs.dirs"})
        test::giveToPlanter(name);
    const auto before = test::treeListing(home);
    EXPECT_TRUE(test::runChildInPrivateHome(command, "RootHome.AnotherUsersHomeGivesWayToTheUserDatabase",
                                            home.string()));
    EXPECT_EQ(test::treeListing(home), before);
    EXPECT_EQ(test::namesOwnedBy(home, 0), std::vector<std::string>{});
}

// The processes whose program file is one of `programs`.
std::vector<pid_t> processesOf(const std::vector<fs::path>& programs)
{
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
        for (const fs::path& program : programs)
            if (!ec && exe == program) found.push_back(std::stoi(name));
    }
    return found;
}

// The program itself, started from read-only media with another user's
// environment: the copy it runs instead goes into the effective user's own
// home, never into the other user's.  The child makes a folder read-only
// media with a bind mount; the program started from there copies itself,
// starts the copy and ends.
TEST_F(RootHome, ProgramOnReadOnlyMediaCopiesItselfIntoItsOwnHome)
{
    constexpr const char* kName = "RootHome.ProgramOnReadOnlyMediaCopiesItselfIntoItsOwnHome";
    if (const char* given = std::getenv(test::kPrivateHomeChild)) {
        const fs::path own = test::databaseHomeOfUser0(), theirs = given;
        ASSERT_TRUE(test::isPrivateHome(own)) << own;
        test::TempFolder media;
        const fs::path program = media.file("Fardel");
        fs::copy_file(FARDEL_BIN, program);
        fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
        const std::string at = "'" + media.path().string() + "'";
        ASSERT_EQ(
            std::system(("mount --bind " + at + " " + at + " && mount -o remount,bind,ro " + at).c_str()), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("HOME", given, 1);
            ::setenv("XDG_DATA_HOME", (theirs / ".local/share").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (theirs / ".config").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (theirs / ".cache").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // note: the bound only keeps a hung program from hanging the test.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > limit) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "the program from read-only media did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(fs::exists(own / "Fardel/Fardel"));
        const auto copies = processesOf({own / "Fardel/Fardel", theirs / "Fardel/Fardel"});
        EXPECT_EQ(copies.size(), 1u);
        for (const pid_t copy : copies) ::kill(copy, SIGKILL);
        EXPECT_EQ(std::system(("umount " + at).c_str()), 0);
        return;
    }
    const fs::path own = test::databaseHomeOfUser0();
    if (own.empty() || own == "/")
        GTEST_SKIP() << "user 0 has no home folder of its own in the user database";
    auto command = test::privateHomeCommand(own);
    if (command.empty()) GTEST_SKIP() << "this machine permits no mount namespace to hide the home folder in";
    if (::geteuid() != 0) {
        // Inside the user namespace "/" belongs to nobody: the home of another user.
        EXPECT_TRUE(test::runChildInPrivateHome(command, kName, "/"));
        return;
    }
    if (::getpwnam("cloudsdk") == nullptr) GTEST_SKIP() << "no other user to own a home here";
    test::TempFolder folder;
    const fs::path home = folder.file("user");
    fs::create_directories(home / ".config");
    test::giveToPlanter(home);
    test::giveToPlanter(home / ".config");
    const auto before = test::treeListing(home);
    EXPECT_TRUE(test::runChildInPrivateHome(command, kName, home.string()));
    EXPECT_EQ(test::treeListing(home), before);
    EXPECT_EQ(test::namesOwnedBy(home, 0), std::vector<std::string>{});
}

}  // namespace
}  // namespace fardel
