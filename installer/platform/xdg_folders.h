// The user's home and XDG base folders.  They are the effective user's own:
// with another user's environment (root after "sudo -E" or "su" without "-")
// that user's HOME and XDG variables are ignored, so that links and settings
// in a home the effective user does not own never decide where it writes.
#pragma once

#include <filesystem>

namespace fardel {

// $HOME with its links resolved when it is a folder of the effective user
// that no other user may write to, else that user's home in the user
// database (else $HOME as it is, else "/").
std::filesystem::path homeFolder();
// $XDG_DATA_HOME with its links resolved, when it is absolute, $HOME is the
// effective user's (see homeFolder) and the folder is too, or is not there
// yet and can only be made in such a folder; else homeFolder()/.local/share.
std::filesystem::path xdgDataHome();
// $XDG_CONFIG_HOME under the same rule, else homeFolder()/.config.
std::filesystem::path xdgConfigHome();
// XDG_DESKTOP_DIR of user-dirs.dirs in the config folder, else ~/Desktop.
std::filesystem::path xdgDesktopFolder();

// Makes the environment say what the functions above give, for libraries that
// find their own files through it (Qt's settings, font caches) and for later
// calls, which then see no link another user could swap: with another user's
// HOME, HOME becomes homeFolder() and the XDG base variables go (that
// session's X cookie stays readable through XAUTHORITY); else HOME and the
// XDG base variables get their links resolved, and one naming a folder that
// is not this user's goes.  Call first in main, before any thread.
void useOwnHome();

}  // namespace fardel
