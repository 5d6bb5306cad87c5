// Compiling a setup: the builder's own executable image, the project's files
// and its script packed behind it as payload blocks, RunMode 'A', the
// project's icon, written out as <folder>/<product>.exe.
//
// The image keeps what it held before (the program, and the picture and
// licence blocks packed while the project was edited) and RunMode 'A'; the
// file and script blocks go straight into the setup file and never into the
// image, so the next compile starts from the same image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "payload.h"
#include "project_script.h"

namespace fardel {

// Message texts the builder shows for a compile's outcome.
inline constexpr const char* kCompiledMessage = "Software compiled successful!";
inline constexpr const char* kIconErrorMessage = "Error creating icon.";
inline constexpr const char* kExeErrorMessage = "Error creating exe file.";
inline constexpr const char* kWrongFormatMessage =
    "Wrong file format not can be recorded.\r\n"
    "The format must have the initials '*.name_format' or, if there, must be blank.\r\n"
    "Application not compiled.";

// A setup can carry at most this many bytes of files (the total the builder counts).
inline constexpr std::int64_t kMaxPayloadBytes = 0x7FFFFFFF;

struct CompileRequest {
    ProjectScript project;                 // the fields; `size` is filled in by the compile
    std::filesystem::path builderFolder;   // holds project + ".txt" and its copy project + "log.txt"
    std::function<std::string()> newGuid;  // fills an empty GUID (NewGuidString); may be unset
    // Bytes of memory the compile may use; read from /proc/meminfo when unset.
    std::optional<std::uint64_t> memoryAvailable;
    // The decimal separator of the script's "Size=" line; the process's
    // numeric locale when empty.
    std::string decimalSeparator;
    // Tests: called with a listed file's position once every file is checked,
    // just before the file is opened to be packed (`opened` false) and once
    // it is open, before its bytes are read (`opened` true).
    std::function<void(std::size_t file, bool opened)> beforePacking;
};

enum class CompileStatus {
    Compiled,        // setup written with the project's icon
    IconNotChanged,  // setup written, it keeps the builder's icon (no usable .ico)
    WrongFormat,     // the script file is missing or the pattern is refused: nothing written
    ReadOnlyFolder,  // the builder's folder takes no new file, so no script: nothing written
    LineBreak,       // a value or path holds a line break: nothing written
    NoGuid,          // the GUID is empty and none could be made: nothing written
    TooLarge,        // the files exceed kMaxPayloadBytes or the memory available: nothing written
    FileError,       // a listed file, the script or its copy could not be read or written
    MarkerInFile,    // a listed file holds a payload marker it would be cut at: nothing written
    ExeNotWritten,   // writing the setup failed: no setup (the script may be rewritten)
};

struct CompileResult {
    CompileStatus status = CompileStatus::WrongFormat;
    std::string message;          // the text to show
    std::filesystem::path setup;  // the setup's path (written when Compiled or IconNotChanged)
    ProjectScript project;        // the project as written into the script (GUID, size)
    std::int64_t totalSize = 0;   // the listed files' bytes

    bool written() const
    {
        return status == CompileStatus::Compiled || status == CompileStatus::IconNotChanged;
    }
};

// True for a file pattern a project may carry: "", "*.*", or "*." followed by
// at least one character.
bool isValidFilePattern(std::string_view pattern);

// The setup's path: folder + "/" + product + ".exe".
std::filesystem::path setupPathOf(const ProjectScript& project);

// Compiles the setup, in this order:
//  1. refuses (nothing written) a builder folder that takes no new file, a
//     missing script builderFolder/project.txt, a refused pattern (both
//     kWrongFormatMessage), a line break in a value,
//     an empty GUID that `newGuid` cannot fill, a setup path that is the
//     running program (ExecutablePath), a setup, script or script copy that
//     is a read-only file, a listed file that is not a regular file (a
//     listed link stands for the file it leads to), files above
//     kMaxPayloadBytes or above the memory available;
//  2. sets RunMode 'A' in `image` (it keeps it) and puts the icon
//     project.icon into the setup's copy of the image as the group
//     "MAINICON" (the builder's icon stays when it is no usable .ico);
//  3. writes that copy, then "YourFileName"+n and "YourFile"+n for every
//     listed file, into a new file beside the setup's name, each file opened
//     once (without waiting, without following a link) and packed with
//     exactly the bytes it was checked at (the blocks never enter `image`,
//     which holds only what it held before); a file that cannot be read
//     stops here with the platform's file error, the old script and no
//     setup, as does a file that is no longer the one checked (replaced,
//     shorter, longer or altered: its message names it), and a file holding
//     a marker that would cut the setup's copy short;
//  4. writes the new script beside the old one and renames it into place,
//     then its copy project + "log.txt";
//  5. adds "ScriptFileName0" (project + ".txt") and "scriptFile0", stores
//     the checksum of the whole setup, and renames the setup into place.
// A failure at any step removes the new setup file.
// Precondition: `image` holds the builder's executable (not empty).
CompileResult CompileSetup(const CompileRequest& request, PayloadImage& image);

// The bytes of memory available to a new allocation (MemAvailable of
// /proc/meminfo); nothing when it cannot be read.
std::optional<std::uint64_t> memoryAvailable();

}  // namespace fardel
