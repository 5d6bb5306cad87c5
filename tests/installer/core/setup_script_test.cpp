// The project script read by key, as the setup and the uninstaller read it.
#include <gtest/gtest.h>

#include "setup_script.h"

namespace fardel {
namespace {

// A script as the builder writes it (CR LF lines, fixed order).
constexpr const char* kScript =
    "Project=Demo\r\n"
    "Folder=/home/u/out\r\n"
    "Product=Tavro3D\r\n"
    "Version=4.0\r\n"
    "Manuf=Tavro\r\n"
    "CountFiles=2\r\n"
    "/home/u/bin/Tavro3D\r\n"
    "/home/u/data/ball6.rvx\r\n"
    "ShortCut=/home/u/bin/Tavro3D\r\n"
    "start=1\r\n"
    "desktop=0\r\n"
    "startup=1\r\n"
    "Icon=/home/u/art/app.ico\r\n"
    "ImageSetup=/home/u/art/big.v2.bmp\r\n"
    "ImageSmall=/home/u/art/\r\n"
    "License=/home/u/licence.txt\r\n"
    "Destination=/opt/\r\n"
    "Size=12.5 MB\r\n"
    "GUID={11111111-2222-4333-8444-555555555555}\r\n"
    "Format=*.rvx\r\n";

TEST(SetupScript, ReadsEveryKeyOfABuilderScript)
{
    const auto read = ReadSetupScript(kScript, false);
    ASSERT_TRUE(read.script);
    const SetupScript& s = *read.script;
    EXPECT_EQ(s.ProjectName, "Demo");
    EXPECT_EQ(s.ProductName, "Tavro3D");
    EXPECT_EQ(s.ProductVersion, "4.0");
    EXPECT_EQ(s.Manufacturer, "Tavro");
    EXPECT_EQ(s.CountFiles, 2);
    EXPECT_EQ(s.SourcePaths, (std::vector<std::string>{"/home/u/bin/Tavro3D", "/home/u/data/ball6.rvx"}));
    EXPECT_EQ(s.ShortcutTarget, "/home/u/bin/Tavro3D");
    EXPECT_EQ(s.StartMenuLine, "Start Menu Folder = Tavro3D");
    EXPECT_EQ(s.DesktopLine, "");
    EXPECT_EQ(s.QuickLaunchLine, "Quick Lauch Bar = Tavro3D");
    EXPECT_EQ(s.BigImageExt, ".bmp");
    EXPECT_EQ(s.SmallImageExt, "");  // the builder folder, no picture chosen
    EXPECT_EQ(s.InstallDir, "/opt/");
    EXPECT_EQ(s.SizeText, "12.5 MB");
    EXPECT_EQ(s.SetupGuid, "{11111111-2222-4333-8444-555555555555}");
    EXPECT_EQ(s.FileFormat, "*.rvx");
    EXPECT_EQ(s.IconFile, "");  // the setup does not read the icon
    EXPECT_EQ(ReadSetupScript(kScript, true).script->IconFile, "/home/u/art/app.ico");
}

TEST(SetupScript, KeysCompareCaseSensitivelyAndStripThemselves)
{
    // "start=1" must be the whole line; a key with a value strips itself, so a
    // shortcut path that begins with another key feeds that key too.
    const auto read = ReadSetupScript(
        "CountFiles=0\nstart=1 \nStart=1\nDesktop=1\nproduct=x\nShortCut=Project=P/app\nFormat=\n", false);
    ASSERT_TRUE(read.script);
    EXPECT_EQ(read.script->StartMenuLine, "");
    EXPECT_EQ(read.script->DesktopLine, "");
    EXPECT_EQ(read.script->ProductName, "");
    EXPECT_EQ(read.script->ShortcutTarget, "Project=P/app");
    EXPECT_EQ(read.script->ProjectName, "P/app");
    EXPECT_EQ(read.script->FileFormat, "");
}

TEST(SetupScript, RefusesAMissingOrBadCountAndMissingPaths)
{
    struct Case {
        const char* name;
        const char* text;
        SetupScriptError error;
    } cases[] = {
        {"empty", "", SetupScriptError::NoCount},
        {"no count", "Project=Demo\r\nProduct=X\r\n", SetupScriptError::NoCount},
        {"letters", "CountFiles=two\r\n", SetupScriptError::BadCount},
        {"empty count", "CountFiles=\r\n", SetupScriptError::BadCount},
        {"negative", "CountFiles=-1\r\n", SetupScriptError::BadCount},
        {"trailing junk", "CountFiles=1x\r\n/a\r\n", SetupScriptError::BadCount},
        {"too large", "CountFiles=99999999999\r\n", SetupScriptError::BadCount},
        {"cut short", "CountFiles=3\r\n/a\r\n/b\r\n", SetupScriptError::MissingPaths},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadSetupScript(c.text, false);
        EXPECT_FALSE(read.script);
        EXPECT_EQ(read.error, c.error);
    }
    // Every truncation of a good script either reads or is refused; none crashes.
    const std::string script = kScript;
    for (std::size_t n = 0; n <= script.size(); ++n) ReadSetupScript(script.substr(0, n), true);
    // LF-only lines and a last line without an end read the same.
    const auto lf = ReadSetupScript("CountFiles=1\n/x/a\nGUID={G}", false);
    ASSERT_TRUE(lf.script);
    EXPECT_EQ(lf.script->SourcePaths, std::vector<std::string>{"/x/a"});
    EXPECT_EQ(lf.script->SetupGuid, "{G}");
}

TEST(SetupScript, FileNamesAndExtensions)
{
    EXPECT_EQ(fileNameOf("/a/b/Tavro3D"), "Tavro3D");
    EXPECT_EQ(fileNameOf("plain"), "plain");
    EXPECT_EQ(fileNameOf("/a/b/"), "");
    EXPECT_EQ(extensionOf("ImageSetup=/a.dir/pic.JPG"), ".JPG");
    EXPECT_EQ(extensionOf("ImageSetup=/a.dir/pic"), "");
    EXPECT_EQ(extensionOf("/a/pic.tar.gz"), ".gz");
}

}  // namespace
}  // namespace fardel
