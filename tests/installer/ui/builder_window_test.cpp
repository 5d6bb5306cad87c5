// The builder window driven through its controls (under Xvfb): project
// scripts on disk, the file list, pictures, and compiles read back with the
// payload code.  Dialogs are answered through BuilderDialogs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <filesystem>

#include "builder_pictures.h"
#include "compile.h"
#include "elf_file.h"
#include "exe_mod.h"
#include "form_creating.h"
#include "ico_file.h"
#include "payload.h"
#include "resource_table.h"
#include "sandbox.h"
#include "shared_state.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

// Answers the window's dialogs from queues and records its messages.
struct Answers {
    // Each openFiles call takes the front list of names; once the queue is empty, every further
    // call answers with an empty list, the same as a cancelled dialog.
    std::deque<QStringList> files;
    // Each chooseFolder call takes the front answer; an empty queue answers nullopt, as a
    // cancelled folder dialog does.
    std::deque<std::optional<std::string>> folders;
    // Every message the window shows, in order and with its kind; the tests clear it before an
    // action so that they count only that action's messages.
    std::vector<std::pair<BuilderDialogs::Kind, std::string>> messages;
    // The filter of each openFiles call, recorded even when the call finds the queue empty.
    std::vector<QString> filters;
    std::vector<QUrl> urls;
};

// Dialogs that never block: all answers come from, and all output goes to, an Answers object held
// by reference, so that object must outlive every window made with it.
class FakeDialogs final : public BuilderDialogs {
public:
    explicit FakeDialogs(Answers& answers) : a_(answers) {}
    // The filter is recorded before the queue is checked, so a cancelled call still leaves a
    // trace; when `several` is false a queued list such as {a, b} is cut to {a}.
    QStringList openFiles(QWidget*, const QString& filter, bool several) override
    {
        a_.filters.push_back(filter);
        if (a_.files.empty()) return {};
        QStringList chosen = a_.files.front();
        a_.files.pop_front();
        if (!several && chosen.size() > 1) chosen = chosen.mid(0, 1);
        return chosen;
    }
    // The title and start folder are ignored; only the queue decides the answer.
    std::optional<std::string> chooseFolder(QWidget*, const std::string&, const std::string&) override
    {
        if (a_.folders.empty()) return std::nullopt;
        auto chosen = a_.folders.front();
        a_.folders.pop_front();
        return chosen;
    }
    // The text is stored as std::string so checks can compare it with plain string literals.
    void message(QWidget*, Kind kind, const QString& text) override
    {
        a_.messages.emplace_back(kind, text.toStdString());
    }
    void openUrl(const QUrl& url) override { a_.urls.push_back(url); }

private:
    Answers& a_;
};

