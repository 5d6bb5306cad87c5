// The modeller's setup from the build and its installed uninstaller while
// another user (run as root; else another process) holds the registry
// store's lock and never lets go: both end with a message saying the
// uninstall entry was not written or removed, instead of freezing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <thread>

#include "exe_mod.h"
#include "form_creating.h"
#include "form_install.h"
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

constexpr const char* kGuid = "{5D1C4F8A-7B3E-4A52-9C61-3E0F2B7A9D14}";

// Fixture that points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR at folders it creates inside
// one temporary folder, so the registry store, the desktop entries and the setup's temporary
// script all land there.
class SetupRegistryBusy : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [variable, folder] :
             std::vector<std::pair<const char*, fs::path>>{{"HOME", home_.path()},
                                                           {"XDG_DATA_HOME", home_.path() / "data"},
                                                           {"XDG_CONFIG_HOME", home_.path() / "config"},
                                                           {"TMPDIR", home_.path() / "tmp"}}) {
            fs::create_directories(folder);
            ::setenv(variable, folder.c_str(), 1);
        }
    }
    // Only TMPDIR is unset here; HOME and the XDG variables keep pointing into the temporary
    // folder after the test.
    void TearDown() override { ::unsetenv("TMPDIR"); }
    // The order matters: the program file is made current first, then ReadExeImage reads that
    // file's image, which decides the run mode and the setup's data.
    void runProgram(const fs::path& file)
    {
        program_.use(file);
        ReadExeImage();
    }

    test::KeepCurrentFolder keep_;
    test::TempFolder home_;
    test::WizardProgram program_;
};

TEST_F(SetupRegistryBusy, AHeldLockEndsInAMessageForSetupAndUninstaller)
{
    ASSERT_TRUE(fs::exists(TAVRO_SETUP)) << "build the tavro_setup target";
    // The lock file as an earlier version left it, readable to all.
    const fs::path lock = registryFolder() / "HKEY_LOCAL_MACHINE.reg.lock";
    // The lock file is made empty with mode 0644 before the holder takes it, so another user can
    // open it for reading.
    fs::create_directories(registryFolder());
    test::writeFile(lock, "");
    fs::permissions(lock, static_cast<fs::perms>(0644));
    // Kept alive for the whole test, like the holder below.
    test::HomeOpenToOthers open;
    // The holder keeps the lock until it is destroyed at the end of the test; if it cannot take
    // the lock, the test stops with the reason it gives.
    test::LockHolder holder(lock, true);
    ASSERT_TRUE(holder.holds()) << holder.refusal();
    // The same cause is expected inside both the setup's message and the uninstaller's message.
    const std::string busy =
        "the registry store is busy (another program holds its lock file " + lock.string() + ")";

    const fs::path chosen = homeFolder() / "apps";
    const fs::path installed = chosen / "Tavro3D";
    fs::create_directories(chosen);
    runProgram(TAVRO_SETUP);
    {
        TFormCreating builder;
        test::ModalDriver driver;
        TFormInstall wizard;
        wizard.ButNext->click();  // Welcome
        driver.chooseFolder(chosen.string());
        wizard.ButBrowser->click();
        wizard.ButNext->click();  // Destination
        wizard.RadioButton1->setChecked(true);
        wizard.ButNext->click();  // Licence
        // One Ok is queued because exactly one message is expected after Install: the one about
        // the registry store.
        driver.answer(QMessageBox::Ok);
        wizard.ButNext->click();  // Install
        // The Finished page still comes, since the files were installed and only the uninstall
        // entry was not written.
        EXPECT_EQ(wizard.currentPage(), wizard.Panel6);
        EXPECT_EQ(driver.texts(),
                  std::vector<std::string>{
                      "The files are installed, but Setup could not write to the registry store.\r\n\r\n"
                      "The uninstall entry of Tavro3D 4.0 was not written: " +
                      busy + ".\r\n\r\nRun Setup again later to write what is missing."});
    }
    // The holder still holds the lock, so the setup gave up on it rather than waiting for the lock
    // to be released.
    EXPECT_TRUE(holder.stillThere()) << "the setup waited as long as the holder";
    EXPECT_TRUE(fs::exists(installed / "Uninstall0.exe"));
    // The file-type keys live in the ClassesRoot hive, whose lock is not held, so they were
    // written.
    EXPECT_EQ(RegistryHive::load(RootKey::ClassesRoot).readString(".rvx", ""), "FileTavro3D");

    runProgram(installed / "Uninstall0.exe");
    {
        TFormCreating builder;
        test::ModalDriver driver;
        TFormInstall wizard;
        // Three Ok answers, one for each of the three messages expected below.
        for (int i = 0; i < 3; ++i) driver.answer(QMessageBox::Ok);
        wizard.ButNext->click();
        EXPECT_EQ(
            driver.texts(),
            (std::vector<std::string>{
                "This program will uninstall Setup Tavro3D from your hard drive.\r\nClick OK to continue.",
                "Uninstall Successful.",
                "The uninstall entry of Tavro3D 4.0 was not removed: " + busy + "."}));
        // Counts only the uninstaller's end: the setup block above never clicked Finish.
        EXPECT_EQ(program_.ends, 1);
    }
    EXPECT_TRUE(holder.stillThere()) << "the uninstaller waited as long as the holder";
    // The modeller's files are removed even though the entry could not be removed.
    EXPECT_FALSE(fs::exists(installed / "Tavro3D"));
    // The uninstaller's end lets "delexec.bat" remove it and itself.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 5 ms for up to 60 s; ASSERT_LT ends the test if the self-delete has not finished
    // by then.
    while (fs::exists(installed / "Uninstall0.exe") || fs::exists(installed / "delexec.bat")) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The key is absent because the setup never wrote it, not because the uninstaller removed it.
    EXPECT_FALSE(RegistryHive::load(RootKey::LocalMachine).hasKey(std::string(kUninstallKey) + "\\" + kGuid));
}

}  // namespace
}  // namespace fardel
