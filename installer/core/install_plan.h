// The setup's and the uninstaller's decisions that need no window: where the
// files go, whether the payload is whole, which files the uninstaller removes
// and the script that removes the uninstaller after it has ended.
//
// Paths: the system has one drive root, "/".  A destination keeps its form
// "without drive" while the wizard runs ("opt/Tavro3D/"), and the drive root
// of the current folder is put in front of it for the installation.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payload.h"
#include "setup_script.h"

namespace fardel {

// The drive root of a folder path: its first character when that is '/', else "".
std::string driveRootOf(std::string_view folder);
// Drops a leading drive ("/" here) from a folder path.
std::string dropDrive(std::string_view folder);
// The path with one trailing '/' added when it has none.
std::string withTrailingSlash(std::string_view folder);

// The destination shown when the wizard opens: the setup's drive root + the
// scripted destination without its drive.
std::string initialInstallFolder(std::string_view installDrive, std::string_view scriptedDestination);

// The destination after choosing `chosen` with Browser for project `project`:
// chosen + "/" + project + "/", without its drive (the setup's drive is put
// in front of it again).
std::string browsedInstallDir(std::string_view chosen, std::string_view project);

// Block names of file slot i.
std::string fileNameBlock(int slot);
std::string fileDataBlock(int slot);

// What is wrong with a setup's or uninstaller's payload.  A setup needs its
// script blocks and, for every file slot the script counts, both file blocks
// whole (start marker, data, end marker after the data); an uninstaller needs
// only the script.  A block cut short (a truncated download) lacks its end
// marker, and every later block is missing.
struct PayloadProblem {
    std::string what;  // e.g. "the block YourFile3 is cut short"
};
std::optional<PayloadProblem> checkPayload(const PayloadImage& image, bool setupMode);

// The script carried by a payload: the plain file name of "ScriptFileName0"
// and the bytes of "scriptFile0".  Nothing when either is missing, cut short,
// or the name is not a plain file name (so the copy in the temporary folder
// can never land elsewhere).
struct PackedScript {
    std::string fileName;
    std::string text;
};
std::optional<PackedScript> packedScript(const PayloadImage& image);

// Extracts file slots 0..count-1 of ExeImage flat into `folder` (ending in
// '/'): a slot without its name block is skipped, a slot with empty data
// writes no file.  `progress` runs after each slot with the slot and the path
// written ("" when none).  Returns the paths written.  Throws std::system_error
// on a write error (the files written before it stay; see removeFiles).
std::vector<std::string> InstallPayloadFiles(int count, const std::string& folder,
                                             const std::function<void(int, const std::string&)>& progress);

// Removes the file blocks of slots 0..count-1 from the image.  The result is
// that of DeleteBlock on each name in turn; blocks that lie in order and apart,
// as the builder writes them, go in one pass over the image.
void RemoveFileBlocks(int count, PayloadImage& image);

// The uninstaller's file list: `folder` + the file name of each source path
// the script lists, for names that are plain file names (others were never
// installed and are not deleted).  `folder` ends with '/'.
std::vector<std::string> uninstallFileList(const SetupScript& script, const std::string& folder);

// A text quoted for the POSIX shell: inside single quotes, each "'" as '\''.
std::string shellQuote(std::string_view text);

// "delexec.bat": a POSIX shell script that waits until the uninstaller has
// ended (it holds a lock on its own file until then), removes it, then
// removes the script itself.  LF line ends; every path single-quoted.
std::string delexecScript(std::string_view uninstallerPath, std::string_view scriptPath);

}  // namespace fardel
