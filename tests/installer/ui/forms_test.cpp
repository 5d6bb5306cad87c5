// The installer's windows and the folder browser (under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "browse_for_folder.h"
#include "exe_mod.h"
#include "form_creating.h"
#include "form_install.h"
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

// Answers the next folder dialog: records its title and folder, then picks
// `choice` (or cancels when it is empty).
void answerDialog(QString& title, QString& start, const QString& choice)
{
    QTimer::singleShot(50, [&title, &start, choice] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            title = dialog->windowTitle();
            start = dialog->directory().absolutePath();
            if (choice.isEmpty()) {
                dialog->reject();
            } else {
                dialog->setDirectory(choice);
                dialog->selectFile(choice);
                static_cast<QDialog*>(dialog)->accept();
            }
            return;
        }
    });
}

TEST(Forms, BrowseForFolderShowsTitleAndInitialFolder)
{
    test::TempFolder folder;
    std::filesystem::create_directory(folder.file("chosen"));
    QString title, start;
    std::string chosen = "previous";
    answerDialog(title, start, QString::fromStdString(folder.file("chosen").string()));
    EXPECT_TRUE(
        BrowseForFolder(nullptr, "Choose Project Folder", folder.path().string() + "/", "", false, chosen));
    EXPECT_EQ(title, "Choose Project Folder");
    EXPECT_EQ(start.toStdString(), folder.path().string());
    EXPECT_EQ(chosen, folder.file("chosen").string());

    answerDialog(title, start, "");
    EXPECT_FALSE(
        BrowseForFolder(nullptr, "Choose Project Folder", folder.path().string(), "", false, chosen));
    EXPECT_EQ(chosen, "");
}

}  // namespace
}  // namespace fardel
