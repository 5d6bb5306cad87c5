// The builder's project script: one text file of CR LF lines in a fixed order,
// read back by the builder by line position.
//
//   Project=<name>            Folder=<output folder>      Product=<name>
//   Version=<text>            Manuf=<text>                CountFiles=<N>
//   <N lines: one full source path each, no key>
//   ShortCut=<program path>   start=1|0   desktop=1|0   startup=1|0
//   Icon=<.ico path>          ImageSetup=<path>           ImageSmall=<path>
//   License=<path>            Destination=<folder>        Size=<FormatByteSize>
//   GUID=<text or empty>      Format=<pattern>
//
// Every line, the last included, ends with CR LF.  There is no header, no
// comment and no escaping: a value is the raw text of a one-line field.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fardel {

// One project: the values of the builder's fields.
struct ProjectScript {
    std::string project = "My Project";
    std::string folder;  // where the setup, product + ".exe", is written
    std::string product = "My Product";
    std::string version = "1.05";
    std::string manufacturer = "My Company";
    std::vector<std::string> files;  // full source paths, in list order
    std::string shortcut;            // the program the shortcuts start
    bool startMenu = true;           // "start=1"
    bool desktop = true;             // "desktop=1"
    bool quickLaunch = false;        // "startup=1"
    std::string icon = "My Icon";
    std::string imageSetup;  // big wizard picture
    std::string imageSmall;  // small wizard picture
    std::string license;
    std::string destination = "/opt/";
    std::string size;  // FormatByteSize of the files' total; the builder ignores it on reading
    std::string guid;
    std::string format = "*.*";
};

// The script's text: the lines above in their order, each ended by CR LF.
std::string writeProjectScript(const ProjectScript& script);

// The first value or path of `script` that holds a line break (it could not be
// written as one line), as "<key>" or the path; "" when every value is one line.
std::string lineBreakIn(const ProjectScript& script);

// Why a script was not read.
enum class ScriptError {
    None,
    Empty,        // the first line is empty (a new project's empty file): nothing to load
    NotANumber,   // "CountFiles=" holds no decimal integer (the conversion error)
    EndsEarly,    // fewer lines than the script's layout and its count need
    LineTooLong,  // a line longer than kMaxScriptLine bytes
    TooLarge,     // the file is larger than kMaxScriptBytes
    CannotOpen,   // the file could not be read
};

inline constexpr std::size_t kMaxScriptLine = 64 * 1024;
inline constexpr std::size_t kMaxScriptBytes = 64 * 1024 * 1024;

struct ScriptReadResult {
    ScriptError error = ScriptError::None;
    std::string message;   // the text to show for an error ("" for None and Empty)
    ProjectScript script;  // complete only when error is None
};

// Reads a script by line position.  Lines end at CR LF, LF or CR; the last
// may lack its end.  Each value is its line less the key's length (the key's
// text itself is not checked), the three options are whole-line comparisons,
// and "CountFiles=" is a decimal integer (optional sign; a negative count
// means no paths).  Accepts any bytes: a script that breaks the layout is
// refused with the error and message above, and nothing of it is returned.
ScriptReadResult readProjectScript(std::string_view text);

// Reads the script file `file` (see readProjectScript); CannotOpen with the
// platform's message when it cannot be read.
ScriptReadResult loadProjectScript(const std::filesystem::path& file);

// The platform's message for a file that cannot be opened:
// Cannot open file "<path>". <reason>
std::string cannotOpenMessage(const std::filesystem::path& file, const std::string& reason);

}  // namespace fardel
