// Starting programs detached from the installer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fardel {

// Starts `program` with `arguments` in its own session, not waited for (the
// child is re-parented to init).  True when the program was executed.
bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);
// The same, and the program gets a copy of this program's descriptor
// `passed` as its descriptor 3 (none when `passed` is negative).
bool StartDetachedPassing(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          int passed);

}  // namespace fardel
