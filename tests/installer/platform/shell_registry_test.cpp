// GUIDs, the registry store, file types, shell folders and shortcuts, all
// inside the temporary HOME of the test program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include "registry_store.h"
#include "sandbox.h"
#include "shell_registry.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

// Every test starts from an empty store.
class ShellTest : public ::testing::Test {
protected:
    // Both folders are removed before each test: the registry store lies under
    // .local/share/fardel/registry, and user-dirs.dirs and the Startup folder lie under .config,
    // so no test sees files left by another.
    void SetUp() override
    {
        std::filesystem::remove_all(homeFolder() / ".local");
        std::filesystem::remove_all(homeFolder() / ".config");
    }
    // Reads the raw bytes of one root's store file, named after rootKeyName plus ".reg", so a test
    // can compare the whole file before and after a call that must change nothing.
    static std::string storeText(RootKey root)
    {
        return test::readFile(registryFolder() / (std::string(rootKeyName(root)) + ".reg"));
    }
};

// find returns 0 only when the temporary directory's path is a prefix of the home path, so every
// file the tests write stays inside the sandbox.
TEST_F(ShellTest, SandboxedHome)
{
    EXPECT_EQ(homeFolder().string().find(std::filesystem::temp_directory_path().string()), 0u);
    EXPECT_EQ(registryFolder(), homeFolder() / ".local/share/fardel/registry");
}

TEST(Guid, NewGuidsAreDistinctRandomRegistryTexts)
{
    // 38 characters are two braces, 32 uppercase hex digits and four hyphens; the fixed 4 and the
    // 8, 9, A or B mark a random (version 4) UUID.
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    const std::string a = NewGuidString(), b = NewGuidString();
    EXPECT_EQ(a.size(), 38u);
    EXPECT_EQ(b.size(), 38u);
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_NE(a, b);
}

TEST_F(ShellTest, UninstallEntryIsWrittenAndRemovedByGuid)
{
    const std::string guid = NewGuidString(), other = NewGuidString();
    ASSERT_TRUE(RegisterUninstall(guid, "Tavro 4.0", "/opt/Tavro/Uninstall0.exe"));
    ASSERT_TRUE(RegisterUninstall(other, "Other 1.0", "/opt/Other/Uninstall0.exe"));
    // An entry's key is the Uninstall key path, a backslash, then the GUID with its braces.
    const std::string key = std::string(kUninstallKey) + "\\" + guid;
    const RegistryHive hive = RegistryHive::load(RootKey::LocalMachine);
    EXPECT_EQ(hive.readString(key, "DisplayName"), "Tavro 4.0");
    EXPECT_EQ(hive.readString(key, "UnInstallString"), "/opt/Tavro/Uninstall0.exe");
    const std::string text = storeText(RootKey::LocalMachine);
    // The header is the 8 letters of REGEDIT4 plus CR LF, and every line of the store ends in CR
    // LF.
    EXPECT_EQ(text.substr(0, 10), "REGEDIT4\r\n");
    // Key headers carry the full root name, and the key's first value follows directly on the next
    // line.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\" + key + "]\r\n\"DisplayName\"=\"Tavro 4.0\"\r\n"),
              std::string::npos);

    // Removing by GUID deletes only that key; the other program's entry must remain.
    ASSERT_TRUE(UnregisterUninstall(guid));
    const RegistryHive after = RegistryHive::load(RootKey::LocalMachine);
    EXPECT_FALSE(after.hasKey(key));
    EXPECT_TRUE(after.hasKey(std::string(kUninstallKey) + "\\" + other));
}

// An empty GUID would address the "Uninstall" key itself: writing would put
// values on it, removing would delete every entry under it.
TEST_F(ShellTest, EmptyGuidNeverReachesTheUninstallKey)
{
    const std::string other = NewGuidString();
    ASSERT_TRUE(RegisterUninstall(other, "Other 1.0", "/opt/Other/Uninstall0.exe"));
    const std::string before = storeText(RootKey::LocalMachine);
    // Each refusal returns false, and the store file must stay byte for byte as it was, checked
    // below against the text read before.
    EXPECT_FALSE(RegisterUninstall("", "Tavro 4.0", "/opt/Tavro/Uninstall0.exe"));
    EXPECT_FALSE(UnregisterUninstall(""));
    // These names contain ".." segments that would climb out of the Uninstall key if they were
    // resolved as a path.
    EXPECT_FALSE(RegisterUninstall("..\\..\\Run", "x", "y"));
    EXPECT_FALSE(UnregisterUninstall("{X}\\.."));
    EXPECT_EQ(storeText(RootKey::LocalMachine), before);
}

