// The setup wizard and the uninstaller window on small setups made here,
// driven through their buttons (under Xvfb, in the test program's temporary HOME).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <chrono>
#include <map>
#include <thread>

#include "exe_mod.h"
#include "form_install.h"
#include "form_install_pictures.h"
#include "install_plan.h"
#include "modal_driver.h"
#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "wizard_program.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kGuid = "{0A1B2C3D-0000-4000-8000-00000000DEMO}";

std::string programBytes(char mode)
{
    std::string bytes =
        "\x7f"
        "ELF\x02\x01\x01\x00\x00\x00"
        "program"s;
    bytes[kRunModeOffset] = mode;
    return bytes;
}

std::string pictureBytes(const char* format, QColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

struct Project {
    std::vector<std::pair<std::string, std::string>> files = {
        {"Demo", "#!/bin/sh\nexit 0\n"}, {"data.bin", "\0\1\2"s}, {"empty.txt", ""}};
    std::string licence;
    std::string bigExt = ".jpg", smallExt = ".bmp";
    std::string format = "*.dmo";
    std::string guid = kGuid;
    std::string destination = "/opt/";
    std::string version = "1.0";
};

// A setup image as the builder makes it (pictures, licence, file slots, script).
std::string setupImage(const Project& p)
{
    std::string image = programBytes('A');
    AppendBlock("jpg0", pictureBytes("JPEG", Qt::red), image);
    AppendBlock("bmp1", pictureBytes("BMP", Qt::blue), image);
    AppendBlock("wmf0", "\xD7\xCD\xC6\x9A metafile", image);
    if (!p.licence.empty()) AppendBlock("license0", p.licence, image);
    std::string script = "Project=Demo\r\nFolder=/b\r\nProduct=Demo\r\nVersion=" + p.version +
                         "\r\nManuf=Acme\r\nCountFiles=" + std::to_string(p.files.size()) + "\r\n";
    for (std::size_t i = 0; i < p.files.size(); ++i) script += "/src/" + p.files[i].first + "\r\n";
    script += "ShortCut=/src/Demo\r\nstart=1\r\ndesktop=1\r\nstartup=0\r\nIcon=/src/a.ico\r\n";
    script += "ImageSetup=/src/big" + p.bigExt + "\r\nImageSmall=/src/small" + p.smallExt + "\r\n";
    script += "License=\r\nDestination=" + p.destination + "\r\nSize=1 KB\r\nGUID=" + p.guid +
              "\r\nFormat=" + p.format + "\r\n";
    for (std::size_t i = 0; i < p.files.size(); ++i) {
        AppendBlock(fileNameBlock(static_cast<int>(i)), p.files[i].first, image);
        AppendBlock(fileDataBlock(static_cast<int>(i)), p.files[i].second, image);
    }
    AppendBlock("ScriptFileName0", "Demo.txt", image);
    AppendBlock("scriptFile0", script, image);
    return image;
}

std::optional<std::string> uninstallValue(const std::string& guid, const char* name)
{
    return RegistryHive::load(RootKey::LocalMachine)
        .readString(std::string(kUninstallKey) + "\\" + guid, name);
}

std::string boxText(QTextEdit* box)
{
    return box->toPlainText().toStdString();
}

// Each test runs its setup from a fresh folder with a fresh registry store,
// and watches the program's end instead of ending the test program.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(homeFolder() / ".local");
        fs::remove_all(homeFolder() / ".config");
        // The script copy goes to the temporary folder: one of this test's own,
        // so tests running side by side never see each other's.
        fs::create_directory(folder_.file("tmp"));
        ::setenv("TMPDIR", folder_.file("tmp").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    // Writes the executable and makes it the running program.
    fs::path run(const std::string& image, const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        test::writeFile(file, image);
        program_.use(file);
        return file;
    }
    fs::path runSetup(const Project& p) { return run(setupImage(p), folder_.file("Demo Setup.exe")); }

    // Runs the setup to Install where the installation is refused: the one
    // message shown, after which the Destination page is back with its buttons.
    std::string refusedInstallation(const Project& p)
    {
        runSetup(p);
        TFormInstall wizard;
        test::ModalDriver driver;
        driver.answer(QMessageBox::Ok);
        wizard.ButNextClick();
        wizard.ButNextClick();
        wizard.ButNextClick();  // Install
        EXPECT_EQ(wizard.currentPage(), wizard.Panel2);
        EXPECT_TRUE(wizard.ButNext->isEnabled());
        EXPECT_EQ(driver.texts().size(), 1u);
        return driver.texts().empty() ? std::string() : driver.texts().front();
    }

    test::KeepCurrentFolder keep_;
    test::TempFolder folder_;
    test::WizardProgram program_;
};

TEST_F(Wizard, PagesTextsAndFlowWithoutLicence)
{
    runSetup({});
    TFormInstall wizard;
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.windowTitle(), "Setup - Demo 1.0");
    EXPECT_EQ(wizard.currentPage(), wizard.Panel1);
    EXPECT_EQ(
        boxText(wizard.RichEdit1),
        "\n\n   Welcome to Demo\n   Setup Wizard\n\nThis will install Demo version 1.0 on your computer.\n\n"
        "It is recommended that you close all other applications before\ncontinuing.\n\n"
        "Click Next to continue, or Cancel to exit Setup.");
    // The heading is 13 point bold, centred.
    const QTextBlock heading = wizard.RichEdit1->document()->findBlockByNumber(2);
    EXPECT_EQ(heading.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat headingChars = heading.begin().fragment().charFormat();
    EXPECT_EQ(headingChars.fontPointSize(), 13);
    EXPECT_EQ(headingChars.fontWeight(), QFont::Bold);
    EXPECT_EQ(boxText(wizard.RichEditDestination),
              "\nSelect Destination Location\nWhere should Demo be installed?");
    EXPECT_NE(boxText(wizard.RichEditFolder).find("Free disk space required: "), std::string::npos);
    EXPECT_EQ(wizard.EditFolder->text(), "/opt/");
    EXPECT_EQ(boxText(wizard.RichEditReady),
              "Destination Location = /opt/\n\nStart Menu Folder = Demo\nDesktop ShortCut = Demo\n");
    EXPECT_EQ(boxText(wizard.RichEditInstall1), "\n\n\nExtracting files...\n");
    EXPECT_NE(boxText(wizard.RichEditFinal).find("Installer created with Kinto Installer Version Beta 2.0"),
              std::string::npos);
    // Pictures by family: the JPEG big picture on the first and last pages,
    // the BMP small one on the inner pages.
    ASSERT_FALSE(wizard.ImageInstall->pixmap().isNull());
    EXPECT_GT(wizard.ImageInstall->pixmap().toImage().pixelColor(4, 4).red(), 240);
    EXPECT_FALSE(wizard.ImageFinal->pixmap().isNull());
    EXPECT_EQ(wizard.ImageSetup->pixmap().toImage().pixelColor(4, 4), QColor(Qt::blue));

    // Welcome -> Destination -> Ready (no licence) and back.
    EXPECT_FALSE(wizard.ButBack->isHidden());
    wizard.ButBackClick();
    EXPECT_EQ(wizard.currentPage(), wizard.Panel1);
    wizard.ButNextClick();
    EXPECT_EQ(wizard.currentPage(), wizard.Panel2);
    wizard.ButNextClick();
    EXPECT_EQ(wizard.currentPage(), wizard.Panel4);
    EXPECT_EQ(wizard.ButNext->text(), "Install");
    wizard.ButBackClick();
    EXPECT_EQ(wizard.currentPage(), wizard.Panel2);
    EXPECT_EQ(wizard.ButNext->text(), "Next >");

    // Cancel asks; No stays, Yes ends the program.
    test::ModalDriver driver;
    driver.answer(QMessageBox::No);
    driver.answer(QMessageBox::Yes);
    wizard.ButCancelClick();
    EXPECT_EQ(program_.ends, 0);
    wizard.ButCancelClick();
    EXPECT_EQ(program_.ends, 1);
    ASSERT_EQ(driver.texts().size(), 2u);
    EXPECT_EQ(driver.texts()[0],
              "Setup is not complete. If you exit now, the program will not be installed.\r\n\r\n"
              "You may run Setup again at another time to complete the installation.\r\n\r\nExit Setup?");
}

TEST_F(Wizard, LicencePageNeedsAcceptance)
{
    Project p;
    p.licence = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\b Terms\\b0\\par Be nice.}";
    runSetup(p);
    TFormInstall wizard;
    wizard.ButNextClick();
    wizard.ButNextClick();
    EXPECT_EQ(wizard.currentPage(), wizard.Panel3);
    EXPECT_EQ(boxText(wizard.RichEditLicense0), "Terms\nBe nice.");
    EXPECT_TRUE(wizard.RadioButton2->isChecked());
    test::ModalDriver driver;
    driver.answer(QMessageBox::No);
    wizard.ButNextClick();  // not accepted: the question, No stays
    EXPECT_EQ(wizard.currentPage(), wizard.Panel3);
    EXPECT_EQ(program_.ends, 0);
    wizard.RadioButton1->setChecked(true);
    wizard.ButNextClick();
    EXPECT_EQ(wizard.currentPage(), wizard.Panel4);
    wizard.ButBackClick();
    EXPECT_EQ(wizard.currentPage(), wizard.Panel3);
}

