// The setup's and uninstaller's windowless decisions: destinations, payload
// checks, the files to write and the names refused, removal of the file
// blocks, the uninstall list and the "delexec.bat" text.
#include <gtest/gtest.h>

#include "exe_mod.h"
#include "install_plan.h"
#include "sandbox.h"

namespace fardel {
namespace {

using namespace std::string_literals;

// The literal is split so that "E" and "A" are not read as further hex digits of \x7f and \x00,
// and the s suffix keeps the two NUL bytes, which a plain C string would end at.
const std::string kProgram =
    "\x7f"
    "ELF\x02\x01\x01\x00\x00"
    "A program bytes"s;

// A setup image as the builder writes it: a picture, the file slots, the script.
std::string setupImage(const std::vector<std::pair<std::string, std::string>>& files,
                       const std::string& scriptName = "Demo.txt")
{
    // A picture block comes first; name and data blocks follow in slot order, and the script name
    // and script come last.
    std::string image = kProgram;
    AppendBlock("bmp0", "BM picture", image);
    // CountFiles is the number of slots, and each slot adds a "/src/" source path line to the
    // script.
    std::string script =
        "Project=Demo\r\nProduct=Demo\r\nCountFiles=" + std::to_string(files.size()) + "\r\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        AppendBlock(fileNameBlock(static_cast<int>(i)), files[i].first, image);
        AppendBlock(fileDataBlock(static_cast<int>(i)), files[i].second, image);
        script += "/src/" + files[i].first + "\r\n";
    }
    script += "Destination=/opt/\r\nGUID={G}\r\nFormat=*.*\r\n";
    AppendBlock("ScriptFileName0", scriptName, image);
    AppendBlock("scriptFile0", script, image);
    return image;
}

PayloadImage imageOf(const std::string& bytes)
{
    PayloadImage image;
    image.assign(bytes);
    return image;
}

TEST(InstallPlan, DestinationsKeepTheSetupsDrive)
{
    // A destination without a leading "/" is placed under the setup's root, so "opt/Demo/" becomes
    // "/opt/Demo/".
    EXPECT_EQ(initialInstallFolder("/", "/opt/"), "/opt/");
    EXPECT_EQ(initialInstallFolder("/", "opt/Demo/"), "/opt/Demo/");
    // A browsed folder loses its leading "/" and gains the product name and a trailing "/",
    // whether or not it already ends in "/".
    EXPECT_EQ(browsedInstallDir("/home/u/apps", "Tavro3D"), "home/u/apps/Tavro3D/");
    EXPECT_EQ(browsedInstallDir("/home/u/apps/", "Tavro3D"), "home/u/apps/Tavro3D/");
    EXPECT_EQ(browsedInstallDir("/", "Demo"), "Demo/");
    // dropDrive removes every leading "/", both of them here.
    EXPECT_EQ(dropDrive("//opt/x/"), "opt/x/");
    EXPECT_EQ(driveRootOf("/home/u"), "/");
    EXPECT_EQ(withTrailingSlash("opt"), "opt/");
    EXPECT_EQ(withTrailingSlash("opt/"), "opt/");
}

TEST(InstallPlan, AWholePayloadPassesAndEveryCutOneFails)
{
    const std::string whole = setupImage({{"a.bin", "AAAA"}, {"empty.dat", ""}, {"b.bin", "BB"}});
    // checkPayload returns no problem for an intact image; true asks for the file blocks a setup
    // needs, false for the uninstaller's check.
    EXPECT_FALSE(checkPayload(imageOf(whole), true));
    EXPECT_FALSE(checkPayload(imageOf(whole), false));
    // A download cut anywhere inside the payload loses at least the end of
    // the script, which comes last.
    for (std::size_t n = kProgram.size(); n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(checkPayload(imageOf(whole.substr(0, n)), true));
    }
}

TEST(InstallPlan, DamagedPayloadsAreNamed)
{
    // noData has the name block for slot 0 but no data block.
    std::string noData = kProgram;
    AppendBlock(fileNameBlock(0), "a.bin", noData);
    AppendBlock("ScriptFileName0", "Demo.txt", noData);
    AppendBlock("scriptFile0", "CountFiles=1\r\n/src/a.bin\r\n", noData);
    // cutData writes only a start marker and "data" with no end marker, so the data block never
    // closes.
    std::string cutData = kProgram + startMarker("YourFile0") + "data";
    AppendBlock(fileNameBlock(0), "a.bin", cutData);
    AppendBlock("ScriptFileName0", "Demo.txt", cutData);
    AppendBlock("scriptFile0", "CountFiles=1\r\n/src/a.bin\r\n", cutData);
    // badCount has a script whose CountFiles value is not a number.
    std::string badCount = kProgram;
    AppendBlock("ScriptFileName0", "Demo.txt", badCount);
    AppendBlock("scriptFile0", "CountFiles=x\r\n", badCount);
    struct Case {
        const char* name;
        std::string image;
        std::string what;
    } cases[] = {
        {"no script", kProgram, "its project script is missing or cut short"},
        {"script name leaves the folder", setupImage({}, "../Demo.txt"),
         "its project script is missing or cut short"},
        {"data block missing", noData, "the block YourFile0 is missing"},
        {"data block cut short", cutData, "the block YourFile0 is cut short"},
        {"count not a number", badCount, "the project script's file count is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A script name leading out of the folder is reported the same way as a missing script.
        const auto problem = checkPayload(imageOf(c.image), true);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->what, c.what);
    }
    // The uninstaller carries no file blocks and needs none.
    EXPECT_FALSE(checkPayload(imageOf(noData), false));
}

TEST(InstallPlan, RemovingFileBlocksEqualsDeletingThemInTurn)
{
    // Both the in-order image and the shuffled one below must give the same result as deleting
    // slots 0 to 2 one by one.
    const std::string inOrder = setupImage({{"a.bin", "AAAA"}, {"empty.dat", ""}, {"b.bin", "BB"}});
    // Out of order: slot 1 before slot 0, and a slot 2 whose name block is missing.
    std::string shuffled = kProgram;
    // Slot 1 comes before slot 0, and slot 2 has only a data block, so the removal must not depend
    // on block order or on both blocks of a slot being present.
    AppendBlock(fileNameBlock(1), "b", shuffled);
    AppendBlock(fileDataBlock(1), "1111", shuffled);
    AppendBlock(fileNameBlock(0), "a", shuffled);
    AppendBlock(fileDataBlock(0), "0000", shuffled);
    AppendBlock(fileDataBlock(2), "2222", shuffled);
    AppendBlock("scriptFile0", "CountFiles=3\r\n", shuffled);
    for (const std::string& bytes : {inOrder, shuffled}) {
        // The expected bytes come from DeleteBlock on each slot's name and data block in turn,
        // including blocks that are absent.
        std::string expected = bytes;
        for (int i = 0; i < 3; ++i) {
            DeleteBlock(fileNameBlock(i), expected);
            DeleteBlock(fileDataBlock(i), expected);
        }
        PayloadImage image = imageOf(bytes);
        // The uninstaller's bytes are the same, with RunMode 'U', and leave
        // the image as it was.
        std::string uninstaller = expected;
        uninstaller[kRunModeOffset] = kModeUninstall;
        // uninstallerImage returns the stripped bytes with the RunMode byte set to uninstall and
        // leaves image unchanged, as the next check shows.
        EXPECT_EQ(uninstallerImage(3, image), uninstaller);
        EXPECT_EQ(image.view(), bytes);
        // RemoveFileBlocks, unlike uninstallerImage, changes the image itself.
        RemoveFileBlocks(3, image);
        EXPECT_EQ(image.view(), expected);
    }
    PayloadImage image = imageOf(inOrder);
    RemoveFileBlocks(3, image);
    // The picture block stays right after the program bytes, and the script can still be found
    // after the file blocks are gone.
    EXPECT_TRUE(image.view().starts_with(kProgram + startMarker("bmp0")));
    EXPECT_TRUE(packedScript(image));
}

TEST(InstallPlan, PlansEveryWritableSlotAndNamesTheRefusedOnes)
{
    // Slots 0 to 6, in order: a plain file, an empty file, a "#!" script, a name with a line
    // break, a name leading upward, a name with a tab, and a second "a.bin".
    std::string bytes = setupImage({{"a.bin", "AAAA"},
                                    {"empty.dat", ""},
                                    {"run", "#!/bin/sh\n"},
                                    {"two\nlines.txt", "x"},
                                    {"../up", "u"},
                                    {"tab\t", ""},
                                    {"a.bin", "again"}});
    const PayloadImage image = imageOf(bytes);
    // Slot 7 has no blocks at all.
    const FilePlan plan = planFiles(8, image);
    struct Seen {
        int slot;
        std::string name, data;
        bool executable;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const PlannedFile& f : plan.files)
        seen.push_back({f.slot, f.name, std::string(f.data), f.executable});
    // Slot 1, whose data is empty, is not planned; "run", the only slot whose data starts with
    // "#!", is marked executable; and the repeated "a.bin" in slot 6 is planned again.
    EXPECT_EQ(seen, (std::vector<Seen>{{0, "a.bin", "AAAA", false},
                                       {2, "run", "#!/bin/sh\n", true},
                                       {6, "a.bin", "again", false}}));
    // Refused names keep their slot order, and the empty-data "tab\t" is refused for its name.
    EXPECT_EQ(plan.refused, (std::vector<std::string>{"two\nlines.txt", "../up", "tab\t"}));
}

// Names the setup refuses are listed in one message, each shown so that no
// control character acts on the text around it.
TEST(InstallPlan, RefusedNamesAreShownVisibly)
{
    // Line break, carriage return and tab become \n, \r and \t; other control bytes and 0x7F
    // become uppercase \xHH; valid UTF-8 letters stay as they are, while the C1 control U+0085, a
    // lone 0xFF and a cut sequence are escaped byte by byte; quotes and backslashes get a
    // backslash.
    const std::pair<std::string, std::string> cases[] = {
        {"two\nlines.txt", "\"two\\nlines.txt\""},
        {"\r\t", "\"\\r\\t\""},
        {"esc\x1b[2J\x7f", "\"esc\\x1B[2J\\x7F\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"nel\xC2\x85 bad\xFF cut\xE2\x82", "\"nel\\xC2\\x85 bad\\xFF cut\\xE2\\x82\""},
        {"say \"\\\"", "\"say \\\"\\\\\\\"\""},
        {"", "\"\""},
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(visibleName(name), shown);
    }
    // With nothing refused there is no message at all.
    EXPECT_EQ(refusedNamesMessage({}), "");
    EXPECT_EQ(refusedNamesMessage({"two\nlines.txt", "../up"}),
              "Setup did not install these files, because their names cannot be file names in the "
              "installation folder:\r\n\r\n\"two\\nlines.txt\"\r\n\"../up\"\r\n\r\n"
              "A file name may not be empty, \".\" or \"..\", and may not hold \"/\" or a control character "
              "such as a line break.");
    // Of 25 names, 20 are listed and the remaining 5 are counted.
    const std::string many = refusedNamesMessage(std::vector<std::string>(25, "a/b"));
    EXPECT_NE(many.find("\"a/b\"\r\nand 5 more\r\n"), std::string::npos);
}

TEST(InstallPlan, UninstallListHoldsOnlyPlainNamesInTheOwnFolder)
{
    SetupScript script;
    // "/src/dir/" ends in "/" and "/src/.." ends in "..", so neither gives a plain name;
    // "relative.txt" has no folder part and is kept.
    script.SourcePaths = {"/src/Tavro3D", "/src/data/ball6.rvx", "/src/dir/", "/src/..", "relative.txt"};
    // Each kept entry is its last path part placed in the install folder.
    EXPECT_EQ(uninstallFileList(script, "/home/u/apps/Tavro3D/"),
              (std::vector<std::string>{"/home/u/apps/Tavro3D/Tavro3D", "/home/u/apps/Tavro3D/ball6.rvx",
                                        "/home/u/apps/Tavro3D/relative.txt"}));
}

TEST(InstallPlan, DelexecQuotesEveryPath)
{
    // Inside single quotes only a quote needs care: it becomes '\'' and "$x" stays literal.
    EXPECT_EQ(shellQuote("/a b/it's $x"), "'/a b/it'\\''s $x'");
    // The fields are the uninstaller's path, its device:inode id, the script's own path, the lock
    // file, and the lock file's id.
    SelfDelete what{"/opt/it's/Uninstall0.exe", "2049:17", "/opt/it's/delexec.bat", "/opt/it's/.fardel.lock",
                    "2049:18"};
    const std::string removeUninstaller =
        "[ \"$(stat -c %d:%i -- '/opt/it'\\''s/Uninstall0.exe' 2>/dev/null)\" = '2049:17' ] && rm -f -- "
        "'/opt/it'\\''s/Uninstall0.exe'\n";
    const std::string removeScript = "rm -f -- '/opt/it'\\''s/delexec.bat'\n";
    const std::string removeLock =
        "[ \"$(stat -c %d:%i -- '/opt/it'\\''s/.fardel.lock' 2>/dev/null)\" = '2049:18' ] && rm -f -- "
        "'/opt/it'\\''s/.fardel.lock'\n";
    const std::string header =
        "#!/bin/sh\n"
        "# Removes the uninstaller it was started for, the folder's lock file, then itself.  Descriptor 3 "
        "shares the uninstaller's lock on the folder until this script ends.\n";
    // The uninstaller and the lock file are removed only when stat still reports the recorded id,
    // and the script removes itself last and without condition.
    EXPECT_EQ(delexecScript(what), header + removeUninstaller + removeLock + removeScript);
    // Nothing at the uninstaller's name, and no lock file: those lines go.
    what.uninstallerId.clear();
    what.lockFile.clear();
    EXPECT_EQ(delexecScript(what), header + removeScript);
}

}  // namespace
}  // namespace fardel