TEST_F(ShellTest, FileTypeWritesFiveKeysWithOneExtensionKey)
{
    // The pattern "*.DAT" yields the extension key ".dat", which readString also finds when
    // spelled ".DAT", so key lookup ignores case.
    RegisterFileType("*.DAT", "FileTavro", "Kinto File", "/opt/Tavro/Tavro3D");
    const RegistryHive hive = RegistryHive::load(RootKey::ClassesRoot);
    EXPECT_EQ(hive.readString("FileTavro", ""), "Kinto File");
    // The open command is the program followed by " %1", and the icon is the program followed by
    // ",0".
    EXPECT_EQ(hive.readString("FileTavro\\shell\\open\\command", ""), "/opt/Tavro/Tavro3D %1");
    EXPECT_EQ(hive.readString("FileTavro\\DefaultIcon", ""), "/opt/Tavro/Tavro3D,0");
    EXPECT_EQ(hive.readString(".dat", ""), "FileTavro");
    EXPECT_EQ(hive.readString(".DAT", ""), "FileTavro");
    // Four keys: FileTavro, its shell\open\command and DefaultIcon keys, and the one extension
    // key.
    EXPECT_EQ(hive.keys().size(), 4u);  // the two spellings name one key
    // An empty value name is the key's default value, written as @= in the text form.
    EXPECT_NE(storeText(RootKey::ClassesRoot).find("[HKEY_CLASSES_ROOT\\.dat]\r\n@=\"FileTavro\""),
              std::string::npos);
}