TEST_F(Wizard, MetafilePicturesShowAPlaceholder)
{
    Project p;
    p.bigExt = ".wmf";
    p.smallExt = ".JPG";  // the families are chosen case-sensitively: nothing
    runSetup(p);
    TFormInstall wizard;
    EXPECT_EQ(wizard.ImageInstall->text(), kMetafilePlaceholder);
    EXPECT_EQ(wizard.ImageFinal->text(), kMetafilePlaceholder);
    EXPECT_TRUE(wizard.ImageSetup->pixmap().isNull());
    EXPECT_TRUE(wizard.ImageSetup->text().isEmpty());
}

// A damaged or cut-short setup says so at start and writes nothing anywhere.
TEST_F(Wizard, DamagedSetupWritesNothing)
{
    const std::string whole = setupImage({});
    const fs::path exe = run(whole.substr(0, whole.size() - 40), folder_.file("Setup"));
    test::ModalDriver driver;
    driver.answer(QMessageBox::Ok);
    TFormInstall wizard;
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(program_.ends, 1);
    ASSERT_EQ(driver.texts().size(), 1u);
    EXPECT_EQ(driver.texts()[0],
              "This setup is damaged or incomplete: its project script is missing or cut short.\r\n\r\n"
              "Nothing was changed on this computer. Please get the setup again.");
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "Demo.txt"));
    EXPECT_TRUE(fs::is_empty(folder_.file("tmp")));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(homeFolder() / ".local"));
}

