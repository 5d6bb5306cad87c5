// The builder's dialogs and message boxes, behind one interface so the
// window's tests answer them without a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace fardel {

class BuilderDialogs {
public:
    enum class Kind { Information, Warning, Error };

    virtual ~BuilderDialogs() = default;
    // Files chosen in an open dialog with `filter` ("Text (*.txt)"); one at
    // most unless `several`; empty on cancel.
    virtual QStringList openFiles(QWidget* owner, const QString& filter, bool several) = 0;
    // A folder chosen in the folder browser; nothing on cancel.
    virtual std::optional<std::string> chooseFolder(QWidget* owner, const std::string& title,
                                                    const std::string& initial) = 0;
    // A message box with one OK button.
    virtual void message(QWidget* owner, Kind kind, const QString& text) = 0;
    // Opens a page in the user's browser.
    virtual void openUrl(const QUrl& url) = 0;
};

// The real dialogs: Qt file dialogs, BrowseForFolder, message boxes, the desktop's browser.
std::unique_ptr<BuilderDialogs> makeQtBuilderDialogs();

}  // namespace fardel