// A small picture file of the given format.
std::string writePicture(const fs::path& file, const char* format, QColor colour)
{
    // A 24 x 40 solid picture; `format` selects the encoder, and a failed save is reported through
    // EXPECT_TRUE while the path is still returned.
    QImage image(24, 40, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
    return file.string();
}

// An .ico of one 16 x 16 PNG image in `colour`.
std::string writeIco(const fs::path& file, QColor colour)
{
    // The picture is PNG-encoded in memory, wrapped as the one entry of an .ico file, and its PNG
    // bytes are returned so they can be compared with the icon images inside a compiled setup.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    IconImage one;
    // Directory fields of the single entry: 16 x 16, one plane, 32 bits per pixel.
    one.width = one.height = 16;
    one.planes = 1;
    one.bitCount = 32;
    one.data = png.toStdString();
    test::writeFile(file, buildIco({one}));
    return one.data;
}

// The image bytes of the neutral "MAINICON" group of an executable.
std::vector<std::string> mainIconImages(std::string_view exe)
{
    // Reads the ".rsrc" section, parses its resource table, and for each language-neutral icon
    // group named "MAINICON" collects the data of the language-neutral icons whose ids the group
    // lists; a missing section or an unparsable table gives an empty vector.
    std::vector<std::string> out;
    const auto section = findUnloadedSection(exe, ".rsrc");
    if (!section) return out;
    const auto table = parseResourceTable(exe.substr(section->offset, section->size));
    if (!table) return out;
    for (const Resource& group : table->entries) {
        if (group.type != kRtGroupIcon || group.language != 0 ||
            !(group.name == ResourceName::fromText("MAINICON")))
            continue;
        // A group directory that cannot be parsed yields no ids, so that group adds nothing
        // instead of failing.
        for (std::uint16_t id : groupDirectoryIds(group.data).value_or(std::vector<std::uint16_t>{})) {
            for (const Resource& r : table->entries) {
                // The whole table is scanned for each id, so the images come out in the group
                // directory's order.
                if (r.type == kRtIcon && r.language == 0 && r.name == ResourceName::fromId(id))
                    out.push_back(r.data);
            }
        }
    }
    return out;
}

// A builder folder in a temporary folder, the real program as ExeImage.
class BuilderWindow : public ::testing::Test {
protected:
    // The executable path is placed inside the builder folder, so a new window takes that folder
    // as its own; ExeImage starts as the real program's bytes.
    void SetUp() override
    {
        fs::create_directories(folder.file("builder"));
        SetExecutablePath(folder.file("builder/Fardel"));
        program = test::readFile(FARDEL_BIN);
        ExeImage.assign(program);
        // SetupGuid and the picture extensions are global and outlive a window, so each test
        // starts with them empty.
        SetupGuid.clear();
        BigImageExt.clear();
        SmallImageExt.clear();
    }
    void TearDown() override
    {
        // ExeImage and the executable path are global; emptying them keeps one test's program
        // image out of the next.
        ExeImage.assign({});
        SetExecutablePath({});
    }

    // Each window gets its own FakeDialogs, but all of them share the fixture's Answers, and the
    // window has no parent.
    std::unique_ptr<TFormCreating> makeBuilder()
    {
        return std::make_unique<TFormCreating>(nullptr, std::make_unique<FakeDialogs>(answers));
    }
    fs::path builderFile(const std::string& name) const { return folder.file("builder/" + name); }
    // Sorted, so comparisons do not depend on the order in which the directory lists its entries.
    std::vector<std::string> builderFolderFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.file("builder")))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file of `bytes` copies of 'x', with its parent folders created; the size feeds the "Total"
    // label, e.g. 1024 plus 1 byte shows as "1 KB".
    std::string source(const std::string& name, std::size_t bytes)
    {
        fs::create_directories(folder.file(name).parent_path());
        return folder.write(name, std::string(bytes, 'x')).string();
    }
    // Types `text` into a field as a user does: everything selected, then keys.
    static void typeInto(QLineEdit* field, const QString& text)
    {
        // keyClicks sends one key event per character, so every intermediate value of the field
        // reaches the window, e.g. "D", "De", "Dem", "Demo".
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    static QString q(const std::string& s) { return QString::fromStdString(s); }

    // Temporary root holding the "builder" folder, the sources, and the compiled setups.
    test::TempFolder folder;
    std::string program;
    Answers answers;
};

// A first window finds no script and writes an empty "My Project.txt"; a second window must
// neither rewrite it, add a file, fill a GUID, nor show a message.
TEST_F(BuilderWindow, FirstStartCreatesAnEmptyScriptAndTheNextChangesNothing)
{
    {
        auto builder = makeBuilder();
        EXPECT_EQ(builder->windowTitle(), "Kinto Installer version Beta 2.0");
        EXPECT_EQ(builder->size(), QSize(649, 622));
        EXPECT_EQ(builder->EditProject->text(), "My Project");
        EXPECT_EQ(builder->EditFolder->text().toStdString(), folder.file("builder").string() + "/");
        EXPECT_EQ(builder->EditImage->text(), builder->EditFolder->text());
        EXPECT_EQ(builder->EditSmall->text(), builder->EditFolder->text());
        EXPECT_EQ(builder->EditProduct->text(), "My Product");
        EXPECT_EQ(builder->EditVersion->text(), "1.05");
        EXPECT_EQ(builder->EditManuf->text(), "My Company");
        EXPECT_EQ(builder->EditDestination->text(), "/opt/");
        EXPECT_EQ(builder->EditFormat->text(), "*.*");
        EXPECT_EQ(builder->EditIcon->text(), "My Icon");
        EXPECT_TRUE(builder->CheckStart->isChecked());
        EXPECT_TRUE(builder->CheckDesktop->isChecked());
        EXPECT_FALSE(builder->CheckQuick->isChecked());
        EXPECT_TRUE(builder->ListBox1->isHidden());
        EXPECT_FALSE(builder->ImageSetup->pixmap().isNull());
        EXPECT_FALSE(builder->ImageIcon->pixmap().isNull());
        // The icon is the program's own "MAINICON", not the drawn stand-in.
        EXPECT_NE(builtinIcon(program).pixmap(QSize(32, 32)).toImage(),
                  builtinIcon({}).pixmap(QSize(32, 32)).toImage());
        EXPECT_EQ(builder->ImageIcon->pixmap().toImage(),
                  builtinIcon(program).pixmap(QSize(32, 32)).toImage());
    }
    EXPECT_EQ(builderFolderFiles(), std::vector<std::string>{"My Project.txt"});
    EXPECT_EQ(test::readFile(builderFile("My Project.txt")), "");
    auto again = makeBuilder();
    // Lets any queued work of the second window run before the folder is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(builderFolderFiles(), std::vector<std::string>{"My Project.txt"});
    EXPECT_EQ(test::readFile(builderFile("My Project.txt")), "");
    EXPECT_EQ(again->EditGUID->text(), "");
    EXPECT_TRUE(answers.messages.empty());
}

