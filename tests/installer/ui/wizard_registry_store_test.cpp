// The setup and the uninstaller meeting a registry store they cannot use: a
// lock another program (run as root: another user) holds for ever, and
// pipes, folders and links at the store's names.  Each ends with a message
// that says what was not written and why, never waiting without end.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <fstream>
#include <memory>

#include "exe_mod.h"
#include "form_install.h"
#include "install_plan.h"
#include "modal_driver.h"
#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "store_intruder.h"
#include "wizard_program.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kGuid = "{0A1B2C3D-0000-4000-8000-0000000STORE}";
constexpr const char* kQuestion =
    "This program will uninstall Setup Demo from your hard drive.\r\nClick OK to continue.";

// A setup of one program file, with a menu entry and the file type "*.dmo".
std::string setupImage(const std::string& destination)
{
    std::string image =
        "\x7f"
        "ELF\x02\x01\x01\x00\x00\x00"
        "program"s;
    image[kRunModeOffset] = 'A';
    const std::string script =
        "Project=Demo\r\nProduct=Demo\r\nVersion=1.0\r\nManuf=Acme\r\nCountFiles=1\r\n"
        "/src/Demo\r\nShortCut=/src/Demo\r\nstart=1\r\nDestination=" +
        destination + "\r\nGUID=" + kGuid + "\r\nFormat=*.dmo\r\n";
    AppendBlock(fileNameBlock(0), "Demo", image);
    AppendBlock(fileDataBlock(0), "#!/bin/sh\nexit 0\n", image);
    AppendBlock("ScriptFileName0", "Demo.txt", image);
    AppendBlock("scriptFile0", script, image);
    return image;
}

fs::path storeFile(RootKey root, const char* suffix)
{
    return registryFolder() / (std::string(rootKeyName(root)) + suffix);
}

std::optional<std::string> entryName()
{
    return RegistryHive::load(RootKey::LocalMachine)
        .readString(std::string(kUninstallKey) + "\\" + kGuid, "DisplayName");
}

std::string refusal(const fs::path& at, const std::string& word)
{
    return at.string() + " is " + word + ", not a file of this user's registry store; it was left alone";
}

std::string setupMessage(const std::string& line)
{
    return "The files are installed, but Setup could not write to the registry store.\r\n\r\n" + line +
           "\r\n\r\nRun Setup again later to write what is missing.";
}

// While it lives, this process may map little more memory than it has: a
// read without end fails soon instead of filling the machine's memory.
class AddressSpaceLimit {
public:
    AddressSpaceLimit()
    {
        ::getrlimit(RLIMIT_AS, &saved_);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit = saved_;
        limit.rlim_cur =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (512u << 20);
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &saved_); }

private:
    rlimit saved_{};
};

class WizardRegistryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(homeFolder() / ".local");
        fs::remove_all(homeFolder() / ".config");
        fs::create_directory(folder_.file("tmp"));
        ::setenv("TMPDIR", folder_.file("tmp").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    void runProgram(const std::string& image, const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        test::writeFile(file, image);
        program_.use(file);
    }

    // Runs the setup through Install to the Finished page; the messages it showed.
    std::vector<std::string> install()
    {
        runProgram(setupImage(installed_.string()), folder_.file("Demo Setup.exe"));
        TFormInstall wizard;
        test::ModalDriver driver;
        for (int i = 0; i < 3; ++i) driver.answer(QMessageBox::Ok);
        for (int i = 0; i < 3; ++i) wizard.ButNextClick();
        EXPECT_EQ(wizard.currentPage(), wizard.Panel6);
        return driver.texts();
    }
    // Runs the installed uninstaller to its end; the messages it showed.
    std::vector<std::string> uninstall()
    {
        runProgram(test::readFile(installed_ / "Uninstall0.exe"), installed_ / "Uninstall0.exe");
        test::ModalDriver driver;
        for (int i = 0; i < 4; ++i) driver.answer(QMessageBox::Ok);
        const int endsBefore = program_.ends;
        {
            TFormInstall wizard;
            wizard.ButNextClick();
        }
        EXPECT_EQ(program_.ends, endsBefore + 1);
        return driver.texts();
    }

    test::KeepCurrentFolder keep_;
    test::TempFolder folder_;
    fs::path installed_ = folder_.file("prod");
    test::WizardProgram program_;
};

