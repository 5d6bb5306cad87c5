// Compiling a setup from a project: what the setup carries, what the builder
// keeps, and every refusal leaving nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "compile.h"
#include "elf_file.h"
#include "exe_mod.h"
#include "icon_changer.h"
#include "payload.h"
#include "resource_table.h"
#include "sandbox.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

// A builder folder with an empty "Demo.txt", three source files in two
// folders, and the probe program standing in for the builder's image.
class CompileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder.file("builder"));
        fs::create_directories(folder.file("a"));
        fs::create_directories(folder.file("b"));
        test::writeFile(script(), "");
        app = folder.write("a/app", "#!/bin/sh\necho app\n").string();
        // The explicit length 12 keeps the embedded NUL and the high bytes, so the packed data is
        // checked byte for byte.
        data = folder.write("b/data.dat", std::string("\0\1\2 data \xB6\xFF", 12)).string();
        empty = folder.write("b/empty.txt", "").string();
        program = test::readFile(FARDEL_PROBE);
        image.assign(program);

        request.project.project = "Demo";
        request.project.folder = folder.path().string();
        request.project.product = "Demo App";
        request.project.files = {app, data, empty};
        request.project.shortcut = app;
        request.project.icon = FARDEL_ICON;
        request.project.guid = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
        // Only "*.dat" files match this pattern, so the setup's run mode does not depend on all
        // files.
        request.project.format = "*.dat";
        request.builderFolder = folder.file("builder");
        // 1 GiB of memory is enough for these small files; the refusal cases lower it to hit the
        // size check.
        request.memoryAvailable = std::uint64_t{1} << 30;
    }

    fs::path script() const { return folder.file("builder/Demo.txt"); }
    // The setup is named from the product ("Demo App") plus ".exe" and lies in the project folder.
    fs::path setup() const { return folder.file("Demo App.exe"); }
    // Files in the folder of the setup other than the sources' folders.
    std::vector<std::string> setupFolderFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.path())) {
            // Only regular files are kept, so the sources' folders "a", "b" and "builder" never
            // appear.
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        }
        return names;
    }

    test::TempFolder folder;
    std::string app, data, empty, program;
    PayloadImage image;
    CompileRequest request;
};

TEST_F(CompileTest, SetupCarriesTheFilesTheScriptRunModeAndIcon)
{
    const CompileResult result = CompileSetup(request, image);
    ASSERT_EQ(result.status, CompileStatus::Compiled) << result.message;
    EXPECT_EQ(result.message, "Software compiled successful!");
    EXPECT_EQ(result.setup, setup());
    // The total is the three file sizes: "#!/bin/sh\necho app\n" is 19 bytes, data is 12 and empty
    // is 0, giving 31, the figure the script's Size line shows.
    EXPECT_EQ(result.totalSize, 31);

    const std::string written = test::readFile(script());
    EXPECT_EQ(written, writeProjectScript(result.project));
    EXPECT_NE(written.find("\r\nSize=31 bytes\r\n"), std::string::npos);
    // The builder keeps "Demolog.txt" as an exact copy of the script it just wrote.
    EXPECT_EQ(test::readFile(folder.file("builder/Demolog.txt")), written);

    const std::string exe = test::readFile(setup());
    EXPECT_EQ(runModeOf(exe), 'A');
    // Each name block holds only the file name, never its folder.
    EXPECT_EQ(blockDataIn(exe, "YourFileName0"), "app");
    EXPECT_EQ(blockDataIn(exe, "YourFile0"), test::readFile(app));
    EXPECT_EQ(blockDataIn(exe, "YourFileName1"), "data.dat");
    EXPECT_EQ(blockDataIn(exe, "YourFile1"), test::readFile(data));
    EXPECT_EQ(blockDataIn(exe, "YourFileName2"), "empty.txt");
    // An empty file still gets a data block, with empty data; a fourth block does not exist.
    EXPECT_EQ(blockDataIn(exe, "YourFile2"), "");
    EXPECT_FALSE(blockDataIn(exe, "YourFile3").has_value());
    EXPECT_EQ(blockDataIn(exe, "ScriptFileName0"), "Demo.txt");
    EXPECT_EQ(blockDataIn(exe, "scriptFile0"), written);
    // The written setup must carry the owner's execute bit to be run directly.
    EXPECT_NE(fs::status(setup()).permissions() & fs::perms::owner_exec, fs::perms::none);

    // The image is the program again, with RunMode 'A'.
    std::string expected = program;
    // After compiling, the image drops every block it appended and differs from the program only
    // in the run-mode byte.
    expected[kRunModeOffset] = 'A';
    EXPECT_EQ(image.view(), expected);
}