// Each keystroke renames the project, yet only "Demo.txt" is left, so none of the intermediate
// names keeps a script behind.
TEST_F(BuilderWindow, RenamingLetterByLetterLeavesOneScriptAndCompiles)
{
    auto builder = makeBuilder();
    typeInto(builder->EditProject, "Demo");
    EXPECT_EQ(builderFolderFiles(), (std::vector<std::string>{"Demo.txt"}));
    answers.files.push_back({q(source("a/app", 10))});
    builder->ButInsertClick();
    // The compiled setup, named after the product, goes to this folder, while the compile's log
    // "Demolog.txt" appears in the builder folder next to the script.
    builder->EditFolder->setText(q(folder.path().string()));
    builder->EditIcon->setText(FARDEL_ICON);
    builder->ButCompileClick();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], std::make_pair(BuilderDialogs::Kind::Information,
                                                  std::string("Software compiled successful!")));
    EXPECT_TRUE(fs::exists(folder.file("My Product.exe")));
    EXPECT_EQ(builderFolderFiles(), (std::vector<std::string>{"Demo.txt", "Demolog.txt"}));
}

// The script's start=0, desktop=1 and startup=1 become CheckStart off, CheckDesktop on and
// CheckQuick on; an empty Destination shows as "/", and the Format line also sets the global
// FileFormat.
TEST_F(BuilderWindow, LoadingSetsOptionsFillsAnEmptyGuidAndRenamesNothing)
{
    test::writeFile(builderFile("Demo.txt"),
                    "Project=Demo\r\nFolder=" + folder.path().string() +
                        "\r\nProduct=Demo App\r\nVersion=3\r\nManuf=Co\r\nCountFiles=0\r\nShortCut=\r\n"
                        "start=0\r\ndesktop=1\r\nstartup=1\r\nIcon=My Icon\r\nImageSetup=\r\nImageSmall=\r\n"
                        "License=\r\nDestination=\r\nSize=0 bytes\r\nGUID=\r\nFormat=*.dat\r\n");
    auto builder = makeBuilder();
    answers.files.push_back({q(builderFile("Demo.txt").string())});
    // The dialog answers with the script's path, so loading runs without a real file dialog.
    builder->ButProjectClick();
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(builder->EditProject->text(), "Demo");
    EXPECT_EQ(builder->EditProduct->text(), "Demo App");
    EXPECT_FALSE(builder->CheckStart->isChecked());
    EXPECT_TRUE(builder->CheckDesktop->isChecked());
    EXPECT_TRUE(builder->CheckQuick->isChecked());
    EXPECT_EQ(builder->EditDestination->text(), "/");
    EXPECT_EQ(builder->EditFormat->text(), "*.dat");
    EXPECT_EQ(FileFormat, "*.dat");
    const std::string guid = builder->EditGUID->text().toStdString();
    // The empty GUID line was replaced with a 38-character value, held both in the field and in
    // the global SetupGuid.
    EXPECT_EQ(guid.size(), 38u);
    EXPECT_EQ(SetupGuid, guid);
    // The first project's script kept its name.
    EXPECT_EQ(builderFolderFiles(), (std::vector<std::string>{"Demo.txt", "My Project.txt"}));

    // The next compile writes the GUID the field shows.
    builder->ButCompileClick();
    // The compile rewrites "Demo.txt" with that GUID and packs the same script into the
    // "scriptFile0" block of "Demo App.exe".
    EXPECT_NE(test::readFile(builderFile("Demo.txt")).find("\r\nGUID=" + guid + "\r\n"), std::string::npos);
    EXPECT_NE(blockDataIn(test::readFile(folder.file("Demo App.exe")), "scriptFile0")->find("GUID=" + guid),
              std::string::npos);

    // A script chosen outside the builder's folder is looked for inside it:
    // nothing of that name there, so a file error, and still no rename.
    fs::create_directories(folder.file("elsewhere"));
    // Only the file name of the chosen path is used; "builder/Other.txt" does not exist, so
    // loading fails with the error shown below.
    answers.files.push_back({q(folder.write("elsewhere/Other.txt", "Project=Other\r\n").string())});
    answers.messages.clear();
    builder->ButProjectClick();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].second,
              "Cannot open file \"" + builderFile("Other.txt").string() + "\". No such file or directory");
    // "Demolog.txt" comes from the compile earlier in this test, not from the failed load.
    EXPECT_EQ(builderFolderFiles(), (std::vector<std::string>{"Demo.txt", "Demolog.txt", "My Project.txt"}));
}

