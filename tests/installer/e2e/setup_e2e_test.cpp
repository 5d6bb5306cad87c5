// The modeller's setup from the build (build/setup/Tavro3D.exe), end to end:
// installed through the wizard's pages into the temporary HOME, the installed
// modeller started from its folder, then removed with its uninstaller.
// HOME and every XDG folder point into a temporary folder for the whole run.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <set>
#include <thread>

#include "exe_mod.h"
#include "form_creating.h"
#include "form_install.h"
#include "modal_driver.h"
#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "wizard_program.h"
#include "x11_windows.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGuid = "{5D1C4F8A-7B3E-4A52-9C61-3E0F2B7A9D14}";
const std::vector<std::string> kFiles = {
    "Tavro3D",   "ball6.rvx", "round.tga", "soft.tga",  "diffuse.tga", "disform.tga", "stones.tga",
    "lines.tga", "disc.tga",  "star.tga",  "circ0.bmp", "splash.jpg",  "about.jpg",   "Tavro3D.png"};

// Polls `done` (processing events) until it holds; false after a generous limit.
template <typename Condition>
bool waitFor(Condition done, int seconds = 120)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The processes whose program file is `program`.
std::vector<pid_t> processesOf(const fs::path& program)
{
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == program) found.push_back(std::stoi(name));
    }
    return found;
}

std::string uninstallValue(const char* name)
{
    return RegistryHive::load(RootKey::LocalMachine)
        .readString(std::string(kUninstallKey) + "\\" + kGuid, name)
        .value_or("");
}

// HOME, every XDG base folder and the temporary folder inside one temporary folder.
class SetupEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [variable, folder] :
             std::vector<std::pair<const char*, fs::path>>{{"HOME", home_.path()},
                                                           {"XDG_DATA_HOME", home_.path() / "data"},
                                                           {"XDG_CONFIG_HOME", home_.path() / "config"},
                                                           {"XDG_CACHE_HOME", home_.path() / "cache"},
                                                           {"XDG_STATE_HOME", home_.path() / "state"},
                                                           {"XDG_RUNTIME_DIR", home_.path() / "runtime"},
                                                           {"TMPDIR", home_.path() / "tmp"}}) {
            fs::create_directories(folder);
            ::setenv(variable, folder.c_str(), 1);
        }
        fs::permissions(home_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override
    {
        ::unsetenv("TMPDIR");
        for (const pid_t pid : started_) ::kill(pid, SIGKILL);
    }

    // Makes `file` the running program, as the installer does at start.
    void runProgram(const fs::path& file)
    {
        program_.use(file);
        ReadExeImage();
    }

    // Goes through the setup's pages into `chosen` (through Browser); true
    // when the Finished page came.
    bool install(TFormInstall& wizard, test::ModalDriver& driver, const fs::path& chosen)
    {
        wizard.ButNext->click();  // Welcome
        driver.chooseFolder(chosen.string());
        wizard.ButBrowser->click();
        wizard.ButNext->click();  // Destination
        if (wizard.currentPage() != wizard.Panel3) return false;
        wizard.RadioButton1->setChecked(true);
        wizard.ButNext->click();  // Licence
        if (wizard.ButNext->text() != "Install") return false;
        wizard.ButNext->click();  // Install
        return wizard.currentPage() == wizard.Panel6;
    }

    test::KeepCurrentFolder keep_;
    test::TempFolder home_;
    test::WizardProgram program_;
    std::vector<pid_t> started_;
};

