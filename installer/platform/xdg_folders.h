// The user's home and XDG base folders.
#pragma once

#include <filesystem>

namespace fardel {

// $HOME, or the password database's home folder when HOME is unset.
std::filesystem::path homeFolder();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::filesystem::path xdgDataHome();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::filesystem::path xdgConfigHome();
// XDG_DESKTOP_DIR of user-dirs.dirs in the config folder, else ~/Desktop.
std::filesystem::path xdgDesktopFolder();

}  // namespace fardel