// A copy of a project's script keeps its own name: compiling it rewrites the
// copy, never the script its "Project=" line names.
TEST_F(BuilderWindow, AProjectKeepsTheNameOfTheScriptItWasReadFrom)
{
    // Both files get the same text, whose Project line says "Demo"; the window takes its project
    // name from the file it opened, "Variant.txt".
    const std::string demo = "Project=Demo\r\nFolder=" + folder.path().string() +
                             "\r\nProduct=Variant\r\nVersion=1\r\nManuf=M\r\nCountFiles=0\r\nShortCut=\r\n"
                             "start=1\r\ndesktop=1\r\nstartup=0\r\nIcon=\r\nImageSetup=\r\nImageSmall=\r\n"
                             "License=\r\nDestination=/opt/\r\nSize=\r\nGUID={G}\r\nFormat=*.*\r\n";
    test::writeFile(builderFile("Demo.txt"), demo);
    test::writeFile(builderFile("Variant.txt"), demo);
    auto builder = makeBuilder();
    answers.files.push_back({q(builderFile("Variant.txt").string())});
    builder->ButProjectClick();
    EXPECT_EQ(builder->EditProject->text(), "Variant");
    EXPECT_EQ(builder->EditProduct->text(), "Variant");
    builder->ButCompileClick();
    // "Demo.txt" is left byte for byte as written, so the compile touched only the script that was
    // opened.
    EXPECT_EQ(test::readFile(builderFile("Demo.txt")), demo);
    EXPECT_NE(test::readFile(builderFile("Variant.txt")).find("Project=Variant\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder.file("Variant.exe")));
}

TEST_F(BuilderWindow, BadScriptsShowTheirErrorAndTheBuilderStaysUsable)
{
    const std::string head =
        "Project=Bad\r\nFolder=" + folder.path().string() + "\r\nProduct=P\r\nVersion=1\r\nManuf=M\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"count not a number", head + "CountFiles=abc\r\n", "'abc' is not a valid integer value"},
        {"fewer lines than counted", head + "CountFiles=5\r\n/a\r\n", "Read beyond end of file"},
        {"over-long line", head + "CountFiles=1\r\n" + std::string(70000, 'p') + "\r\n",
         "Line 7 of the project script is longer than 65536 characters"},
        {"binary junk",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\r\n\xff\xfe",
                     15),
         "Read beyond end of file"},
    };
    // One window serves every case, so each case also checks that the failed load before it left
    // the window usable.
    auto builder = makeBuilder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(builderFile("Bad.txt"), c.text);
        answers.messages.clear();
        answers.files.push_back({q(builderFile("Bad.txt").string())});
        builder->ButProjectClick();
        ASSERT_EQ(answers.messages.size(), 1u);
        EXPECT_EQ(answers.messages[0].first, BuilderDialogs::Kind::Error);
        EXPECT_EQ(answers.messages[0].second, c.message);
        // "My Product" is the default, so no field was taken from a script that failed.
        EXPECT_EQ(builder->EditProduct->text(), "My Product");  // nothing of it was taken
    }
    // Paths that no longer exist are listed and reported; the total counts the rest.
    const std::string kept = source("a/kept.bin", 2000);
    // Two listed paths, one of them missing: loading reports the missing one but lists both, and
    // the total counts only the 2000 existing bytes, 2000 / 1024 = 1.953, shown as "1.95 KB".
    test::writeFile(builderFile("Bad.txt"), head + "CountFiles=2\r\n" + folder.file("gone.bin").string() +
                                                "\r\n" + kept +
                                                "\r\nShortCut=\r\nstart=1\r\ndesktop=1\r\nstartup=0\r\n"
                                                "Icon=\r\nImageSetup=\r\nImageSmall=\r\nLicense=\r\n"
                                                "Destination=/opt/\r\nSize=\r\nGUID={G}\r\nFormat=*.*\r\n");
    answers.messages.clear();
    answers.files.push_back({q(builderFile("Bad.txt").string())});
    builder->ButProjectClick();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].second,
              "Cannot open file \"" + folder.file("gone.bin").string() + "\". No such file or directory");
    EXPECT_EQ(builder->ListView1->count(), 2);
    EXPECT_EQ(builder->LabTamanho->text(), "Total: 1.95 KB");
    // Deleting the missing file makes the project compile.
    builder->ListView1->item(0)->setSelected(true);
    builder->ButDeleteClick();
    answers.messages.clear();
    builder->ButCompileClick();
    ASSERT_EQ(answers.messages.size(), 1u);
    // Even with this icon message, "P.exe" is written and carries the kept file as "YourFile0".
    EXPECT_EQ(answers.messages[0].second, "Error creating icon.");
    EXPECT_EQ(blockDataIn(test::readFile(folder.file("P.exe")), "YourFile0"), test::readFile(kept));
}