// The script copy in the temporary folder, which other users share: a new
// file only this user can read; a link or another user's file at its name is
// neither followed nor replaced, and the setup still runs.
TEST_F(Wizard, TheScriptCopyNeverTakesAnotherUsersName)
{
    const fs::path tmp = fs::temp_directory_path();
    const fs::path copy = tmp / "Demo.txt";
    test::giveToPlanter(tmp);
    test::TempFolder victims;
    const fs::path victim = victims.write("victim", "not yours");
    runSetup({});
    {
        SCOPED_TRACE("nothing at the name");
        TFormInstall wizard;
        EXPECT_EQ(wizard.windowTitle(), "Setup - Demo 1.0");
        EXPECT_EQ(test::readFile(copy).substr(0, 14), "Project=Demo\r\n");
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        // Another run's copy put there meanwhile is not this run's to remove.
        const fs::path another = folder_.write("another", "another run's copy");
        fs::rename(another, copy);
    }
    EXPECT_EQ(test::readFile(copy), "another run's copy");
    fs::remove(copy);
    test::plantLink(victim, copy);
    {
        SCOPED_TRACE("a link at the name");
        TFormInstall wizard;
        EXPECT_EQ(wizard.windowTitle(), "Setup - Demo 1.0");
        EXPECT_TRUE(fs::is_symlink(copy));
        EXPECT_EQ(test::readFile(victim), "not yours");
    }
    // The setup's end removes neither the link nor what it leads to.
    EXPECT_TRUE(fs::is_symlink(copy));
    EXPECT_EQ(test::readFile(victim), "not yours");
    if (::geteuid() == 0) {
        fs::remove(copy);
        test::writeFile(copy, "theirs");
        test::giveToPlanter(copy);
        {
            SCOPED_TRACE("another user's file at the name");
            TFormInstall wizard;
            EXPECT_EQ(wizard.windowTitle(), "Setup - Demo 1.0");
            EXPECT_EQ(test::readFile(copy), "theirs");
        }
        EXPECT_EQ(test::readFile(copy), "theirs");
    }
}

