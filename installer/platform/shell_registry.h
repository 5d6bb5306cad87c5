// Shell and registry integration: GUIDs, the uninstall entry, file types,
// the user's shell folders and desktop-entry shortcuts.
#pragma once

#include <string>
#include <string_view>

namespace fardel {

inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* kExplorerKey = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer";
inline constexpr const char* kShellFoldersSection = "Shell Folders";

// A new random GUID text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case
// hex, 38 characters; "" when no random bytes are available.
std::string NewGuidString();

// Writes "DisplayName" and "UnInstallString" under the uninstall key's subkey
// named by `guid`.  False, with nothing written, when the GUID is empty or
// holds a '\' (it would address another key) or the store cannot be written;
// in the last case `problem` (when given) says why, for a message.
bool RegisterUninstall(std::string_view guid, std::string_view displayName, std::string_view uninstallerPath,
                       std::string* problem = nullptr);

// Deletes the uninstall subkey named by `guid` with everything below it.
// False, with nothing touched, for an empty GUID or one holding a '\' (an
// empty name would remove every uninstall entry), when there is no such
// entry, or when the store cannot be changed; in the last case `problem`
// (when given) says why, for a message.
bool UnregisterUninstall(std::string_view guid, std::string* problem = nullptr);

// Associates "*.ext" with a program: the program identifier (description),
// its "shell\open\command" (path + " %1") and "DefaultIcon" (path + ",0"),
// and the extension key in lower and upper case (one key) naming the
// identifier.  Throws RegistryError when the store cannot be read or written.
void RegisterFileType(std::string_view pattern, std::string_view programId, std::string_view description,
                      std::string_view programPath);

// The folder of a shell-folder kind ("Start Menu", "Desktop", "Startup",
// "Programs") read from the user's "Shell Folders" values; a missing value is
// filled from the XDG folders first.  A value that is not a folder inside the
// home (as written, or once its links are resolved) is not used: the XDG
// folder is.  "" for any other kind.
std::string ShellFolder(std::string_view kind);

// The shortcut file name for a target: its file name with the extension
// replaced by ".desktop" ("app.exe" gives "app.desktop", "app" "app.desktop").
std::string shortcutFileName(std::string_view target);

// The desktop entry that starts `target` with `arguments` (split at spaces);
// it shows the target's picture (see shortcutIcon) when there is one.
std::string desktopEntryText(std::string_view target, std::string_view arguments);

// The picture a shortcut shows for `target`, as a Windows shortcut shows its
// target's icon: the first regular file beside the target named like it with
// the extension ".png", ".svg" or ".xpm" ("/opt/a/app.exe" gives
// "/opt/a/app.png", "/opt/a/app" "/opt/a/app.png"); "" when there is none or
// the target is not an absolute path.
std::string shortcutIcon(std::string_view target);

// Creates (or, with `remove`, deletes when present) the desktop entry for
// `target` in the folder of `kind`.  Silent: an unknown kind, an empty folder
// or a failing write leaves no trace; removing a missing entry does nothing.
void CreateShortcut(std::string_view target, std::string_view arguments, std::string_view kind, bool remove);

}  // namespace fardel
