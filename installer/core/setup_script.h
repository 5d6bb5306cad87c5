// The project script as the setup and the uninstaller read it: by key prefix,
// line by line, instead of the builder's positional reading.
//
// Each line is tried against the keys in a fixed order; a key that carries a
// value strips itself from the line before the next key is tried, so
// "ShortCut=" must come before the option lines that name its file:
//
//   ShortCut=  start=1  desktop=1  startup=1  ImageSetup=  ImageSmall=
//   Project=  Version=  Product=  Manuf=  Destination=  CountFiles=  Size=
//   Icon= (uninstall mode only)  GUID=  Format=
//
// The N lines after "CountFiles=" are the source paths of the packed files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fardel {

struct SetupScript {
    std::string ProjectName;
    std::string ProductName;
    std::string ProductVersion;
    std::string Manufacturer;
    std::string ShortcutTarget;
    std::string StartMenuLine;    // non-empty: create the "Programs" shortcut
    std::string DesktopLine;      // non-empty: create the "Desktop" shortcut
    std::string QuickLaunchLine;  // non-empty: create the "Startup" shortcut
    std::string BigImageExt;      // with its dot, "" when the line names none
    std::string SmallImageExt;
    std::string InstallDir;  // the "Destination=" value as written
    std::string SizeText;
    std::string SetupGuid;
    std::string FileFormat;
    std::string IconFile;  // read only in uninstall mode
    int CountFiles = 0;
    std::vector<std::string> SourcePaths;  // the lines after "CountFiles=", at most CountFiles
};

// Why a script cannot be used.
enum class SetupScriptError {
    NoCount,      // no "CountFiles=" line
    BadCount,     // "CountFiles=" not followed by a decimal number of 0 or more
    MissingPaths  // fewer path lines after "CountFiles=" than it counts
};

// Reads a script by key.  Lines end with LF or CR LF; the last may end with
// neither.  Accepts any bytes; refuses a script whose file count is missing,
// not a number, or larger than the path lines that follow it.
struct SetupScriptRead {
    std::optional<SetupScript> script;
    SetupScriptError error = SetupScriptError::NoCount;
};
SetupScriptRead ReadSetupScript(std::string_view text, bool uninstallMode);

// The text of a refusal, for messages.
const char* scriptErrorText(SetupScriptError error);

// The file name of a path: what follows its last '/' (the whole text without one).
std::string fileNameOf(std::string_view path);
// The extension of a path's file name with its dot ("" without one).
std::string extensionOf(std::string_view path);

}  // namespace fardel