// Installs through Browser into a folder of the temporary HOME, then removes
// it again with the uninstaller it left.
TEST_F(Wizard, InstallsRegistersAndUninstalls)
{
    runSetup({});
    const fs::path chosen = homeFolder() / "apps";
    fs::create_directories(chosen);
    const fs::path installed = chosen / "Demo";
    {
        TFormInstall wizard;
        test::ModalDriver driver;
        driver.chooseFolder(chosen.string());
        wizard.ButNextClick();
        wizard.ButBrowserClick();
        ASSERT_TRUE(driver.allAnswered());
        EXPECT_EQ(driver.dialogTitles(), std::vector<std::string>{"Choose Project Folder"});
        EXPECT_EQ(wizard.EditFolder->text().toStdString(), installed.string() + "/");
        wizard.ButNextClick();
        EXPECT_EQ(boxText(wizard.RichEditReady).substr(0, 23 + installed.string().size() + 1),
                  "Destination Location = " + installed.string() + "/");
        wizard.ButNextClick();  // Install
        EXPECT_EQ(wizard.currentPage(), wizard.Panel6);
        EXPECT_EQ(wizard.ButNext->text(), "Finish");
        EXPECT_TRUE(wizard.ButBack->isHidden());
        EXPECT_TRUE(wizard.ButCancel->isHidden());
        EXPECT_EQ(wizard.ProgressBar1->maximum(), 3);
        EXPECT_EQ(wizard.ProgressBar1->value(), 3);
        EXPECT_EQ(boxText(wizard.RichEditInstall1),
                  "\n\n\n         Installation completed.\n" + installed.string() + "/data.bin");
        EXPECT_TRUE(fs::exists(fs::temp_directory_path() / "Demo.txt"));
        wizard.CheckExecute->setChecked(false);
        wizard.ButNextClick();  // Finish, nothing started
        EXPECT_EQ(program_.ends, 1);
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "Demo.txt"));
    }
    EXPECT_EQ(test::readFile(installed / "Demo"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(test::readFile(installed / "data.bin"), "\0\1\2"s);
    EXPECT_FALSE(fs::exists(installed / "empty.txt"));  // a zero-byte file is never written
    // The uninstaller: the setup's program with RunMode 'U', the script and
    // pictures, no file blocks.
    const std::string uninstaller = test::readFile(installed / "Uninstall0.exe");
    EXPECT_EQ(runModeOf(uninstaller), 'U');
    EXPECT_FALSE(blockDataIn(uninstaller, "YourFile0"));
    EXPECT_FALSE(blockDataIn(uninstaller, "YourFileName1"));
    EXPECT_TRUE(blockDataIn(uninstaller, "scriptFile0"));
    EXPECT_TRUE(blockDataIn(uninstaller, "jpg0"));
    EXPECT_EQ(uninstallValue(kGuid, "DisplayName"), "Demo 1.0");
    EXPECT_EQ(uninstallValue(kGuid, "UnInstallString"), (installed / "Uninstall0.exe").string());
    const auto classes = RegistryHive::load(RootKey::ClassesRoot);
    EXPECT_EQ(classes.readString(".dmo", ""), "FileDemo");
    EXPECT_EQ(classes.readString("FileDemo\\shell\\open\\command", ""),
              (installed / "Demo").string() + " %1");
    EXPECT_EQ(classes.readString("FileDemo", ""), "Acme File");
    const fs::path menuEntry = xdgDataHome() / "applications/Demo.desktop";
    EXPECT_NE(
        test::readFile(menuEntry).find("Exec=\"" + (installed / "Demo").string() + "\" Create_Shortcut"),
        std::string::npos);
    EXPECT_TRUE(fs::exists(xdgDesktopFolder() / "Demo.desktop"));
    EXPECT_FALSE(fs::exists(xdgConfigHome() / "autostart/Demo.desktop"));  // "startup=0"
    // The setup's copy of the script went with its end.
    EXPECT_TRUE(fs::is_empty(fs::temp_directory_path()));

    // The uninstaller removes shortcuts (also those never made), the listed
    // files, says nothing of the zero-byte one (never written, so not there),
    // and removes its entry.
    CreateShortcut((installed / "Demo").string(), "Create_Shortcut", "Startup", false);
    run(uninstaller, installed / "Uninstall0.exe");
    {
        test::ModalDriver driver;
        TFormInstall wizard;
        EXPECT_EQ(wizard.windowTitle(), "Uninstall - Demo 1.0");
        EXPECT_EQ(wizard.currentPage(), wizard.PanelUninstall);
        EXPECT_EQ(wizard.ButNext->text(), "Ok");
        EXPECT_TRUE(wizard.ButBack->isHidden());
        EXPECT_FALSE(wizard.ImageUninstall->pixmap().isNull());
        EXPECT_FALSE(wizard.ImageProgress->pixmap().isNull());
        // Cancel in the question keeps the page; the second Ok asks again.
        driver.answer(QMessageBox::Cancel);
        wizard.ButNextClick();
        EXPECT_EQ(wizard.currentPage(), wizard.PanelUninstall);
        EXPECT_TRUE(fs::exists(installed / "Demo"));
        driver.answer(QMessageBox::Ok);
        driver.answer(QMessageBox::Ok);
        wizard.ButNextClick();
        EXPECT_EQ(driver.texts(),
                  (std::vector<std::string>{
                      "This program will uninstall Setup Demo from your hard drive.\r\nClick OK to continue.",
                      "This program will uninstall Setup Demo from your hard drive.\r\nClick OK to continue.",
                      "Uninstall Successful."}));
        EXPECT_EQ(program_.ends, 2);
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "Demo.txt"));
        EXPECT_FALSE(fs::exists(installed / "Demo"));
        EXPECT_FALSE(fs::exists(installed / "data.bin"));
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::exists(installed / "Uninstall0.exe") || fs::exists(installed / "delexec.bat")) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(fs::is_empty(installed));
    for (const fs::path& entry :
         {menuEntry, xdgDesktopFolder() / "Demo.desktop", xdgConfigHome() / "autostart/Demo.desktop"})
        EXPECT_FALSE(fs::exists(entry)) << entry;
    EXPECT_FALSE(uninstallValue(kGuid, "DisplayName"));
    // What stays, as designed: the file type; the uninstaller's script copy went with it.
    EXPECT_EQ(RegistryHive::load(RootKey::ClassesRoot).readString(".dmo", ""), "FileDemo");
    EXPECT_TRUE(fs::is_empty(fs::temp_directory_path()));
}

