// A setup and its uninstaller run by root with another user's environment
// ("sudo -E"): that user's folder links and desktop folder setting must not
// steer root's writes, and root leaves nothing in that user's home.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "exe_mod.h"
#include "form_install.h"
#include "install_plan.h"
#include "modal_driver.h"
#include "payload.h"
#include "private_home.h"
#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kGuid = "{0A1B2C3D-0000-4000-8000-0000000R00T5}";
constexpr const char* kTestName = "RootHomeWizard.SudoWithTheUsersLinksWritesOnlyIntoRootsOwnHome";
const std::string kRootsEntry = "[Desktop Entry]\nType=Application\nName=root's own\nExec=/bin/true\n";

std::string pictureBytes(const char* format)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// A setup of two files with a menu and a desktop shortcut and a file type.
std::string setupImage()
{
    std::string image =
        "\x7f"
        "ELF\x02\x01\x01\x00\x00\x00program"s;
    image[kRunModeOffset] = 'A';
    AppendBlock("jpg0", pictureBytes("JPEG"), image);
    AppendBlock("bmp1", pictureBytes("BMP"), image);
    const std::string script =
        "Project=Demo\r\nFolder=/b\r\nProduct=Demo\r\nVersion=1.0\r\nManuf=Acme\r\nCountFiles=2\r\n"
        "/src/Demo\r\n/src/data.bin\r\nShortCut=/src/Demo\r\nstart=1\r\ndesktop=1\r\nstartup=0\r\n"
        "Icon=/src/a.ico\r\nImageSetup=/src/big.jpg\r\nImageSmall=/src/small.bmp\r\nLicense=\r\n"
        "Destination=/opt/\r\nSize=1 KB\r\nGUID="s +
        kGuid + "\r\nFormat=*.dmo\r\n";
    AppendBlock(fileNameBlock(0), "Demo", image);
    AppendBlock(fileDataBlock(0), "#!/bin/sh\nexit 0\n", image);
    AppendBlock(fileNameBlock(1), "data.bin", image);
    AppendBlock(fileDataBlock(1), "\0\1\2"s, image);
    AppendBlock("ScriptFileName0", "Demo.txt", image);
    AppendBlock("scriptFile0", script, image);
    return image;
}

// The folders of one run, below the parent's temporary folder: the user's
// home, root's own folders the user's links lead to, the installation and
// the temporary folder.
struct Layout {
    explicit Layout(const fs::path& folder) : base(folder) {}
    fs::path base;
    fs::path user = base / "user";
    fs::path store = base / "root-only/store", menu = base / "root-only/menu";
    fs::path desktop = base / "root-only/desktop", autostart = base / "root-only/autostart";
    fs::path apps = base / "apps", tmp = base / "tmp";
};