TEST_F(ShellTest, RegistryTextRoundTripsAndRejectsGarbage)
{
    RegistryHive hive(RootKey::CurrentUser);
    // The value name holds a quote and a backslash; the data holds CR LF, quotes and a trailing
    // backslash, and all must be escaped to survive serialize and parse.
    hive.writeString("Software\\Test", "Quote\"And\\Slash", "line\r\nbreak \"quoted\" C:\\dir\\");
    hive.writeString("Software\\Test", "", "default");
    const auto back = RegistryHive::parse(RootKey::CurrentUser, hive.serialize());
    ASSERT_TRUE(back.has_value());
    // Both the key and the value name are looked up in a different case from the one written, so
    // names match without regard to case.
    EXPECT_EQ(back->readString("software\\TEST", "quote\"and\\slash"), "line\r\nbreak \"quoted\" C:\\dir\\");
    EXPECT_EQ(back->readString("Software\\Test", ""), "default");
    // This text uses bare LF line ends; the hex value continues onto an indented line after a
    // trailing backslash, and the parser joins the pieces into one raw value.
    const auto hex = RegistryHive::parse(
        RootKey::CurrentUser,
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"Bin\"=hex:01,02,\\\n  03\n\"N\"=dword:00000001\n");
    ASSERT_TRUE(hex.has_value());
    EXPECT_EQ(hex->keys()[0].values[0].raw, "hex:01,02,03");
    // A dword value is not a string, so readString gives no value rather than its raw text.
    EXPECT_FALSE(hex->readString("K", "N").has_value());
    // Each input is refused: no REGEDIT4 header, a value before any key, a key under a root other
    // than the one asked for, and an unterminated quoted name.
    for (const char* bad :
         {"garbage", "REGEDIT4\n\"v\"=\"no key\"", "REGEDIT4\n[HKEY_CLASSES_ROOT\\wrong root]",
          "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"unterminated=1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(RegistryHive::parse(RootKey::CurrentUser, bad).has_value());
    }
}

// A damaged store file is reported, never overwritten.
TEST_F(ShellTest, DamagedStoreIsLeftAlone)
{
    // The two entry points report a damaged store differently: RegisterUninstall returns false,
    // while RegisterFileType throws RegistryError.
    std::filesystem::create_directories(registryFolder());
    const auto file = registryFolder() / "HKEY_LOCAL_MACHINE.reg";
    test::writeFile(file, "not a registry file");
    EXPECT_FALSE(RegisterUninstall(NewGuidString(), "x", "y"));
    EXPECT_EQ(test::readFile(file), "not a registry file");
    test::writeFile(registryFolder() / "HKEY_CLASSES_ROOT.reg", "damaged");
    EXPECT_THROW(RegisterFileType("*.dat", "FileX", "X File", "/opt/x"), RegistryError);
}

// A name with a line break cannot be held by the text form: it is refused,
// and the store reads back everything written before and after.
TEST_F(ShellTest, LineBreaksInKeyNamesAreRefused)
{
    const std::string guid = NewGuidString();
    ASSERT_TRUE(RegisterUninstall(guid, "Tavro 4.0", "/opt/Tavro/Uninstall0.exe"));
    // This GUID would put a forged key header on a line of its own if written unescaped; a lone CR
    // is refused as well.
    EXPECT_FALSE(RegisterUninstall("{A}\n[HKEY_LOCAL_MACHINE\\Evil]", "x", "y"));
    EXPECT_FALSE(RegisterUninstall("{A}\r", "x", "y"));
    EXPECT_THROW(RegisterFileType("*.da\nt", "FileX", "X File", "/opt/x"), RegistryError);
    EXPECT_THROW(RegisterFileType("*.dat", "File\nX", "X File", "/opt/x"), RegistryError);
    RegistryHive hive(RootKey::CurrentUser);
    // createKey throws before adding anything, so no key is left behind.
    EXPECT_THROW(hive.createKey("a\nb"), RegistryError);
    EXPECT_FALSE(hive.hasKey("a\nb"));

    // Values and value names keep their line breaks.
    RegisterFileType("*.dat", "FileX", "two\nlines", "/opt/x");
    // Value data is escaped in the text form, so its LF reads back unchanged.
    EXPECT_EQ(RegistryHive::load(RootKey::ClassesRoot).readString("FileX", ""), "two\nlines");
    const std::string other = NewGuidString();
    ASSERT_TRUE(RegisterUninstall(other, "line\r\nbreak", "/opt/Other/Uninstall0.exe"));
    const RegistryHive back = RegistryHive::load(RootKey::LocalMachine);
    EXPECT_EQ(back.readString(std::string(kUninstallKey) + "\\" + guid, "DisplayName"), "Tavro 4.0");
    EXPECT_EQ(back.readString(std::string(kUninstallKey) + "\\" + other, "DisplayName"), "line\r\nbreak");
    // The store was emptied in SetUp, so exactly the two accepted entries exist; none of the
    // refused names added a key.
    EXPECT_EQ(back.keys().size(), 2u);
}

// Comment lines survive a write; a value cut off in its continuation marks
// the file as damaged, and it is then left alone.
TEST_F(ShellTest, CommentsAreKeptAndCutContinuationsAreDamage)
{
    std::filesystem::create_directories(registryFolder());
    const auto file = registryFolder() / "HKEY_LOCAL_MACHINE.reg";
    // Comments sit before a key, between a key and its value, and at the end; one ends in a
    // backslash, yet the next line must still be read as its own value, not as a continuation.
    test::writeFile(file,
                    "REGEDIT4\r\n\r\n; kept by the administrator\r\n[HKEY_LOCAL_MACHINE\\Keep]\r\n"
                    "; about the value \\\r\n\"V\"=\"1\"\r\n\r\n; the end\r\n");
    ASSERT_TRUE(RegisterUninstall(NewGuidString(), "x", "y"));
    const std::string text = storeText(RootKey::LocalMachine);
    EXPECT_NE(
        text.find("; kept by the administrator\r\n[HKEY_LOCAL_MACHINE\\Keep]\r\n; about the value \\\r\n"
                  "\"V\"=\"1\"\r\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("; the end\r\n"), std::string::npos) << text;
    // The value after the comment ending in a backslash is still found, so comments take no part
    // in continuations.
    EXPECT_EQ(RegistryHive::load(RootKey::LocalMachine).readString("Keep", "V"), "1");

    // The last hex line ends in a backslash with no line after it, so the value is cut off.
    const std::string cut = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n\"Bin\"=hex:01,02,\\\r\n  03,\\\r\n";
    EXPECT_FALSE(RegistryHive::parse(RootKey::LocalMachine, cut).has_value());
    test::writeFile(file, cut);
    // load throws on the damaged file, RegisterUninstall returns false, and the file keeps its
    // exact bytes.
    EXPECT_THROW(RegistryHive::load(RootKey::LocalMachine), RegistryError);
    EXPECT_FALSE(RegisterUninstall(NewGuidString(), "x", "y"));
    EXPECT_EQ(test::readFile(file), cut);
}

// Two setups (or a setup and an uninstaller) changing the store at the same
// moment: each read-change-write waits for the other's, so none is lost.
TEST_F(ShellTest, TwoProcessesRegisteringAtOnceKeepEveryEntry)
{
    constexpr int kEach = 200;
    int start[2];
    // The pipe is a start gate: each child blocks in read until every write end is closed, and the
    // parent closes its copy only after both forks, so read returns end of file in both children
    // at about the same moment.
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            char byte;
            (void)!::read(start[0], &byte, 1);  // both begin when the pipe closes
            int failed = 0;
            // _exit skips the test framework's teardown and exit handlers in the forked copy; the
            // exit status is 1 if any of the 200 registrations returned false.
            for (int i = 0; i < kEach; ++i)
                failed += RegisterUninstall(NewGuidString(), "P", "/opt/P/U") ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a registration failed";
    }
    // 400 keys under Uninstall prove that no read-change-write from one process overwrote the
    // other's.
    const RegistryHive hive = RegistryHive::load(RootKey::LocalMachine);
    const auto entries = std::count_if(
        hive.keys().begin(), hive.keys().end(),
        [](const RegistryHive::Key& k) { return k.path.starts_with(std::string(kUninstallKey) + "\\"); });
    EXPECT_EQ(entries, 2 * kEach);
}

TEST_F(ShellTest, ShellFoldersDefaultToXdgFoldersAndAreStored)
{
    const auto home = homeFolder();
    // Programs and Start Menu both map to the applications folder, and Quick Launch has no folder,
    // giving an empty string.
    EXPECT_EQ(ShellFolder("Programs"), (home / ".local/share/applications").string());
    EXPECT_EQ(ShellFolder("Start Menu"), (home / ".local/share/applications").string());
    EXPECT_EQ(ShellFolder("Desktop"), (home / "Desktop").string());
    EXPECT_EQ(ShellFolder("Startup"), (home / ".config/autostart").string());
    EXPECT_EQ(ShellFolder("Quick Launch"), "");
    // Asking for the folders writes them to the CurrentUser store under the Explorer key's Shell
    // Folders subkey.
    const RegistryHive hive = RegistryHive::load(RootKey::CurrentUser);
    EXPECT_TRUE(hive.hasKey(kExplorerKey));
    EXPECT_EQ(hive.readString(std::string(kExplorerKey) + "\\Shell Folders", "Startup"),
              (home / ".config/autostart").string());

    // A stored value wins over the XDG folder.
    RegistryHive edited = hive;
    // A copy of the hive is edited and saved; the next lookup reads the stored path rather than
    // the default.
    edited.writeString(std::string(kExplorerKey) + "\\Shell Folders", "Desktop", (home / "desk").string());
    edited.save();
    EXPECT_EQ(ShellFolder("Desktop"), (home / "desk").string());
}

TEST_F(ShellTest, DesktopFolderComesFromUserDirs)
{
    std::filesystem::create_directories(xdgConfigHome());
    // $HOME in the value is replaced by the home folder, and the non-ASCII folder name comes
    // through unchanged; the comment line is skipped.
    test::writeFile(xdgConfigHome() / "user-dirs.dirs",
                    "# comment\nXDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n");
    EXPECT_EQ(ShellFolder("Desktop"), homeFolder().string() + "/Arbeitsfläche");
}

TEST_F(ShellTest, ShortcutsAreDesktopEntriesNamedAfterTheTarget)
{
    struct Case {
        const char* target;
        const char* file;
        const char* exec;
    } cases[] = {
        {"/opt/Tavro/app.exe", "app.desktop", "Exec=\"/opt/Tavro/app.exe\" Create_Shortcut\n"},
        {"/opt/Tavro/tavro3d", "tavro3d.desktop", "Exec=\"/opt/Tavro/tavro3d\" Create_Shortcut\n"},
        {"/opt/My $Apps/run`x`.sh", "run`x`.desktop",
         "Exec=\"/opt/My \\\\$Apps/run\\\\`x\\\\`.sh\" Create_Shortcut\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(shortcutFileName(c.target), c.file);
        for (const char* kind : {"Programs", "Desktop", "Startup"}) {
            // The last argument false creates the shortcut in the folder ShellFolder gives for the
            // kind; true removes that file.
            CreateShortcut(c.target, "Create_Shortcut", kind, false);
            const auto path = std::filesystem::path(ShellFolder(kind)) / c.file;
            const std::string text = test::readFile(path);
            EXPECT_EQ(text.substr(0, 16), "[Desktop Entry]\n");
            EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
            EXPECT_NE(text.find(c.exec), std::string::npos) << text;
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            // The file must carry the owner's execute bit.
            EXPECT_NE(st.st_mode & S_IXUSR, 0u);
            CreateShortcut(c.target, "Create_Shortcut", kind, true);
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    // With no arguments, Name= is the target's full file name, extension included, unlike the file
    // name of the entry.
    EXPECT_NE(desktopEntryText("/opt/a/app.exe", "").find("Name=app.exe\n"), std::string::npos);
    // A percent sign in the arguments is doubled, since a single % starts a field code in Exec.
    EXPECT_NE(desktopEntryText("/opt/a/app", "100% done").find("Exec=\"/opt/a/app\" 100%% done\n"),
              std::string::npos);
}

// A shortcut shows its target's picture, as a Windows shortcut shows its
// target's icon: menus and desktops drew a generic icon for every entry.
TEST_F(ShellTest, ShortcutsShowThePictureBesideTheTarget)
{
    const std::filesystem::path apps = homeFolder() / "apps";
    std::filesystem::remove_all(apps);
    // folder.png is a directory, so the target "folder" must get no picture even though a matching
    // name exists.
    std::filesystem::create_directories(apps / "folder.png");  // a folder is no picture
    for (const char* file : {"app.exe", "app.svg", "app.png", "tool", "tool.xpm", "plain", "folder"})
        test::writeFile(apps / file, "x");
    struct Case {
        std::string target, icon;
    } cases[] = {
        {(apps / "app.exe").string(), (apps / "app.png").string()},  // ".png" before ".svg"
        {(apps / "tool").string(), (apps / "tool.xpm").string()},
        {(apps / "plain").string(), ""},
        {(apps / "folder").string(), ""},
        {"apps/app.exe", ""},  // a relative Icon= would name a theme icon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The picture replaces the target's extension, so app.exe finds app.png; tool has no
        // extension and finds tool.xpm; plain has no picture beside it, and a relative target gets
        // none.
        EXPECT_EQ(shortcutIcon(c.target), c.icon);
        CreateShortcut(c.target, "Create_Shortcut", "Desktop", false);
        const std::string text =
            test::readFile(std::filesystem::path(ShellFolder("Desktop")) / shortcutFileName(c.target));
        // With no picture the entry has no Icon= line at all; otherwise the absolute path stands
        // on its own line.
        if (c.icon.empty()) {
            EXPECT_EQ(text.find("Icon="), std::string::npos) << text;
        } else {
            EXPECT_NE(text.find("\nIcon=" + c.icon + "\n"), std::string::npos) << text;
        }
    }
}

TEST_F(ShellTest, RemovingAMissingShortcutOrUnknownKindIsSilent)
{
    // Removing a shortcut that was never created must not throw.
    CreateShortcut("/opt/Tavro/never.exe", "Create_Shortcut", "Desktop", true);
    CreateShortcut("/opt/Tavro/app.exe", "Create_Shortcut", "Quick Launch", false);
    EXPECT_FALSE(std::filesystem::exists(homeFolder() / "Desktop" / "never.desktop"));
    // Quick Launch has no folder, so creating a shortcut for it writes nothing and no folder of
    // that name appears.
    EXPECT_FALSE(std::filesystem::exists(homeFolder() / "Quick Launch"));
}

}  // namespace
}  // namespace fardel