// A folder that cannot be written: the message names it, nothing is
// installed or registered, and the Destination page comes back.
TEST_F(Wizard, UnwritableFolderSendsTheUserBack)
{
    Project p;
    p.destination = "/proc/fardel-cannot-be-here/";  // not even root can make it
    EXPECT_EQ(
        refusedInstallation(p).find("Setup cannot install into the folder /proc/fardel-cannot-be-here/: "),
        0u);
    EXPECT_FALSE(uninstallValue(kGuid, "DisplayName"));
    EXPECT_FALSE(fs::exists(xdgDataHome() / "applications/Demo.desktop"));
    // The payload still holds every file: the wizard can go on elsewhere.
    std::string data;
    EXPECT_TRUE(ReadBlock("YourFile0", data));
    EXPECT_EQ(program_.ends, 0);
}

// A write that fails half way (here a folder where a file must go) names the
// file, and leaves none of the files written before it and nothing registered.
TEST_F(Wizard, FailedExtractionLeavesNothingBehind)
{
    Project p;
    p.destination = (homeFolder() / "half").string();
    fs::create_directories(homeFolder() / "half/data.bin");
    const std::string half = (homeFolder() / "half/").string();
    EXPECT_EQ(refusedInstallation(p).find("Setup could not write the file " + half +
                                          "data.bin into the folder " + half + ": "),
              0u);
    EXPECT_FALSE(fs::exists(homeFolder() / "half/Demo"));
    EXPECT_FALSE(fs::exists(homeFolder() / "half/Uninstall0.exe"));
    EXPECT_FALSE(uninstallValue(kGuid, "DisplayName"));
    EXPECT_FALSE(fs::exists(xdgDataHome() / "applications/Demo.desktop"));
}

// Every entry of a folder with its bytes (a link as "-> target"; more than 64
// bytes as their size and hash, so a difference reads well).
std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::string bytes = test::readFile(entry.path());
        if (bytes.size() > 64)
            bytes = std::to_string(bytes.size()) + " bytes, hash " +
                    std::to_string(std::hash<std::string>{}(bytes));
        contents[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : bytes;
    }
    return contents;
}

// While it lives, this process can write no file beyond `bytes`: such a write
// fails with EFBIG (the signal it would raise is ignored), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, savedSignal_);
    }

private:
    rlimit saved_{};
    sighandler_t savedSignal_{};
};