// The setup is byte for byte what writing the image and then changing the
// file's icon gives: the icon goes into the program, the payload moves
// behind it, and the checksum covers the whole file.
TEST_F(CompileTest, IconChangeMatchesChangeIconOnTheWrittenFile)
{
    ASSERT_EQ(CompileSetup(request, image).status, CompileStatus::Compiled);
    const std::string exe = test::readFile(setup());

    PayloadImage reference;
    reference.assign(program);
    reference.setByte(kRunModeOffset, 'A');
    // The reference is built by hand in the order the compile must use: run mode, then a name
    // block and a data block per file in list order, then the script's name and contents.
    for (std::size_t n = 0; n < request.project.files.size(); ++n) {
        const fs::path file = request.project.files[n];
        AppendBlock("YourFileName" + std::to_string(n), file.filename().string(), reference);
        AppendFileBlockTo("YourFile" + std::to_string(n), file, reference);
    }
    AppendBlock("ScriptFileName0", "Demo.txt", reference);
    AppendBlock("scriptFile0", test::readFile(script()), reference);
    test::writeFile(folder.file("reference"), std::string(reference.view()));
    // Changing the icon of the reference file must give exactly what the compile wrote.
    ASSERT_TRUE(ChangeIcon(folder.file("reference"), "MAINICON", FARDEL_ICON));
    EXPECT_EQ(exe, test::readFile(folder.file("reference")));

    const auto section = findUnloadedSection(exe, ".rsrc");
    ASSERT_TRUE(section.has_value());
    // The checksum stored in the file must equal one computed over the whole file. The position of
    // the stored field inside the unloaded ".rsrc" section is passed in.
    EXPECT_EQ(storedChecksum(exe), imageChecksum(exe, section->offset + kResourceChecksumOffset));
}

TEST_F(CompileTest, WithoutUsableIconTheSetupKeepsTheBuildersIcon)
{
    // "My Icon" names no file and the probe is a program, not an icon. Both still give a written
    // setup, whose leading bytes are the unchanged program with run mode 'A'.
    for (const char* icon : {"My Icon", FARDEL_PROBE}) {
        SCOPED_TRACE(icon);
        request.project.icon = icon;
        const CompileResult result = CompileSetup(request, image);
        ASSERT_EQ(result.status, CompileStatus::IconNotChanged);
        EXPECT_EQ(result.message, "Error creating icon.");
        const std::string exe = test::readFile(setup());
        std::string expected = program;
        expected[kRunModeOffset] = 'A';
        EXPECT_EQ(exe.substr(0, program.size()), expected);
        EXPECT_EQ(blockDataIn(exe, "YourFile1"), test::readFile(data));
    }
}

// Two compiles in one run: each setup carries exactly the files listed at
// its compile, and the picture packed in between stays for both after it.
TEST_F(CompileTest, EachCompileCarriesExactlyItsOwnFiles)
{
    ASSERT_TRUE(CompileSetup(request, image).written());
    const std::string first = test::readFile(setup());
    // The picture is appended to the image between compiles. Since each compile restores the
    // image, the picture must survive into the second setup.
    AppendBlock("jpg0", "big picture", image);

    request.project.files = {data};
    request.project.product = "Second";
    ASSERT_TRUE(CompileSetup(request, image).written());
    const std::string second = test::readFile(folder.file("Second.exe"));
    EXPECT_EQ(blockDataIn(second, "YourFileName0"), "data.dat");
    EXPECT_EQ(blockDataIn(second, "YourFile0"), test::readFile(data));
    // Nothing of the first compile's three files remains: the second setup holds only "data.dat"
    // as file 0.
    EXPECT_FALSE(blockDataIn(second, "YourFileName1").has_value());
    EXPECT_FALSE(blockDataIn(second, "YourFile1").has_value());
    EXPECT_EQ(blockDataIn(second, "jpg0"), "big picture");
    EXPECT_NE(blockDataIn(second, "scriptFile0")->find("Product=Second\r\nVersion="), std::string::npos);
    EXPECT_EQ(blockDataIn(second, "scriptFile0"), test::readFile(script()));
    // The first setup was not touched by the second compile.
    EXPECT_EQ(test::readFile(setup()), first);
    // The first setup was written before the picture was packed and must not have gained it
    // afterwards.
    EXPECT_FALSE(blockDataIn(first, "jpg0").has_value());
}