// Insert skips a file whose name is already listed, even from another folder: ListBox1 holds the
// full path, ListView1 only the file name.
TEST_F(BuilderWindow, InsertSkipsRepeatedNamesAndTotalsFollowTheList)
{
    auto builder = makeBuilder();
    const std::string first = source("a/same.dat", 1024), second = source("b/same.dat", 7),
                      other = source("b/one", 1);
    answers.files.push_back({q(first), q(second)});
    builder->ButInsertClick();
    EXPECT_EQ(builder->ListView1->count(), 1);
    EXPECT_EQ(builder->ListBox1->item(0)->text().toStdString(), first);
    EXPECT_EQ(builder->ListView1->item(0)->text(), "same.dat");
    EXPECT_EQ(builder->LabTamanho->text(), "Total: 1024 bytes");
    // Only "one" is new here; the second "same.dat" is skipped again, so the total is 1024 + 1 =
    // 1025 bytes.
    answers.files.push_back({q(other), q(second)});
    builder->ButInsertClick();
    EXPECT_EQ(builder->ListView1->count(), 2);
    EXPECT_EQ(builder->LabTamanho->text(), "Total: 1 KB");  // 1025 bytes
    builder->ButInsertClick();                              // cancelled: the total is counted again
    EXPECT_EQ(builder->LabTamanho->text(), "Total: 1 KB");

    // Deleting a row of ListView1 also removes its path from ListBox1, leaving only the path of
    // "one".
    builder->ListView1->item(0)->setSelected(true);
    builder->ButDeleteClick();
    EXPECT_EQ(builder->ListBox1->count(), 1);
    EXPECT_EQ(builder->ListBox1->item(0)->text().toStdString(), other);
    builder->ListView1->item(0)->setSelected(true);
    builder->ButDeleteClick();
    EXPECT_EQ(builder->LabTamanho->text(), "Total: 0 bytes");
    // The first call recorded belongs to the first Insert, which asks for files of any kind.
    EXPECT_EQ(answers.filters.front(), "All (*)");
}

// The first big picture's "bmp0" block is removed when the second is chosen, and "jpg0" holds the
// second file's bytes in ExeImage.
TEST_F(BuilderWindow, TheSecondBigPictureReplacesTheFirstAndAnEmptiedFieldDropsIt)
{
    auto builder = makeBuilder();
    const std::string bmp = writePicture(folder.file("first.bmp"), "BMP", Qt::red);
    const std::string jpg = writePicture(folder.file("second.jpg"), "JPG", Qt::blue);
    answers.files.push_back({q(bmp)});
    builder->ButImageBigClick();
    answers.files.push_back({q(jpg)});
    builder->ButImageBigClick();
    EXPECT_EQ(builder->EditImage->text().toStdString(), jpg);
    EXPECT_EQ(BigImageExt, ".jpg");
    EXPECT_FALSE(ExeImage.findBlock("bmp0").has_value());
    std::string data;
    ASSERT_TRUE(ReadBlock("jpg0", data));
    EXPECT_EQ(data, test::readFile(jpg));

    // The compiled setup carries the "jpg0" block chosen before the compile.
    builder->EditFolder->setText(q(folder.path().string()));
    builder->ButCompileClick();
    EXPECT_EQ(blockDataIn(test::readFile(folder.file("My Product.exe")), "jpg0"), test::readFile(jpg));

    // An upper-case extension has no family: shown, but nothing is packed.
    const std::string upper = writePicture(folder.file("third.JPG"), "JPG", Qt::green);
    // Big pictures take block number 0 and small ones number 1, so an accepted small JPG would
    // appear as "jpg1".
    answers.files.push_back({q(upper)});
    builder->ButImageSmallClick();
    EXPECT_EQ(SmallImageExt, ".JPG");
    EXPECT_FALSE(ExeImage.findBlock("jpg1").has_value());

    // Clearing the field alone removes the block and the extension; no button is pressed.
    builder->EditImage->clear();
    EXPECT_FALSE(ExeImage.findBlock("jpg0").has_value());
    EXPECT_EQ(BigImageExt, "");

    // A file that is no picture changes nothing.
    answers.files.push_back({q(source("fake.bmp", 40))});
    answers.messages.clear();
    builder->ButImageBigClick();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(builder->EditImage->text(), "");
    EXPECT_FALSE(ExeImage.findBlock("bmp0").has_value());
}