// The child's part: HOME and the XDG variables of the user, as "sudo -E"
// keeps them; install through the wizard, then uninstall.
void installAndUninstallAsRoot(const Layout& at, const fs::path& own)
{
    ::setenv("HOME", at.user.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (at.user / ".local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (at.user / ".config").c_str(), 1);
    ::setenv("TMPDIR", at.tmp.c_str(), 1);
    ::unsetenv("XAUTHORITY");
    useOwnHome();  // as the program's start does
    EXPECT_EQ(homeFolder(), own);
    EXPECT_EQ(std::string(std::getenv("HOME")), own.string());
    const char* cookie = std::getenv("XAUTHORITY");
    EXPECT_EQ(std::string(cookie != nullptr ? cookie : ""), (at.user / ".Xauthority").string());
    int ends = 0;
    struct KeepProgramEnd {
        std::function<void()> saved = TFormInstall::ProgramEnd();
        ~KeepProgramEnd() { TFormInstall::ProgramEnd() = saved; }
    } keepEnd;
    TFormInstall::ProgramEnd() = [&ends] { ++ends; };

    // Root's own store names shell folders outside its home: not used either.
    RegistryHive::update(RootKey::CurrentUser, [&](RegistryHive& hive) {
        const std::string section = std::string(kExplorerKey) + "\\" + kShellFoldersSection;
        hive.writeString(section, "Desktop", at.desktop.string());
        hive.writeString(section, "Startup", (own / "../" / at.autostart.lexically_relative("/")).string());
        return true;
    });

    const fs::path setup = at.tmp / "Demo Setup.exe";
    test::writeFile(setup, setupImage());
    SetExecutablePath(setup);
    ExeImage.assign({});
    const fs::path installed = at.apps / "Demo";
    {
        TFormInstall wizard;
        test::ModalDriver driver;
        driver.chooseFolder(at.apps.string());
        wizard.ButNextClick();
        wizard.ButBrowserClick();
        wizard.ButNextClick();
        wizard.ButNextClick();  // Install
        ASSERT_EQ(wizard.currentPage(), wizard.Panel6);
        wizard.CheckExecute->setChecked(false);
        wizard.ButNextClick();  // Finish
    }
    EXPECT_EQ(test::readFile(installed / "data.bin"), "\0\1\2"s);
    // Root's own places got what the setup writes.
    const fs::path registry = own / ".local/share/fardel/registry";
    EXPECT_EQ(RegistryHive::load(RootKey::LocalMachine)
                  .readString(std::string(kUninstallKey) + "\\" + kGuid, "DisplayName"),
              "Demo 1.0");
    EXPECT_TRUE(fs::exists(registry / "HKEY_LOCAL_MACHINE.reg"));
    EXPECT_TRUE(fs::exists(registry / "HKEY_CLASSES_ROOT.reg"));
    EXPECT_TRUE(fs::exists(own / ".local/share/applications/Demo.desktop"));
    EXPECT_TRUE(fs::exists(own / "Desktop/Demo.desktop"));

    SetExecutablePath(installed / "Uninstall0.exe");
    ExeImage.assign({});
    {
        test::ModalDriver driver;
        driver.answer(QMessageBox::Ok);
        driver.answer(QMessageBox::Ok);
        TFormInstall wizard;
        wizard.ButNextClick();
        EXPECT_EQ(driver.texts().back(), "Uninstall Successful.");
    }
    EXPECT_EQ(ends, 2);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::exists(installed / "Uninstall0.exe") || fs::exists(installed / "delexec.bat")) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(RegistryHive::load(RootKey::LocalMachine)
                     .readString(std::string(kUninstallKey) + "\\" + kGuid, "DisplayName"));
    EXPECT_FALSE(fs::exists(own / ".local/share/applications/Demo.desktop"));
    EXPECT_FALSE(fs::exists(own / "Desktop/Demo.desktop"));
}

// The user's home leads root elsewhere three ways: its store folder and menu
// folder are links into folders only root may change, its user-dirs.dirs
// names a desktop folder outside the home, and its autostart folder is a
// link too; root's own desktop entries of the same name wait in three of
// them; root's own store then names two of them as its shell folders.  The
// setup and the uninstaller must use root's own home (from the user
// database, hidden under an empty file system here) and leave all of that,
// and every name in the user's home, as it was.
TEST(RootHomeWizard, SudoWithTheUsersLinksWritesOnlyIntoRootsOwnHome)
{
    const fs::path own = test::databaseHomeOfUser0();
    if (const char* given = std::getenv(test::kPrivateHomeChild)) {
        ASSERT_TRUE(test::isPrivateHome(own)) << own;
        installAndUninstallAsRoot(Layout(given), own);
        return;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "only root can be steered into folders another user cannot change";
    const passwd* user = ::getpwnam("cloudsdk");
    if (user == nullptr) GTEST_SKIP() << "no other user to own a home here";
    if (own.empty() || own == "/") GTEST_SKIP() << "root has no home folder of its own in the user database";
    auto command = test::privateHomeCommand(own);
    if (command.empty()) GTEST_SKIP() << "this machine permits no mount namespace to hide root's home in";
    test::TempFolder folder;
    if (folder.path().string().starts_with(own.string() + "/"))
        GTEST_SKIP() << "the temporary folder lies in the home the test hides";

    const Layout at(folder.path());
    for (const fs::path& made : {at.store, at.menu, at.desktop, at.autostart, at.apps, at.tmp,
                                 at.user / ".local/share", at.user / ".config"})
        fs::create_directories(made);
    for (const fs::path& rootsOwn : {at.menu, at.desktop, at.autostart})
        test::writeFile(rootsOwn / "Demo.desktop", kRootsEntry);
    fs::create_directory_symlink(at.store, at.user / ".local/share/fardel");
    fs::create_directory_symlink(at.menu, at.user / ".local/share/applications");
    fs::create_directory_symlink(at.autostart, at.user / ".config/autostart");
    test::writeFile(at.user / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + at.desktop.string() + "\"\n");
    for (const auto& entry : fs::recursive_directory_iterator(at.user)) test::giveToPlanter(entry.path());
    test::giveToPlanter(at.user);
    const auto userBefore = test::treeListing(at.user);
    const auto rootOnlyBefore = test::treeListing(folder.path() / "root-only");

    EXPECT_TRUE(test::runChildInPrivateHome(command, kTestName, folder.path().string()));
    EXPECT_EQ(test::treeListing(at.user), userBefore);
    EXPECT_EQ(test::namesOwnedBy(at.user, 0), std::vector<std::string>{});
    EXPECT_EQ(test::treeListing(folder.path() / "root-only"), rootOnlyBefore);
}

}  // namespace
}  // namespace fardel