// The lock file as an earlier version left it (readable to all), opened and
// locked by another user (run as root; else another process) who never lets
// go: the setup finishes with a message that the uninstall entry was not
// written, the uninstaller with one that it was not removed.
TEST_F(WizardRegistryStore, AHeldLockGivesAMessageInsteadOfAFreeze)
{
    ASSERT_TRUE(RegisterUninstall(kGuid, "Demo 0.9", (installed_ / "Uninstall0.exe").string()));
    const fs::path lock = storeFile(RootKey::LocalMachine, ".reg.lock");
    fs::permissions(lock, static_cast<fs::perms>(0644));
    test::HomeOpenToOthers open;
    test::LockHolder holder(lock, true);
    ASSERT_TRUE(holder.holds()) << holder.refusal();
    const std::string busy =
        "the registry store is busy (another program holds its lock file " + lock.string() + ")";

    EXPECT_EQ(install(), std::vector<std::string>{
                             setupMessage("The uninstall entry of Demo 1.0 was not written: " + busy + ".")});
    EXPECT_TRUE(holder.stillThere()) << "the setup waited as long as the holder";
    EXPECT_EQ(entryName(), "Demo 0.9");
    // What another lock guards was written.
    EXPECT_EQ(RegistryHive::load(RootKey::ClassesRoot).readString(".dmo", ""), "FileDemo");
    EXPECT_TRUE(fs::exists(xdgDataHome() / "applications/Demo.desktop"));
    // From now on nobody else can open the lock file.
    EXPECT_EQ(fs::status(lock).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(uninstall(),
              (std::vector<std::string>{kQuestion, "Uninstall Successful.",
                                        "The uninstall entry of Demo 1.0 was not removed: " + busy + "."}));
    EXPECT_TRUE(holder.stillThere()) << "the uninstaller waited as long as the holder";
    EXPECT_FALSE(fs::exists(installed_ / "Demo"));
    EXPECT_EQ(entryName(), "Demo 0.9");
}

// A pipe, a folder or a link at a name of the store: the setup and the
// uninstaller go on at once and name what they met and what they did not
// write; the planted thing is left as it was.
TEST_F(WizardRegistryStore, PlantedStoreFilesAreNamedInAMessage)
{
    test::TempFolder victims;
    const fs::path victim = victims.write("victim", "REGEDIT4\r\n\r\n; not the store\r\n");
    struct Case {
        RootKey root;
        const char* suffix;
        test::Plant kind;
    };
    const std::vector<Case> cases = {
        {RootKey::LocalMachine, ".reg.lock", test::Plant::Pipe},
        {RootKey::LocalMachine, ".reg.lock", test::Plant::Folder},
        {RootKey::LocalMachine, ".reg.lock", test::Plant::LinkToFile},
        {RootKey::LocalMachine, ".reg", test::Plant::Pipe},
        {RootKey::LocalMachine, ".reg", test::Plant::LinkToZero},
        {RootKey::ClassesRoot, ".reg", test::Plant::Folder},
        {RootKey::CurrentUser, ".reg", test::Plant::Pipe},
    };
    for (const Case& c : cases) {
        // note: a folder of its own, as the last uninstaller's script may
        // still be removing that uninstaller.
        installed_ = folder_.file("prod" + std::to_string(&c - cases.data()));
        const fs::path at = storeFile(c.root, c.suffix);
        SCOPED_TRACE(at.filename().string() + " planted as kind " + std::to_string(static_cast<int>(c.kind)));
        fs::remove_all(homeFolder() / ".local");
        fs::create_directories(registryFolder());
        const std::string word = test::plant(c.kind, at, victim);
        const fs::file_type planted = fs::symlink_status(at).type();
        std::unique_ptr<test::PipeBreaker> breaker;
        if (c.kind == test::Plant::Pipe) breaker = std::make_unique<test::PipeBreaker>(at);
        std::unique_ptr<AddressSpaceLimit> limit;
        if (c.kind == test::Plant::LinkToZero) limit = std::make_unique<AddressSpaceLimit>();

        const std::vector<std::string> texts = install();
        if (c.root == RootKey::LocalMachine) {
            const std::string why = refusal(at, word);
            EXPECT_EQ(texts, std::vector<std::string>{setupMessage(
                                 "The uninstall entry of Demo 1.0 was not written: " + why + ".")});
            EXPECT_EQ(uninstall(), (std::vector<std::string>{
                                       kQuestion, "Uninstall Successful.",
                                       "The uninstall entry of Demo 1.0 was not removed: " + why + "."}));
        } else if (c.root == RootKey::ClassesRoot) {
            EXPECT_EQ(texts, std::vector<std::string>{setupMessage(
                                 "The file type *.dmo was not registered: " + refusal(at, word) + ".")});
            EXPECT_EQ(entryName(), "Demo 1.0");
        } else {
            // The user's shell folders are not read from it: the menu entry
            // goes to the usual folder.
            EXPECT_EQ(entryName(), "Demo 1.0");
            EXPECT_TRUE(fs::exists(xdgDataHome() / "applications/Demo.desktop"));
        }
        EXPECT_EQ(fs::symlink_status(at).type(), planted);
        EXPECT_EQ(test::readFile(victim), "REGEDIT4\r\n\r\n; not the store\r\n");
        if (breaker) EXPECT_FALSE(breaker->releasedAReader()) << "a program waited on the pipe";
    }
}

}  // namespace
}  // namespace fardel