// The whole road: every field filled through its control, Compile pressed,
// and the setup read back: its blocks, its RunMode and its icon.
TEST_F(BuilderWindow, FilledBuilderCompilesASetupWithItsBlocksRunModeAndIcon)
{
    // The window is shown and exposed because the steps below use real mouse clicks; under Xvfb
    // that can take a while, hence the 60-second limit.
    auto builder = makeBuilder();
    builder->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(builder.get(), 60000));

    typeInto(builder->EditProject, "Shop");
    // ButFolder takes its answer from the folders queue, which sets the Folder line where the
    // setup is written.
    answers.folders.push_back(folder.path().string());
    QTest::mouseClick(builder->ButFolder, Qt::LeftButton);
    typeInto(builder->EditProduct, "Shop Keeper");
    typeInto(builder->EditVersion, "2.0");
    typeInto(builder->EditManuf, "Keepers");
    const std::string app = source("src/bin/shop", 5000), data = source("src/data/stock.dat", 300000);
    answers.files.push_back({q(app), q(data)});
    QTest::mouseClick(builder->ButInsert, Qt::LeftButton);
    // ButShortCut opens its own file dialog, and the chosen program becomes the ShortCut line.
    answers.files.push_back({q(app)});
    QTest::mouseClick(builder->ButShortCut, Qt::LeftButton);
    // Each click toggles a box: CheckDesktop goes from on to off (desktop=0), CheckQuick from off
    // to on (startup=1).
    QTest::mouseClick(builder->CheckDesktop, Qt::LeftButton);
    QTest::mouseClick(builder->CheckQuick, Qt::LeftButton);
    typeInto(builder->EditFormat, "*.stock");
    const std::string big = writePicture(folder.file("big.jpg"), "JPG", Qt::darkCyan);
    const std::string small = writePicture(folder.file("small.bmp"), "BMP", Qt::yellow);
    answers.files.push_back({q(big)});
    QTest::mouseClick(builder->ButImageBig, Qt::LeftButton);
    answers.files.push_back({q(small)});
    QTest::mouseClick(builder->ButImageSmall, Qt::LeftButton);
    const std::string licence = folder.write("licence.txt", "Use it well.\r\n").string();
    answers.files.push_back({q(licence)});
    // Button3 picks the licence file, giving the License line and the "license0" block.
    QTest::mouseClick(builder->Button3, Qt::LeftButton);
    typeInto(builder->EditDestination, "/opt/Shop/");
    QTest::mouseClick(builder->Button4, Qt::LeftButton);
    const std::string icoImage = writeIco(folder.file("shop.ico"), Qt::magenta);
    answers.files.push_back({q(folder.file("shop.ico").string())});
    QTest::mouseClick(builder->ButIcon, Qt::LeftButton);
    // 5000 + 300000 = 305000 bytes, and 305000 / 1024 = 297.85 KB.
    EXPECT_EQ(builder->LabTamanho->text(), "Total: 297.85 KB");

    QTest::mouseClick(builder->ButCompile, Qt::LeftButton);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].second, "Software compiled successful!");

    // The script's exact layout: the listed paths follow CountFiles, one per line, every line ends
    // in CRLF, and the Size line repeats the total label.
    const std::string script = test::readFile(builderFile("Shop.txt"));
    const std::string guid = builder->EditGUID->text().toStdString();
    EXPECT_EQ(script,
              "Project=Shop\r\nFolder=" + folder.path().string() +
                  "\r\nProduct=Shop Keeper\r\nVersion=2.0\r\nManuf=Keepers\r\nCountFiles=2\r\n" + app +
                  "\r\n" + data + "\r\nShortCut=" + app +
                  "\r\nstart=1\r\ndesktop=0\r\nstartup=1\r\nIcon=" + folder.file("shop.ico").string() +
                  "\r\nImageSetup=" + big + "\r\nImageSmall=" + small + "\r\nLicense=" + licence +
                  "\r\nDestination=/opt/Shop/\r\nSize=297.85 KB\r\nGUID=" + guid + "\r\nFormat=*.stock\r\n");
    // The log the compile writes beside the script is a copy of the script.
    EXPECT_EQ(test::readFile(builderFile("Shoplog.txt")), script);

    const std::string setup = test::readFile(folder.file("Shop Keeper.exe"));
    EXPECT_EQ(runModeOf(setup), 'A');
    // Listed files are packed in list order: "YourFileNameN" holds the base name and "YourFileN"
    // holds the contents.
    EXPECT_EQ(blockDataIn(setup, "YourFileName0"), "shop");
    EXPECT_EQ(blockDataIn(setup, "YourFile0"), test::readFile(app));
    EXPECT_EQ(blockDataIn(setup, "YourFileName1"), "stock.dat");
    EXPECT_EQ(blockDataIn(setup, "YourFile1"), test::readFile(data));
    EXPECT_EQ(blockDataIn(setup, "jpg0"), test::readFile(big));
    EXPECT_EQ(blockDataIn(setup, "bmp1"), test::readFile(small));
    EXPECT_EQ(blockDataIn(setup, "license0"), "Use it well.\r\n");
    EXPECT_EQ(blockDataIn(setup, "ScriptFileName0"), "Shop.txt");
    EXPECT_EQ(blockDataIn(setup, "scriptFile0"), script);
    // The setup's MAINICON holds exactly the .ico's PNG image, and the program's own MAINICON
    // differs from it, so the compile really replaced it.
    EXPECT_EQ(mainIconImages(setup), std::vector<std::string>{icoImage});
    EXPECT_NE(mainIconImages(program), std::vector<std::string>{icoImage});

    // The builder's image is the program again (RunMode 'A', the pictures and
    // licence kept for the next compile); a second compile without the data
    // file carries only the program.
    EXPECT_EQ(runModeOf(ExeImage.view()), 'A');
    // After the compile, ExeImage holds no listed files; only the pictures and the licence stay in
    // it.
    EXPECT_FALSE(ExeImage.findBlock("YourFile0").has_value());
    // Row 1 is "stock.dat", so the second compile lists only the program and rewrites the script
    // with CountFiles=1.
    builder->ListView1->item(1)->setSelected(true);
    QTest::mouseClick(builder->ButDelete, Qt::LeftButton);
    QTest::mouseClick(builder->ButCompile, Qt::LeftButton);
    const std::string second = test::readFile(folder.file("Shop Keeper.exe"));
    EXPECT_EQ(blockDataIn(second, "YourFile0"), test::readFile(app));
    EXPECT_FALSE(blockDataIn(second, "YourFile1").has_value());
    EXPECT_EQ(blockDataIn(second, "jpg0"), test::readFile(big));
    EXPECT_EQ(blockDataIn(second, "scriptFile0"), test::readFile(builderFile("Shop.txt")));
    EXPECT_NE(test::readFile(builderFile("Shop.txt")).find("CountFiles=1\r\n"), std::string::npos);
}

