// The project script's writer and positional reader, and FormatByteSize.
#include <gtest/gtest.h>

#include <filesystem>

#include "format_byte_size.h"
#include "project_script.h"
#include "sandbox.h"

namespace fardel {
namespace {

// The project behind kDemoScript. startMenu, desktop and quickLaunch are written as the "start=",
// "desktop=" and "startup=" lines, and manufacturer as "Manuf=".
ProjectScript demoProject()
{
    ProjectScript s;
    s.project = "Demo";
    s.folder = "/home/u/out";
    s.product = "Demo App";
    s.version = "2.1";
    s.manufacturer = "Demo Co";
    s.files = {"/home/u/a/app", "/home/u/b/data.dat"};
    s.shortcut = "/home/u/a/app";
    s.startMenu = true;
    s.desktop = false;
    s.quickLaunch = true;
    s.icon = "/home/u/app.ico";
    s.imageSetup = "/home/u/big.jpg";
    s.imageSmall = "/home/u/small.bmp";
    s.license = "/home/u/licence.txt";
    s.destination = "/opt/Demo/";
    s.size = "1.5 KB";
    s.guid = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    s.format = "*.dat";
    return s;
}

// The same project, byte for byte as the builder writes it.
constexpr std::string_view kDemoScript =
    "Project=Demo\r\nFolder=/home/u/out\r\nProduct=Demo App\r\nVersion=2.1\r\nManuf=Demo Co\r\n"
    "CountFiles=2\r\n/home/u/a/app\r\n/home/u/b/data.dat\r\nShortCut=/home/u/a/app\r\n"
    "start=1\r\ndesktop=0\r\nstartup=1\r\nIcon=/home/u/app.ico\r\nImageSetup=/home/u/big.jpg\r\n"
    "ImageSmall=/home/u/small.bmp\r\nLicense=/home/u/licence.txt\r\nDestination=/opt/Demo/\r\n"
    "Size=1.5 KB\r\nGUID={01234567-89AB-CDEF-0123-456789ABCDEF}\r\nFormat=*.dat\r\n";

// Compares two scripts by the text the writer makes of them, so every field the writer emits takes
// part without an equality operator.
void expectSame(const ProjectScript& a, const ProjectScript& b)
{
    EXPECT_EQ(writeProjectScript(a), writeProjectScript(b));
}

TEST(ProjectScript, WritesTheFixedLinesWithCrLf)
{
    EXPECT_EQ(writeProjectScript(demoProject()), kDemoScript);
}

TEST(ProjectScript, ReadsBackWhatItWrites)
{
    // Edge values: first no paths, an empty GUID and every option off; then every option on with
    // 300 identical paths.
    ProjectScript none = demoProject();
    none.files.clear();
    none.guid.clear();
    none.startMenu = none.desktop = none.quickLaunch = false;
    ProjectScript all = demoProject();
    all.startMenu = all.desktop = all.quickLaunch = true;
    all.files.assign(300, "/x/y");
    for (const ProjectScript& s : {demoProject(), none, all}) {
        const ScriptReadResult read = readProjectScript(writeProjectScript(s));
        ASSERT_EQ(read.error, ScriptError::None) << read.message;
        expectSame(read.script, s);
    }
}

TEST(ProjectScript, OptionsAreWholeLineComparisons)
{
    // "start=0" unchecks Start Menu, "startup=1" checks Quick Launch Bar;
    // anything but the exact line reads as unchecked.
    std::string text(kDemoScript);
    auto replace = [&text](std::string_view from, std::string_view to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("start=1\r\n", "start=0\r\n");
    // The trailing space stops "desktop=1 " from matching the exact line, so Desktop reads as
    // unchecked.
    replace("desktop=0\r\n", "desktop=1 \r\n");
    const ScriptReadResult read = readProjectScript(text);
    ASSERT_EQ(read.error, ScriptError::None);
    EXPECT_FALSE(read.script.startMenu);
    EXPECT_FALSE(read.script.desktop);
    EXPECT_TRUE(read.script.quickLaunch);
}

TEST(ProjectScript, AcceptsAnyLineEndAndAMissingLastOne)
{
    std::string lf, cr;
    // lf drops every CR and cr drops every LF, giving the same script with either single-character
    // line end.
    for (char c : kDemoScript) {
        if (c != '\r') lf += c;
        if (c != '\n') cr += c;
    }
    // Removing the final LF leaves the last line with no line end.
    lf.pop_back();
    for (const std::string& text : {lf, cr}) {
        const ScriptReadResult read = readProjectScript(text);
        ASSERT_EQ(read.error, ScriptError::None);
        expectSame(read.script, demoProject());
    }
}

TEST(ProjectScript, ValuesAreTheLinesLessTheirKeysLength)
{
    // Short lines give empty values; the key text itself is not checked.
    std::string text(kDemoScript);
    // "Vers" is shorter than the 8 characters of "Version=", so the value is empty.
    text.replace(text.find("Version=2.1"), 11, "Vers");
    // Six X's take the place of "Manuf=", which is also six characters, so the value is still
    // "Demo Co".
    text.replace(text.find("Manuf=Demo Co"), 13, "XXXXXXDemo Co");
    const ScriptReadResult read = readProjectScript(text);
    ASSERT_EQ(read.error, ScriptError::None);
    EXPECT_EQ(read.script.version, "");
    EXPECT_EQ(read.script.manufacturer, "Demo Co");
}

TEST(ProjectScript, AnEmptyFirstLineLoadsNothing)
{
    // Each text has an empty first line, even the one with a project line after it.
    for (std::string_view text : {"", "\r\n", "\r\nProject=Demo\r\n"}) {
        EXPECT_EQ(readProjectScript(text).error, ScriptError::Empty);
        EXPECT_EQ(readProjectScript(text).message, "");
    }
}

TEST(ProjectScript, RefusesBrokenScriptsWithTheirMessage)
{
    // One character over the limit.
    const std::string longLine(kMaxScriptLine + 1, 'x');
    struct Case {
        const char* name;
        std::string text;
        ScriptError error;
        std::string message;
    } cases[] = {
        {"count not a number", "Project=D\r\nF=\r\nP=\r\nV=\r\nM=\r\nCountFiles=abc\r\n",
         ScriptError::NotANumber, "'abc' is not a valid integer value"},
        {"count with a space", "Project=D\r\nF=\r\nP=\r\nV=\r\nM=\r\nCountFiles= 2\r\n",
         ScriptError::NotANumber, "' 2' is not a valid integer value"},
        {"count beyond 64 bits", "Project=D\r\nF=\r\nP=\r\nV=\r\nM=\r\nCountFiles=99999999999999999999\r\n",
         ScriptError::NotANumber, "'99999999999999999999' is not a valid integer value"},
        {"fewer paths than counted", "Project=D\r\nF=\r\nP=\r\nV=\r\nM=\r\nCountFiles=2000000000\r\n/a\r\n",
         ScriptError::EndsEarly, "Read beyond end of file"},
        {"no line after the paths", "Project=D\r\nF=\r\nP=\r\nV=\r\nM=\r\nCountFiles=1\r\n/a\r\n",
         ScriptError::EndsEarly, "Read beyond end of file"},
        {"over-long path", "Project=D\r\nF=\r\nP=\r\nV=\r\nM=\r\nCountFiles=1\r\n" + longLine + "\r\n",
         ScriptError::LineTooLong, "Line 7 of the project script is longer than 65536 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptReadResult read = readProjectScript(c.text);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.message, c.message);
        EXPECT_TRUE(read.script.files.empty());  // nothing of a refused script is returned
    }
}

TEST(ProjectScript, EveryTruncationIsRefusedOrShortensTheLastValue)
{
    const std::string whole(kDemoScript);
    // Cuts past the start of the Format line only shorten its value, so they read without error.
    const std::size_t lastLine = whole.rfind("Format=");
    // A cut before the count's digit leaves no number.
    const std::size_t countLine = whole.find("CountFiles="), countDigit = countLine + 11;
    // n runs from 1 to one short of the whole text. For example, n = countLine ends the text just
    // after the Manuf line, so the count line is missing and the read ends early. n = countLine +
    // 11 keeps "CountFiles=" but no digit.
    for (std::size_t n = 1; n < whole.size(); ++n) {
        const ScriptReadResult read = readProjectScript(whole.substr(0, n));
        if (n > lastLine) {
            EXPECT_EQ(read.error, ScriptError::None) << n;
        } else if (n > countLine && n <= countDigit) {
            EXPECT_EQ(read.error, ScriptError::NotANumber) << n;
        } else {
            EXPECT_EQ(read.error, ScriptError::EndsEarly) << n;
        }
    }
}

TEST(ProjectScript, NegativeCountMeansNoPaths)
{
    std::string text(kDemoScript);
    const std::string_view counted = "CountFiles=2\r\n/home/u/a/app\r\n/home/u/b/data.dat\r\n";
    // -3 counts no paths, so the line after it is read as ShortCut.
    text.replace(text.find(counted), counted.size(), "CountFiles=-3\r\n");
    const ScriptReadResult read = readProjectScript(text);
    ASSERT_EQ(read.error, ScriptError::None);
    EXPECT_TRUE(read.script.files.empty());
    EXPECT_EQ(read.script.shortcut, "/home/u/a/app");
}

TEST(ProjectScript, LoadReportsFilesThatCannotBeRead)
{
    test::TempFolder folder;
    const ScriptReadResult missing = loadProjectScript(folder.file("none.txt"));
    EXPECT_EQ(missing.error, ScriptError::CannotOpen);
    // The message quotes the path and adds the system's text for the failure.
    EXPECT_EQ(missing.message,
              "Cannot open file \"" + folder.file("none.txt").string() + "\". No such file or directory");
    // A folder cannot be loaded as a script either.
    EXPECT_EQ(loadProjectScript(folder.path()).error, ScriptError::CannotOpen);

    const ScriptReadResult read = loadProjectScript(folder.write("Demo.txt", std::string(kDemoScript)));
    ASSERT_EQ(read.error, ScriptError::None);
    expectSame(read.script, demoProject());
}

TEST(ProjectScript, FindsLineBreaksInValuesAndPaths)
{
    ProjectScript s = demoProject();
    // A script with no line break gives an empty string.
    EXPECT_EQ(lineBreakIn(s), "");
    s.files[1] = "/home/u/b/two\nlines";
    // A break in a file path is reported as the path itself.
    EXPECT_EQ(lineBreakIn(s), "/home/u/b/two\nlines");
    s.product = "Demo\r";
    // A break in a field is reported by its key name, and it is reported here even though a path
    // still holds a newline.
    EXPECT_EQ(lineBreakIn(s), "Product");
}

TEST(FormatByteSize, UsesTheThresholdsAndDropsTrailingZeros)
{
    const struct {
        std::int64_t count;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},         {1, "1 bytes"},          {1024, "1024 bytes"}, {1025, "1 KB"},
        {1126, "1.1 KB"},       {1536, "1.5 KB"},        {1048576, "1024 KB"}, {1048577, "1 MB"},
        {62138122, "59.26 MB"}, {1073741824, "1024 MB"}, {1073741825, "1 GB"}, {2147483647, "2 GB"},
        {5368709120, "5 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.count, "."), c.text) << c.count;
    // The second argument is the decimal separator.
    EXPECT_EQ(FormatByteSize(62138122, ","), "59,26 MB");
    EXPECT_EQ(FormatByteSize(1536), "1.5 KB");  // the "C" locale's separator
}

}  // namespace
}  // namespace fardel
