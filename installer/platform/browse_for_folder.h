// The folder browser (a Qt dialog; the caller owns the application).
#pragma once

#include <string>

class QWidget;

namespace fardel {

// Shows a folder chooser titled `title`, starting in `initialFolder` (one
// trailing '/' dropped).  `root` and `statusText` are accepted for the
// callers' sake; the dialog has no root limit or status line.  True and the
// chosen folder (no trailing '/') on confirmation, else false and "".
bool BrowseForFolder(QWidget* owner, const std::string& title, const std::string& initialFolder,
                     const std::string& root, bool statusText, std::string& chosen);

}  // namespace fardel