// A pattern without a wildcard is refused before anything is written: an error message, focus
// moved to the pattern field, and no setup.
TEST_F(BuilderWindow, ARefusedPatternShowsTheMessageAndFocusesThePattern)
{
    auto builder = makeBuilder();
    // Shown first so that focus can actually move to a widget of the window.
    builder->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(builder.get(), 60000));
    builder->EditFormat->setText("dat");
    builder->EditFolder->setText(q(folder.path().string()));
    builder->ButCompileClick();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].first, BuilderDialogs::Kind::Error);
    EXPECT_EQ(answers.messages[0].second, kWrongFormatMessage);
    EXPECT_EQ(builder->focusWidget(), builder->EditFormat);
    EXPECT_FALSE(fs::exists(folder.file("My Product.exe")));
}

// The first start's empty "My Project.txt" is a new file: a link planted at
// that name (by the folder's owner, for a builder run by root) makes nothing
// where it points.
TEST_F(BuilderWindow, FirstStartMakesItsScriptNeverThroughALink)
{
    // The link points into a separate folder, so anything written through it would show up there.
    test::TempFolder victims;
    test::giveToPlanter(folder.file("builder"));
    test::plantLink(victims.file("made through the link"), builderFile("My Project.txt"));
    auto builder = makeBuilder();
    // symlink_status looks at a name without following links: the target must not exist, and the
    // script's name must now be a plain file rather than the link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(victims.file("made through the link"))));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(builderFile("My Project.txt"))));
    EXPECT_EQ(test::readFile(builderFile("My Project.txt")), "");
    EXPECT_EQ(builderFolderFiles(), std::vector<std::string>{"My Project.txt"});
}

