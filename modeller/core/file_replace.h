// Writing a whole file so that a failure never leaves a half-written file
// under the target's name.
#pragma once

#include <string>
#include <string_view>

namespace tavro {

// The file a save to `fileName` replaces, as editors do: `fileName` itself,
// or, when it is a symbolic link, the file at the end of its chain of links
// (a relative link read from the folder the link lies in), so that the file
// the link points to is updated and the link stays.  A chain ending at a
// name that does not exist gives that name, which the save then creates.
// False with errno set (ELOOP for a loop or more than 40 links) when the
// chain cannot be followed.
bool ResolveSaveTarget(const std::string& fileName, std::string& target);

// `fileName` for messages about a save, naming the file it resolved to
// when that is another: "pic.bmp (a link to /data/real.bmp)".
std::string SaveTargetDescription(const std::string& fileName, const std::string& target);

// Creates an empty file beside `fileName` (same folder, a hidden name made
// from it) with the permission bits its replacement should have: those of
// an existing `fileName`, else 0666 less the umask.  Returns its open
// descriptor and its name in `tmpName`; -1 with errno set (and no file left)
// when it cannot be made.
int CreateReplacementFile(const std::string& fileName, std::string& tmpName);

// Writes `bytes` to a new file beside the file `fileName` names
// (ResolveSaveTarget: through its links) and renames it over that file,
// replacing any file of that name.  An existing file keeps its permission
// bits; a new one gets 0666 less the umask.  On failure returns false with
// `error` set to a sentence naming the file and the system's reason; the
// target is then untouched and no temporary file is left.
bool ReplaceFile(const std::string& fileName, std::string_view bytes, std::string& error);

}  // namespace tavro