// A second version whose installation fails part way (the disk fills up at
// its large file) must leave the first one as it was: every file it replaced
// back byte for byte, its uninstaller, entry and shortcuts unchanged, the
// user's own file untouched and no temporary file left.
TEST_F(Wizard, FailedUpdateKeepsThePreviousInstallation)
{
    Project v1;
    v1.destination = folder_.file("prod").string();
    v1.files = {{"Demo", "#!/bin/sh\necho one\n"}, {"data.bin", "first data"}, {"old.txt", "only in one"}};
    runSetup(v1);
    {
        TFormInstall wizard;
        for (int i = 0; i < 3; ++i) wizard.ButNextClick();
        ASSERT_EQ(wizard.currentPage(), wizard.Panel6);
    }
    test::writeFile(folder_.file("prod/notes.txt"), "the user's own");
    test::writeFile(folder_.file("prod/.fardel-write-test"), "also the user's");
    const auto before = folderContents(folder_.file("prod"));
    const fs::path menuEntry = xdgDataHome() / "applications/Demo.desktop";
    const std::string menuBefore = test::readFile(menuEntry);
    ASSERT_FALSE(menuBefore.empty());

    Project v2 = v1;
    v2.version = "2.0";
    v2.files = {{"Demo", "#!/bin/sh\necho two\n"},
                {"data.bin", "second data"},
                {"new.txt", "only in two"},
                {"big.bin", std::string(512 * 1024, 'x')},
                {"last.txt", "after the big one"}};
    runSetup(v2);
    std::string message;
    {
        FileSizeLimit limit(256 * 1024);
        TFormInstall wizard;
        test::ModalDriver driver;
        driver.answer(QMessageBox::Ok);
        for (int i = 0; i < 3; ++i) wizard.ButNextClick();
        EXPECT_EQ(wizard.currentPage(), wizard.Panel2);
        ASSERT_EQ(driver.texts().size(), 1u);
        message = driver.texts().front();
    }
    EXPECT_NE(message.find("Nothing was installed."), std::string::npos) << message;
    EXPECT_EQ(folderContents(folder_.file("prod")), before);
    EXPECT_EQ(uninstallValue(kGuid, "DisplayName"), "Demo 1.0");
    EXPECT_EQ(test::readFile(menuEntry), menuBefore);
}

// A name with a line break could never be listed for the uninstaller: it is
// refused like a name that leaves the folder, and one message lists them.
TEST_F(Wizard, NamesThatCannotBeTakenBackAreRefusedWithAMessage)
{
    Project p;
    p.destination = folder_.file("prod").string();
    p.files.push_back({"two\nlines.txt", "x"});
    p.files.push_back({"../up.txt", "y"});
    runSetup(p);
    test::ModalDriver driver;
    driver.answer(QMessageBox::Ok);
    TFormInstall wizard;
    for (int i = 0; i < 3; ++i) wizard.ButNextClick();
    EXPECT_EQ(wizard.currentPage(), wizard.Panel6);
    EXPECT_EQ(driver.texts(), std::vector<std::string>{refusedNamesMessage({"two\nlines.txt", "../up.txt"})});
    std::vector<std::string> names;
    for (const auto& [name, bytes] : folderContents(folder_.file("prod"))) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Demo", "Uninstall0.exe", "data.bin"}));
    EXPECT_FALSE(fs::exists(folder_.file("up.txt")));
}

// An empty GUID never reaches the uninstall key (it would name all of it).
TEST_F(Wizard, EmptyGuidRegistersNoEntry)
{
    RegistryHive hive = RegistryHive::load(RootKey::LocalMachine);
    hive.writeString(std::string(kUninstallKey) + "\\{OTHER}", "DisplayName", "Other");
    hive.save();
    Project p;
    p.guid = "";
    p.destination = (homeFolder() / "noguid").string();
    runSetup(p);
    {
        TFormInstall wizard;
        wizard.ButNextClick();
        wizard.ButNextClick();
        wizard.ButNextClick();
        EXPECT_EQ(wizard.currentPage(), wizard.Panel6);
    }
    const auto after = RegistryHive::load(RootKey::LocalMachine);
    EXPECT_FALSE(after.readString(kUninstallKey, "DisplayName"));
    EXPECT_EQ(after.readString(std::string(kUninstallKey) + "\\{OTHER}", "DisplayName"), "Other");
    run(test::readFile(homeFolder() / "noguid/Uninstall0.exe"), homeFolder() / "noguid/Uninstall0.exe");
    {
        test::ModalDriver driver;
        for (int i = 0; i < 3; ++i) driver.answer(QMessageBox::Ok);
        TFormInstall wizard;
        wizard.ButNextClick();
    }
    EXPECT_EQ(RegistryHive::load(RootKey::LocalMachine)
                  .readString(std::string(kUninstallKey) + "\\{OTHER}", "DisplayName"),
              "Other");
}

}  // namespace
}  // namespace fardel
