// Starting programs detached from the installer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fardel {

// Starts `program` with `arguments` in its own session, not waited for (the
// child is re-parented to init).  True when the program was executed.
bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace fardel