TEST_F(SetupEndToEnd, InstallRunAndUninstallTheModeller)
{
    const fs::path setup = TAVRO_SETUP, programs = TAVRO_PROGRAM_DIR;
    ASSERT_TRUE(fs::exists(setup)) << "build the tavro_setup target";
    runProgram(setup);
    ASSERT_EQ(RunMode(), kModeSetup);

    const fs::path chosen = homeFolder() / "apps";
    const fs::path installed = chosen / "Tavro3D";
    fs::create_directories(chosen);
    {
        TFormCreating builder;
        test::ModalDriver driver;
        TFormInstall wizard;
        ASSERT_TRUE(wizard.isVisible());
        EXPECT_EQ(wizard.windowTitle(), "Setup - Tavro3D 4.0");
        ASSERT_TRUE(install(wizard, driver, chosen));
        EXPECT_EQ(driver.dialogTitles(), std::vector<std::string>{"Choose Project Folder"});
        EXPECT_TRUE(driver.texts().empty());
        EXPECT_EQ(wizard.ProgressBar1->maximum(), static_cast<int>(kFiles.size()));
        EXPECT_EQ(wizard.ProgressBar1->value(), static_cast<int>(kFiles.size()));
        ASSERT_TRUE(wizard.CheckExecute->isChecked());
        EXPECT_TRUE(fs::exists(fs::temp_directory_path() / "Tavro3D.txt"));  // while the setup runs
        wizard.ButNext->click();  // Finish: starts the installed modeller
        EXPECT_EQ(program_.ends, 1);
        // The setup's copy of the script goes with its end.
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "Tavro3D.txt"));
    }

    // Every file byte for byte, the uninstaller, the entry, the file type, the shortcuts.
    for (const std::string& name : kFiles) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(test::readFile(installed / name) == test::readFile(programs / name));
    }
    EXPECT_TRUE(fs::status(installed / "Tavro3D").permissions() != fs::perms::none &&
                (fs::status(installed / "Tavro3D").permissions() & fs::perms::owner_exec) != fs::perms::none);
    const std::string uninstaller = test::readFile(installed / "Uninstall0.exe");
    EXPECT_EQ(runModeOf(uninstaller), kModeUninstall);
    EXPECT_FALSE(blockDataIn(uninstaller, "YourFile0"));
    EXPECT_TRUE(blockDataIn(uninstaller, "scriptFile0"));
    EXPECT_EQ(uninstallValue("DisplayName"), "Tavro3D 4.0");
    EXPECT_EQ(uninstallValue("UnInstallString"), (installed / "Uninstall0.exe").string());
    const RegistryHive classes = RegistryHive::load(RootKey::ClassesRoot);
    const std::string program = (installed / "Tavro3D").string();
    EXPECT_EQ(classes.readString(".rvx", ""), "FileTavro3D");
    EXPECT_EQ(classes.readString("FileTavro3D", ""), "Tavro File");
    EXPECT_EQ(classes.readString("FileTavro3D\\shell\\open\\command", ""), program + " %1");
    EXPECT_EQ(classes.readString("FileTavro3D\\DefaultIcon", ""), program + ",0");
    const std::vector<fs::path> entries = {xdgDataHome() / "applications/Tavro3D.desktop",
                                           xdgDesktopFolder() / "Tavro3D.desktop"};
    for (const fs::path& entry : entries) {
        SCOPED_TRACE(entry.string());
        const std::string text = test::readFile(entry);
        EXPECT_NE(text.find("Exec=\"" + program + "\" Create_Shortcut\n"), std::string::npos);
        EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
        // The entry shows the modeller's own icon, a picture installed beside it.
        const std::size_t icon = text.find("\nIcon=");
        EXPECT_NE(icon, std::string::npos) << text;
        if (icon == std::string::npos) continue;
        const std::string picture = text.substr(icon + 6, text.find('\n', icon + 6) - icon - 6);
        EXPECT_EQ(picture, (installed / "Tavro3D.png").string());
        EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull()) << picture;
    }
    // Nothing starts the modeller at login.
    const fs::path autostart = xdgConfigHome() / "autostart";
    EXPECT_TRUE(!fs::exists(autostart) || fs::is_empty(autostart));

    // The modeller started from its installed folder shows its main window
    // with the default model: the middle of its 3D view is not the view's
    // empty background.
    std::vector<pid_t> modeller;
    ASSERT_TRUE(waitFor([&] { return !(modeller = processesOf(installed / "Tavro3D")).empty(); }));
    started_ = modeller;
    test::X11Display display;
    ASSERT_TRUE(display.ok());
    test::XWindow mainWindow;
    ASSERT_TRUE(waitFor([&] {
        for (const test::XWindow& w : display.windowsOf(static_cast<std::uint32_t>(modeller.front()))) {
            if (w.title == "Tavro 3D Modeller Beta 4.0") mainWindow = w;
        }
        if (mainWindow.id == 0) return false;
        // The sphere is shaded: a run of pixels across the middle of the
        // window holds many colours; an empty view holds one.
        std::set<std::uint32_t> colours;
        for (int dx = -60; dx <= 60; dx += 4) {
            if (auto p = display.pixel(mainWindow.id, mainWindow.width / 2 + dx, mainWindow.height / 2))
                colours.insert(*p);
        }
        return colours.size() >= 8;
    }));
    for (const pid_t pid : modeller) ::kill(pid, SIGTERM);
    ASSERT_TRUE(waitFor([&] { return processesOf(installed / "Tavro3D").empty(); }));
    started_.clear();

    // The installed uninstaller, through its page.
    runProgram(installed / "Uninstall0.exe");
    ASSERT_EQ(RunMode(), kModeUninstall);
    {
        TFormCreating builder;
        test::ModalDriver driver;
        TFormInstall wizard;
        EXPECT_EQ(wizard.windowTitle(), "Uninstall - Tavro3D 4.0");
        EXPECT_TRUE(fs::exists(fs::temp_directory_path() / "Tavro3D.txt"));
        driver.answer(QMessageBox::Ok);
        driver.answer(QMessageBox::Ok);
        wizard.ButNext->click();
        EXPECT_EQ(driver.texts(),
                  (std::vector<std::string>{"This program will uninstall Setup Tavro3D from your "
                                            "hard drive.\r\nClick OK to continue.",
                                            "Uninstall Successful."}));
        EXPECT_EQ(program_.ends, 2);
    }
    // The uninstaller's end lets "delexec.bat" remove it and itself.
    EXPECT_TRUE(waitFor(
        [&] { return !fs::exists(installed / "Uninstall0.exe") && !fs::exists(installed / "delexec.bat"); }));
    for (const std::string& name : kFiles) EXPECT_FALSE(fs::exists(installed / name)) << name;
    EXPECT_TRUE(fs::is_empty(installed));  // the folder itself stays
    for (const fs::path& entry : entries) EXPECT_FALSE(fs::exists(entry)) << entry;
    EXPECT_EQ(uninstallValue("DisplayName"), "");
    EXPECT_FALSE(RegistryHive::load(RootKey::LocalMachine).hasKey(std::string(kUninstallKey) + "\\" + kGuid));
    // What stays by design: the file-type keys.  The uninstaller's copy of
    // the script in the temporary folder is gone with it.
    EXPECT_EQ(RegistryHive::load(RootKey::ClassesRoot).readString(".rvx", ""), "FileTavro3D");
    EXPECT_TRUE(fs::is_empty(fs::temp_directory_path()));
}

