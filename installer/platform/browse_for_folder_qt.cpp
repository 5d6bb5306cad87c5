/*
 * Wraps Qt's directory chooser, using Qt's own dialog rather than the platform's, and trims one
 * trailing slash from the starting and chosen folders.
 */
#include <QFileDialog>
#include <QString>

#include "browse_for_folder.h"

namespace fardel {

bool BrowseForFolder(QWidget* owner, const std::string& title, const std::string& initialFolder,
                     const std::string& /*root*/, bool /*statusText*/, std::string& chosen)
{
    chosen.clear();
    std::string start = initialFolder;
    // The size check keeps a lone "/" as the root instead of emptying it.
    if (start.size() > 1 && start.back() == '/') start.pop_back();
    const QString folder =
        QFileDialog::getExistingDirectory(owner, QString::fromStdString(title), QString::fromStdString(start),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty()) return false;
    chosen = folder.toStdString();
    if (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    return true;
}

}  // namespace fardel