// An installed builder whose folder cannot be written still opens, and says so.
TEST_F(BuilderWindow, AnUnwritableFolderIsReportedAndTheWindowOpens)
{
    // "blocked" is a regular file, so the folder the executable path names cannot exist or be
    // written.
    const fs::path blocked = folder.write("blocked", "a file");
    SetExecutablePath(blocked / "Fardel");
    auto builder = makeBuilder();
    // The warning may come only after the constructor returns, so its arrival is awaited with a
    // timeout.
    QTRY_COMPARE_WITH_TIMEOUT(answers.messages.size(), 1u, 60000);
    EXPECT_EQ(answers.messages[0].first, BuilderDialogs::Kind::Warning);
    EXPECT_NE(answers.messages[0].second.find("cannot be written"), std::string::npos);
    builder->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(builder.get(), 60000));
}

// Compile in a builder whose folder takes no new file blamed the file
// pattern ("Wrong file format ..."); it names the folder and writes nothing.
TEST_F(BuilderWindow, CompileInAnUnwritableFolderNamesItAndWritesNothing)
{
    // Three folders that cannot take a new file: a file standing at the folder's path, an empty
    // read-only folder, and a read-only folder that already holds the script.
    struct Case {
        const char* name;
        fs::path folder;
        bool readOnly, withScript;
    } cases[] = {
        {"a file where the folder should be", folder.write("blocked", "a file"), false, false},
        {"a read-only folder", folder.file("readonly"), true, false},
        {"a read-only folder holding the script", folder.file("readonly-script"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnly) {
            // note: permission bits do not stop root.
            if (::geteuid() == 0) continue;
            fs::create_directories(c.folder);
            if (c.withScript) test::writeFile(c.folder / "My Project.txt", "");
            // Read and search only: the folder can be listed and entered, but no file can be
            // created in it.
            fs::permissions(c.folder, fs::perms::owner_read | fs::perms::owner_exec,
                            fs::perm_options::replace);
        }
        SetExecutablePath(c.folder / "Fardel");
        answers.messages.clear();
        auto builder = makeBuilder();
        // The warning shown at start counts as the first message; Compile must add exactly one
        // more.
        QTRY_COMPARE_WITH_TIMEOUT(answers.messages.size(), 1u, 60000);  // said once at start
        builder->EditFolder->setText(q(folder.path().string()));
        builder->ButCompileClick();
        ASSERT_EQ(answers.messages.size(), 2u);
        EXPECT_EQ(answers.messages[1].first, BuilderDialogs::Kind::Error);
        // The error must begin with this text, naming the folder with its trailing slash.
        EXPECT_EQ(answers.messages[1].second.find("The project script cannot be written in the folder " +
                                                  c.folder.string() + "/ ("),
                  0u)
            << answers.messages[1].second;
        EXPECT_FALSE(fs::exists(folder.file("My Product.exe")));
        if (fs::is_directory(c.folder)) {
            // Write permission is given back so the folder can be listed here and removed with the
            // temporary folder; it must hold only the script it already had, if any.
            fs::permissions(c.folder, fs::perms::owner_all, fs::perm_options::replace);
            EXPECT_EQ(std::distance(fs::directory_iterator(c.folder), fs::directory_iterator()),
                      c.withScript ? 1 : 0);
        }
    }
}

// Without "README.md" beside the builder, Label5 is disabled and a click opens nothing; with the
// file there, a click passes its local file URL to openUrl.
TEST_F(BuilderWindow, TheLinkOpensTheReadmeBesideTheBuilder)
{
    {
        // The inner block destroys the window made before the README exists, so the second window
        // sees the file from its start.
        auto builder = makeBuilder();
        EXPECT_FALSE(builder->Label5->isEnabled());
        builder->Label5Click();
        EXPECT_TRUE(answers.urls.empty());
    }
    test::writeFile(builderFile("README.md"), "# Fardel\n");
    auto builder = makeBuilder();
    builder->Label5Click();
    ASSERT_EQ(answers.urls.size(), 1u);
    EXPECT_EQ(answers.urls[0], QUrl::fromLocalFile(q(builderFile("README.md").string())));
}

}  // namespace
}  // namespace fardel
