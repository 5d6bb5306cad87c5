// The payload container's start-up step: current folder, relocation off
// read-only media, and both halves of the "temp0a0.exe" self-replacement.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fardel {

struct ExeModContext {
    std::filesystem::path executable;    // the running program's file
    std::vector<std::string> arguments;  // command-line arguments after the program name
    std::filesystem::path home;          // the relocation root (the user's home folder)
    // Starts a program detached; true when it was started.
    std::function<bool(const std::filesystem::path&, const std::vector<std::string>&)> start;
    // Gives the file its owner write permission; 0 or the errno of the refusal
    // (EROFS marks read-only media).
    std::function<int(const std::filesystem::path&)> makeWritable;
    int deleteTries = 300;  // each retry waits 10 ms
    // Shows a start-up failure to the user (the program then ends); unset, the
    // failure is only returned.
    std::function<void(const std::string&)> report;
};

// The context of this process: /proc/self/exe, argv, $HOME, StartDetached, chmod.
ExeModContext currentExeModContext(int argc, char** argv);

// Runs the start-up step.  Returns true when the program must end once its
// windows exist (a relocated copy or the replaced program was started, or a
// step failed).  A step that fails (a file error of the relocation or of the
// replacement, or a replacement target that is no file) is handed to
// `context.report` with a message naming the file and the reason; nothing is
// thrown.
bool InitializeExeMod(const ExeModContext& context);

// Deletes `file`, retrying every 10 ms (clearing its read-only mode) until it
// is gone or `tries` attempts failed; true when the file no longer exists.
bool deleteWithRetries(const std::filesystem::path& file, int tries);

}  // namespace fardel
