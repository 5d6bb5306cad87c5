// The setup's and the uninstaller's decisions that need no window: where the
// files go, whether the payload is whole, which files the installation writes
// and which names it refuses, the uninstaller's bytes, which files the
// uninstaller removes and the script that removes the uninstaller after it
// has ended.  Nothing here touches the disk: install_files.h carries it out.
//
// Paths: the system has one drive root, "/".  A destination keeps its form
// "without drive" while the wizard runs ("opt/Tavro3D/"), and the drive root
// of the current folder is put in front of it for the installation.
#pragma once

#include <cstddef>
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

// One file the installation writes into its folder: a file slot whose name
// block holds a plain file name and whose data is not empty.
struct PlannedFile {
    int slot = 0;
    std::string name;
    std::string_view data;    // inside the image the plan was made from
    bool executable = false;  // a program: it gets execute bits where it has read bits
};

// What the installation does with file slots 0..count-1: the files it writes,
// in slot order (a slot without its name block, or with empty data, writes
// none; a name given twice is written twice, the later slot last), and the
// names it refuses because they cannot name a file inside the folder (see
// isPlainFileName), in slot order.  Valid while the image is unchanged.
struct FilePlan {
    std::vector<PlannedFile> files;
    std::vector<std::string> refused;
};
FilePlan planFiles(int count, const PayloadImage& image);

// The uninstaller's bytes: the image without the file blocks of slots
// 0..count-1 (as RemoveFileBlocks leaves it) and with RunMode 'U'.  The image
// itself is not changed, and only the uninstaller's bytes are copied.
std::string uninstallerImage(int count, const PayloadImage& image);

// A name as it can be shown in a message: in double quotes, with every
// control character, '"', '\' and byte that is not UTF-8 written as an
// escape ("\n", "\r", "\t", "\xNN", "\\", "\"").
std::string visibleName(std::string_view name);

// The one message the installation shows about the names it refused, each
// shown with visibleName; "" when it refused none.
std::string refusedNamesMessage(const std::vector<std::string>& names);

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

// What "delexec.bat" removes once the uninstaller is done.
struct SelfDelete {
    std::string uninstaller;  // the uninstaller's path
    // "device:inode" of the file at that path when the script was written
    // ("" when nothing was there: the script then leaves the name alone).
    std::string uninstallerId;
    std::string script;      // the script's own path
    std::string lockFile;    // the folder's lock file ("" when there is none)
    std::string lockFileId;  // its "device:inode"
};

// "delexec.bat": a POSIX shell script that removes the uninstaller (only
// while its name still holds the file it was started for), then the folder's
// lock file (only while its name holds that lock file), then itself.  LF line
// ends; every path single-quoted.
std::string delexecScript(const SelfDelete& what);

}  // namespace fardel