TEST_F(CompileTest, AnEmptyGuidIsFilledAndWritten)
{
    request.project.guid = "";
    // An empty GUID is filled from newGuid and written into the script's GUID line.
    request.newGuid = [] { return std::string("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"); };
    const CompileResult result = CompileSetup(request, image);
    ASSERT_TRUE(result.written());
    EXPECT_EQ(result.project.guid, "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    EXPECT_NE(test::readFile(script()).find("\r\nGUID={AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\r\n"),
              std::string::npos);

    // A generator that returns nothing refuses the compile with NoGuid before any setup is
    // written.
    request.newGuid = [] { return std::string(); };
    fs::remove(setup());
    EXPECT_EQ(CompileSetup(request, image).status, CompileStatus::NoGuid);
    EXPECT_FALSE(fs::exists(setup()));
}

TEST(CompilePattern, AcceptsEmptyAnyAndStarDotSomething)
{
    // Only the empty pattern or "*." followed by at least one character passes. A bare "*", a
    // trailing dot, a missing star or dot, a leading character and a doubled star are all refused.
    for (const char* good : {"", "*.*", "*.d", "*.dat", "*.tar.gz"})
        EXPECT_TRUE(isValidFilePattern(good)) << good;
    for (const char* bad : {"*.", "*", ".dat", "dat", "*dat", "x*.dat", "**.dat"})
        EXPECT_FALSE(isValidFilePattern(bad)) << bad;
}

// Every refusal leaves the old script, no copy, no setup, and the image as it was.
TEST_F(CompileTest, RefusalsWriteNothing)
{
    const std::string oldScript = "Project=Demo\r\nold\r\n";
    test::writeFile(script(), oldScript);
    const std::string blocked = folder.write("blocked", "a file, not a folder").string();
    // A setup inside the list: its payload markers would cut the copy short.
    std::string setupInside = program;
    // A file that is the program plus a "YourFile0" block holds a payload marker, which triggers
    // the MarkerInFile refusal.
    AppendBlock("YourFile0", "payload", setupInside);
    const std::string innerSetup = folder.write("b/inner.exe", setupInside).string();
    fs::create_directory(folder.file("b/folder"));

    struct Case {
        const char* name;
        std::function<void(CompileRequest&)> change;
        CompileStatus status;
        std::string message;
    } cases[] = {
        {"missing script", [](CompileRequest& r) { r.project.project = "Other"; }, CompileStatus::WrongFormat,
         kWrongFormatMessage},
        {"pattern *.", [](CompileRequest& r) { r.project.format = "*."; }, CompileStatus::WrongFormat,
         kWrongFormatMessage},
        {"pattern without *.", [](CompileRequest& r) { r.project.format = "dat"; },
         CompileStatus::WrongFormat, kWrongFormatMessage},
        {"line break", [](CompileRequest& r) { r.project.version = "1\r\n2"; }, CompileStatus::LineBreak,
         "\"Version\" holds a line break; the project script keeps one value per line.\r\n"
         "Application not compiled."},
        {"missing file", [&](CompileRequest& r) { r.project.files.push_back(folder.file("gone").string()); },
         CompileStatus::FileError,
         "Cannot open file \"" + folder.file("gone").string() + "\". No such file or directory"},
        {"a folder listed",
         [&](CompileRequest& r) { r.project.files.push_back(folder.file("b/folder").string()); },
         CompileStatus::FileError,
         "Cannot open file \"" + folder.file("b/folder").string() + "\". It is not a regular file."},
        {"a device listed", [](CompileRequest& r) { r.project.files.push_back("/dev/zero"); },
         CompileStatus::FileError, "Cannot open file \"/dev/zero\". It is not a regular file."},
        {"a setup listed",
         [&](CompileRequest& r) { r.project.files.insert(r.project.files.begin(), innerSetup); },
         CompileStatus::MarkerInFile,
         "\"" + innerSetup +
             "\" cannot be packed: it, or a picture or licence packed before it, holds a payload marker that "
             "would cut the setup's copy short (is it a setup itself?).\r\nApplication not compiled."},
        {"too little memory", [](CompileRequest& r) { r.memoryAvailable = 4096; }, CompileStatus::TooLarge,
         ""},
        {"setup over the running program",
         [&](CompileRequest& r) {
             // With the builder folder and the product "Fardel", the setup's path becomes the
             // executable path set below, which must be refused, not overwritten.
             r.project.folder = folder.file("builder").string();
             r.project.product = "Fardel";
         },
         CompileStatus::ExeNotWritten,
         "Error creating exe file.\r\nThe setup would replace the builder itself: " + folder.path().string() +
             "/builder/Fardel.exe"},
        {"setup folder missing", [&](CompileRequest& r) { r.project.folder = blocked; },
         CompileStatus::ExeNotWritten, "Error creating exe file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompileRequest r = request;
        c.change(r);
        // Each case points the executable path at a fresh copy of the program, so that a compile
        // writing over it would show up.
        SetExecutablePath(folder.file("builder/Fardel.exe"));
        test::writeFile(folder.file("builder/Fardel.exe"), program);
        const CompileResult result = CompileSetup(r, image);
        EXPECT_EQ(result.status, c.status);
        // An empty expected message means the case checks only the status, as for too little
        // memory.
        if (!c.message.empty()) {
            EXPECT_EQ(result.message, c.message);
        }
        EXPECT_FALSE(fs::exists(setup()));
        // On every refusal the image keeps the program's size: no block stays appended.
        EXPECT_EQ(image.size(), program.size());
        EXPECT_EQ(test::readFile(folder.file("builder/Fardel.exe")), program);
        fs::remove(folder.file("builder/Fardel.exe"));
        // Clearing the executable path keeps later tests from seeing this case's builder.
        SetExecutablePath({});
        // A setup that cannot be written is found before the script is rewritten.
        EXPECT_EQ(test::readFile(script()), oldScript);
        EXPECT_FALSE(fs::exists(folder.file("builder/Demolog.txt")));
        // No half-written file is left beside the setup or the script.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.file("builder")), fs::directory_iterator()), 1);
        EXPECT_EQ(setupFolderFiles(), std::vector<std::string>{"blocked"});
    }
}

// Totals TotalSize cannot count are refused before anything is read.
TEST_F(CompileTest, RefusesFilesAboveTwoGigabytes)
{
    const fs::path big = folder.file("b/big.bin");
    test::writeFile(big, "");
    // 2^31 bytes is 2147483648. With the other files' 31 bytes that gives the 2147483679 in the
    // message.
    fs::resize_file(big, std::uintmax_t{1} << 31);  // sparse: no disk space used
    request.project.files.push_back(big.string());
    // 1 TiB of memory rules out the memory check, so the refusal can come only from the size cap.
    request.memoryAvailable = std::uint64_t{1} << 40;
    const CompileResult result = CompileSetup(request, image);
    EXPECT_EQ(result.status, CompileStatus::TooLarge);
    EXPECT_EQ(result.message,
              "The project's files add up to 2 GB (2147483679 bytes); a setup can carry less than 2 GB.\r\n"
              "Application not compiled.");
    // The script is still empty, so the size is refused before the script is rewritten.
    EXPECT_EQ(test::readFile(script()), "");
    EXPECT_EQ(image.size(), program.size());
}

}  // namespace
}  // namespace fardel
