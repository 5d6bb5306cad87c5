// Links planted at the names the setup and the uninstaller write: a desktop
// entry, the registry store's files, "delexec.bat".  Run as root (a setup
// started with a user's HOME), the folders and links belong to another user
// and the file they point to is root's; run as anyone else, the test's own
// folders stand in.  The file a link points to is never written, created or
// given other permission bits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "exe_mod.h"
#include "folder_lock.h"
#include "install_files.h"
#include "self_delete.h"
#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVictimText = "REGEDIT4\r\n\r\n; not yours\r\n";
constexpr unsigned kVictimMode = 0604;  // bits no umask gives a new file

unsigned modeOf(const fs::path& file)
{
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class PlantedLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(homeFolder() / ".local");
        fs::remove_all(homeFolder() / ".config");
        // The hostile user's folders: its HOME's data folders and an installation folder.
        for (const fs::path& folder : {homeFolder() / ".local", xdgDataHome(), xdgDataHome() / "applications",
                                       xdgDataHome() / "fardel", registryFolder(), installed_.path()}) {
            fs::create_directories(folder);
            test::giveToPlanter(folder);
        }
        victim_ = victims_.write("victim", kVictimText);
        fs::permissions(victim_, static_cast<fs::perms>(kVictimMode));
    }
    void expectVictimUntouched() const
    {
        EXPECT_EQ(test::readFile(victim_), kVictimText);
        EXPECT_EQ(modeOf(victim_), kVictimMode);
        EXPECT_EQ(std::distance(fs::directory_iterator(victims_.path()), fs::directory_iterator()), 1)
            << "a file was made beside the victim";
    }

    test::TempFolder victims_;
    test::TempFolder installed_;
    fs::path victim_;
};

TEST_F(PlantedLinks, NoWriteFollowsALinkAtItsName)
{
    const std::string guid = NewGuidString();
    const std::string localMachine = (registryFolder() / "HKEY_LOCAL_MACHINE.reg").string();
    const std::string classesRoot = (registryFolder() / "HKEY_CLASSES_ROOT.reg").string();
    struct Case {
        const char* what;
        fs::path at;                  // where the link is planted
        bool dangling;                // the link names a file that does not exist yet
        std::function<void()> write;  // what the setup or uninstaller does
        fs::path written;             // the file that must hold the new bytes afterwards
        const char* holds;
    };
    const auto delexec = [&] {
        FolderLock lock(installed_.path().string());
        ASSERT_TRUE(StartDelexec(installed_.path().string() + "/", installed_.file("Uninstall0.exe"), lock));
        // The script removes itself; wait for that before looking.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (fs::exists(fs::symlink_status(installed_.file("delexec.bat"))) &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    const std::vector<Case> cases = {
        {"desktop entry", xdgDataHome() / "applications/app.desktop", false,
         [] { CreateShortcut("/opt/App/app", "Create_Shortcut", "Programs", false); },
         xdgDataHome() / "applications/app.desktop", "[Desktop Entry]"},
        {"registry store's new file", localMachine + "." + std::to_string(::getpid()) + ".tmp", false,
         [&] { EXPECT_TRUE(RegisterUninstall(guid, "App 1.0", "/opt/App/Uninstall0.exe")); }, localMachine,
         "App 1.0"},
        // note: the store uses only its own regular files: a link there is refused by name.
        {"registry store file", classesRoot, false,
         [] {
             EXPECT_THROW(RegisterFileType("*.app", "FileApp", "Acme File", "/opt/App/app"), RegistryError);
         },
         fs::path(), nullptr},
        {"registry store's lock", localMachine + ".lock", true,
         [&] { RegisterUninstall(guid, "App 2.0", "/opt/App/Uninstall0.exe"); }, fs::path(), nullptr},
        {"delexec.bat", installed_.file("delexec.bat"), false, delexec, fs::path(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = c.dangling ? victims_.file("made through the link") : victim_;
        // The user may remove what an earlier run left in its folder.
        fs::remove(c.at);
        test::plantLink(target, c.at);
        c.write();
        expectVictimUntouched();
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.written)));
            EXPECT_NE(test::readFile(c.written).find(c.holds), std::string::npos);
        }
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(c.at))) fs::remove(c.at, ec);
    }
}

// A new file gets the usual permission bits, never those of the file a link
// at its name points to.
TEST_F(PlantedLinks, ANewFileNeverTakesTheBitsOfALinksTarget)
{
    ReplaceFile(installed_.file("fresh"), "x", false);
    const unsigned usual = modeOf(installed_.file("fresh"));
    for (const bool executable : {false, true}) {
        SCOPED_TRACE(executable ? "program" : "data");
        const fs::path at = installed_.file(executable ? "program" : "data");
        test::plantLink(victim_, at);
        ReplaceFile(at, "#!/bin/sh\n", executable);
        expectVictimUntouched();
        EXPECT_EQ(test::readFile(at), "#!/bin/sh\n");
        EXPECT_EQ(modeOf(at), executable ? usual | (usual & 0444) >> 2 : usual);
    }
}

}  // namespace
}  // namespace fardel
