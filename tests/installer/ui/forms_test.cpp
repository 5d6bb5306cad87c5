// The installer's windows and the folder browser (under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTimer>

#include <memory>

#include "browse_for_folder.h"
#include "exe_mod.h"
#include "form_creating.h"
#include "form_install.h"
#include "installer_main.h"
#include "sandbox.h"

namespace fardel {
namespace {

std::string imageWithMode(char mode)
{
    std::string image(
        "\x7f"
        "ELF\x02\x01\x01\x00\x00"
        "X program",
        18);
    image[kRunModeOffset] = mode;
    // A setup's or uninstaller's payload needs at least its script.
    AppendBlock("ScriptFileName0", "Demo.txt", image);
    AppendBlock("scriptFile0", "Product=Demo\r\nCountFiles=0\r\n", image);
    return image;
}

TEST(Forms, WizardShowsItselfOnlyInSetupAndUninstallMode)
{
    struct Case {
        char mode;
        bool shown;
    } cases[] = {{'P', false}, {'A', true}, {'U', true}, {'?', false}};
    // The builder keeps its project script beside the program: a temporary one.
    test::TempFolder folder;
    SetExecutablePath(folder.file("Fardel"));
    struct RestorePath {
        ~RestorePath() { SetExecutablePath({}); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ExeImage.assign(imageWithMode(c.mode));
        TFormCreating builder;
        TFormInstall wizard;
        EXPECT_EQ(builder.windowTitle(), "Kinto Installer version Beta 2.0");
        EXPECT_FALSE(builder.isVisible());
        EXPECT_EQ(wizard.isVisible(), c.shown);
    }
    ExeImage.assign({});
}

// Calls `act` with the first visible top-level widget of type W once there is
// one, from inside whatever event loop is running (a dialog's own, say).
// Returns the timer that polls for it; it stops after acting.
template <typename W, typename Act>
std::unique_ptr<QTimer> whenShown(Act act)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* widget = qobject_cast<W*>(w);
            if (widget == nullptr || !widget->isVisible()) continue;
            t->stop();
            act(*widget);
            return;
        }
    });
    t->start(0);
    return timer;
}

// Answers the folder dialog: records its title and folder, then confirms
// `choice` typed as a full path (or cancels when it is empty).  Typing the
// path and confirming is one synchronous step: it does not depend on how far
// the dialog has listed its folder.
std::unique_ptr<QTimer> answerDialog(QString& title, QString& start, const QString& choice)
{
    return whenShown<QFileDialog>([&title, &start, choice](QFileDialog& dialog) {
        title = dialog.windowTitle();
        start = dialog.directory().absolutePath();
        if (choice.isEmpty()) {
            dialog.reject();
            return;
        }
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        if (auto* list = dialog.findChild<QListView*>("listView")) list->selectionModel()->clear();
        name->setText(choice);
        static_cast<QDialog&>(dialog).accept();  // the dialog's own accept, through the base
    });
}

TEST(Forms, BrowseForFolderShowsTitleAndInitialFolder)
{
    test::TempFolder folder;
    std::filesystem::create_directory(folder.file("chosen"));
    std::filesystem::create_directory(folder.file("chosen too"));
    QString title, start;
    std::string chosen = "previous";
    {
        const auto answer =
            answerDialog(title, start, QString::fromStdString(folder.file("chosen").string()));
        EXPECT_TRUE(BrowseForFolder(nullptr, "Choose Project Folder", folder.path().string() + "/", "", false,
                                    chosen));
    }
    EXPECT_EQ(title, "Choose Project Folder");
    EXPECT_EQ(start.toStdString(), folder.path().string());
    EXPECT_EQ(chosen, folder.file("chosen").string());

    {
        const auto answer = answerDialog(title, start, "");
        EXPECT_FALSE(
            BrowseForFolder(nullptr, "Choose Project Folder", folder.path().string(), "", false, chosen));
    }
    EXPECT_EQ(chosen, "");
}

// The installer's main block, inside the test's application.
class InstallerMainTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ExeImage.assign({});
        SetExecutablePath({});
    }
    int run(bool endRequested) { return InstallerMain(argc_, argv_, endRequested); }

    char name_[8] = "Fardel";
    char* argv_[2] = {name_, nullptr};
    int argc_ = 1;
};

// A "temp0a0.exe" copy read its image at start-up; the program it restarted
// may delete its file before the copy's windows exist.  The copy goes on.
TEST_F(InstallerMainTest, ReplacingCopyGoesOnAfterItsFileIsDeleted)
{
    test::TempFolder folder;
    const auto copy = folder.write("temp0a0.exe", imageWithMode('P'));
    SetExecutablePath(copy);
    ExeImage.assign({});
    ReadExeImage();
    std::filesystem::remove(copy);
    EXPECT_EQ(run(true), 0);
}

// A RunMode byte none of 'P', 'A', 'U' shows no window at all: the program
// says so and ends.
TEST_F(InstallerMainTest, UnknownRunModeEndsWithAMessage)
{
    test::TempFolder folder;
    SetExecutablePath(folder.write("Setup", imageWithMode('X')));
    ExeImage.assign({});
    QString text;
    const auto answer = whenShown<QMessageBox>([&text](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    EXPECT_EQ(run(true), 1);
    EXPECT_EQ(text, "This file is not a valid setup.");
}

}  // namespace
}  // namespace fardel
