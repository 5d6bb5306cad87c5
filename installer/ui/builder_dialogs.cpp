/*
 * Gives the builder's dialog interface its real form: QtBuilderDialogs forwards each request to a
 * Qt static dialog or to BrowseForFolder, and makeQtBuilderDialogs hands one out as a
 * BuilderDialogs owned by the caller.
 */
#include "builder_dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "browse_for_folder.h"

namespace fardel {
namespace {

class QtBuilderDialogs final : public BuilderDialogs {
public:
    QStringList openFiles(QWidget* owner, const QString& filter, bool several) override
    {
        if (several) return QFileDialog::getOpenFileNames(owner, QString(), QString(), filter);
        const QString file = QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
        // The single-file dialog returns an empty string on cancel; it becomes an empty list, so
        // both modes answer a cancel alike.
        return file.isEmpty() ? QStringList() : QStringList{file};
    }

    std::optional<std::string> chooseFolder(QWidget* owner, const std::string& title,
                                            const std::string& initial) override
    {
        std::string chosen;
        if (!BrowseForFolder(owner, title, initial, "", false, chosen)) return std::nullopt;
        return chosen;
    }

    void message(QWidget* owner, Kind kind, const QString& text) override
    {
        QString plain = text;
        // CR LF line ends become LF, so text carrying them shows no stray carriage returns.
        plain.replace("\r\n", "\n");
        // Every box, whatever its kind, is titled with the application name.
        const QString title = QCoreApplication::applicationName();
        switch (kind) {
            case Kind::Information:
                QMessageBox::information(owner, title, plain);
                break;
            case Kind::Warning:
                QMessageBox::warning(owner, title, plain);
                break;
            case Kind::Error:
                QMessageBox::critical(owner, title, plain);
                break;
        }
    }

    void openUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

}  // namespace

std::unique_ptr<BuilderDialogs> makeQtBuilderDialogs()
{
    return std::make_unique<QtBuilderDialogs>();
}

}  // namespace fardel
