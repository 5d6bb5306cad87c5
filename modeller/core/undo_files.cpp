#include "undo_files.h"

#include <system_error>
#include <vector>

namespace tavro {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Consumes a non-empty run of decimal digits from the front of `s`.
bool eatNumber(std::string_view& s)
{
    size_t n = 0;
    while (n < s.size() && isDigit(s[n])) ++n;
    if (n == 0) return false;
    s.remove_prefix(n);
    return true;
}

}  // namespace

std::string undoLevelFileName(int element, int level, bool geometry)
{
    return std::to_string(element) + (geometry ? "temp_" : "temp") + std::to_string(level) + ".dat";
}

bool isUndoLevelFileName(std::string_view name)
{
    if (!eatNumber(name)) return false;
    if (!name.starts_with("temp")) return false;
    name.remove_prefix(4);
    if (name.starts_with('_')) name.remove_prefix(1);
    if (!eatNumber(name)) return false;
    return name == ".dat";
}

int DeleteFiles(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& matches)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return 0;
    // Collect first: removing entries while the folder is being read may
    // make the listing skip or repeat names.
    std::vector<std::filesystem::path> doomed;
    for (const auto& entry : it) {
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc)) continue;
        if (matches(entry.path().filename().string())) doomed.push_back(entry.path());
    }
    int deleted = 0;
    for (const auto& p : doomed) {
        std::error_code fileEc;
        if (std::filesystem::remove(p, fileEc)) ++deleted;
    }
    return deleted;
}

int deleteUndoLevelFiles(const std::filesystem::path& folder)
{
    return DeleteFiles(folder, isUndoLevelFileName);
}

}  // namespace tavro