// A folder the user cannot write: the message names it, nothing is
// registered, and the Destination page comes back for another choice.
TEST_F(SetupEndToEnd, ReadOnlyFolderIsRefusedWithNothingRegistered)
{
    runProgram(TAVRO_SETUP);
    fs::path readOnly = homeFolder() / "readonly";
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    // note: permission bits do not stop root; /proc refuses every new folder.
    if (::access(readOnly.c_str(), W_OK) == 0) readOnly = "/proc";
    const std::string folder = (readOnly / "Tavro3D").string() + "/";
    {
        TFormCreating builder;
        test::ModalDriver driver;
        TFormInstall wizard;
        driver.answer(QMessageBox::Ok);
        EXPECT_FALSE(install(wizard, driver, readOnly));
        EXPECT_EQ(wizard.currentPage(), wizard.Panel2);
        ASSERT_EQ(driver.texts().size(), 1u);
        EXPECT_EQ(driver.texts()[0].find("Setup cannot install into the folder " + folder + ": "), 0u)
            << driver.texts()[0];
        EXPECT_EQ(program_.ends, 0);
    }
    EXPECT_EQ(uninstallValue("DisplayName"), "");
    EXPECT_FALSE(RegistryHive::load(RootKey::ClassesRoot).hasKey(".rvx"));
    EXPECT_FALSE(fs::exists(xdgDataHome() / "applications/Tavro3D.desktop"));
    EXPECT_FALSE(fs::exists(xdgDesktopFolder() / "Tavro3D.desktop"));
    EXPECT_FALSE(fs::exists(folder));
    fs::permissions(homeFolder() / "readonly", fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace
}  // namespace fardel
