// The builder window's Compile over an existing read-only setup: refused as
// every other write of the installer refuses a read-only file, not replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>

#include <filesystem>

#include "exe_mod.h"
#include "form_creating.h"
#include "sandbox.h"
#include "shared_state.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

// Answers the Insert dialog with one file and records the messages.
class OneFileDialogs final : public BuilderDialogs {
public:
    OneFileDialogs(QString file, std::vector<std::pair<Kind, std::string>>& messages)
        : file_(std::move(file)), messages_(messages)
    {
    }
    QStringList openFiles(QWidget*, const QString&, bool) override { return {file_}; }
    std::optional<std::string> chooseFolder(QWidget*, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    void message(QWidget*, Kind kind, const QString& text) override
    {
        messages_.emplace_back(kind, text.toStdString());
    }
    void openUrl(const QUrl&) override {}

private:
    QString file_;
    std::vector<std::pair<Kind, std::string>>& messages_;
};

TEST(BuilderCompileChecked, AReadOnlySetupIsRefusedAndKept)
{
    test::TempFolder folder;
    fs::create_directories(folder.file("builder"));
    SetExecutablePath(folder.file("builder/Fardel"));
    ExeImage.assign(test::readFile(FARDEL_BIN));
    SetupGuid.clear();
    const fs::path source = folder.write("app", "#!/bin/sh\n");
    const fs::path setup = folder.file("My Product.exe");
    test::writeFile(setup, "the setup made before");
    fs::permissions(setup, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    // note: root may write any file, and every write of the installer lets it.
    const bool readOnly = ::access(setup.c_str(), W_OK) != 0;

    std::vector<std::pair<BuilderDialogs::Kind, std::string>> messages;
    {
        TFormCreating builder(
            nullptr, std::make_unique<OneFileDialogs>(QString::fromStdString(source.string()), messages));
        builder.ButInsertClick();
        builder.EditFolder->setText(QString::fromStdString(folder.path().string()));
        builder.EditIcon->setText(FARDEL_ICON);
        builder.ButCompileClick();
    }
    ASSERT_EQ(messages.size(), 1u);
    if (readOnly) {
        EXPECT_EQ(messages[0], std::make_pair(BuilderDialogs::Kind::Warning,
                                              "Error creating exe file.\r\n\"" + setup.string() +
                                                  "\" is read-only; it was not replaced."));
        EXPECT_TRUE(test::readFile(setup) == "the setup made before");
    } else {
        EXPECT_EQ(messages[0].second, "Software compiled successful!");
    }
    // Nothing new beside the setup.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
    ExeImage.assign({});
    SetExecutablePath({});
}

}  // namespace
}  // namespace fardel
