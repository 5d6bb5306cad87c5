// Writing a whole file so that a failure never leaves a half-written file
// under the target's name.
#pragma once

#include <string>
#include <string_view>

namespace tavro {

// Creates an empty file beside `fileName` (same folder, a hidden name made
// from it) with the permission bits its replacement should have: those of
// an existing `fileName`, else 0666 less the umask.  Returns its open
// descriptor and its name in `tmpName`; -1 with errno set (and no file left)
// when it cannot be made.
int CreateReplacementFile(const std::string& fileName, std::string& tmpName);

// Writes `bytes` to a new file beside `fileName` and renames it over
// `fileName`, replacing any file of that name.  An existing file keeps its
// permission bits; a new one gets 0666 less the umask.  On failure returns
// false with `error` set to a sentence naming the file and the system's
// reason; the target is then untouched and no temporary file is left.
bool ReplaceFile(const std::string& fileName, std::string_view bytes, std::string& error);

}  // namespace tavro
