/*
 * Parses a project script into a SetupScript by matching key prefixes line by line. Each line's
 * view first pays off any path lines still owed after a count. Keys are then stripped from it in a
 * fixed order, so one line can feed several fields. Refusal is decided only after every line has
 * been seen.
 */
#include "setup_script.h"

#include <charconv>
#include <climits>

namespace fardel {
namespace {

// Strips `key` from the front of `line` and stores the rest; false when the
// line does not begin with it.
bool takeValue(std::string_view& line, std::string_view key, std::string& value)
{
    if (!line.starts_with(key)) return false;
    line.remove_prefix(key.size());
    value.assign(line);
    return true;
}

// Accepts only a whole decimal text: "12" gives 12, while "12x", "" and "+3" give nothing. "-3"
// parses but is refused, and a value beyond int fails with a range error.
std::optional<int> parseCount(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 0) return std::nullopt;
    return value;
}

// Returns views into `text`, so they live only as long as it. A final newline adds no empty line:
// "a\n\nb\n" gives "a", "", "b". Only one CR before each LF is dropped.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

}  // namespace

std::string fileNameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Only the last dot counts: "a.tar.gz" gives ".gz", and a name that starts with its only dot is
// all extension.
std::string extensionOf(std::string_view path)
{
    const std::string name = fileNameOf(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

const char* scriptErrorText(SetupScriptError error)
{
    switch (error) {
        case SetupScriptError::NoCount:
            return "the project script has no file count";
        case SetupScriptError::BadCount:
            return "the project script's file count is not a number";
        case SetupScriptError::MissingPaths:
            return "the project script lists fewer files than it counts";
    }
    return "the project script cannot be read";
}

SetupScriptRead ReadSetupScript(std::string_view text, bool uninstallMode)
{
    SetupScript s;
    bool counted = false;
    std::size_t pathsWanted = 0;
    for (std::string_view line : splitLines(text)) {
        // note: the lines right after "CountFiles=" are source paths; they also
        // run through the keys below, as any line does, and set nothing unless
        // a path happens to begin with a key.
        const std::string_view whole = line;
        if (pathsWanted > 0) {
            s.SourcePaths.emplace_back(whole);
            --pathsWanted;
        }
        takeValue(line, "ShortCut=", s.ShortcutTarget);
        // Recomputed on every line, so each option line uses the last "ShortCut=" value seen
        // before it, or "" when none came yet.
        const std::string program = fileNameOf(s.ShortcutTarget);
        if (line == "start=1") s.StartMenuLine = "Start Menu Folder = " + program;
        if (line == "desktop=1") s.DesktopLine = "Desktop ShortCut = " + program;
        if (line == "startup=1") s.QuickLaunchLine = "Quick Lauch Bar = " + program;
        // The whole line is passed, so without a '/' the key is part of the name: "ImageSetup=pic"
        // has no dot and gives "".
        if (line.starts_with("ImageSetup=")) s.BigImageExt = extensionOf(line);
        if (line.starts_with("ImageSmall=")) s.SmallImageExt = extensionOf(line);
        takeValue(line, "Project=", s.ProjectName);
        takeValue(line, "Version=", s.ProductVersion);
        takeValue(line, "Product=", s.ProductName);
        takeValue(line, "Manuf=", s.Manufacturer);
        takeValue(line, "Destination=", s.InstallDir);
        std::string count;
        if (takeValue(line, "CountFiles=", count)) {
            const auto n = parseCount(count);
            if (!n) return {std::nullopt, SetupScriptError::BadCount};
            s.CountFiles = *n;
            // A later count starts over: the paths and the number still owed come from the last
            // "CountFiles=" line.
            s.SourcePaths.clear();
            pathsWanted = static_cast<std::size_t>(*n);
            counted = true;
        }
        takeValue(line, "Size=", s.SizeText);
        if (uninstallMode) takeValue(line, "Icon=", s.IconFile);
        takeValue(line, "GUID=", s.SetupGuid);
        takeValue(line, "Format=", s.FileFormat);
    }
    if (!counted) return {std::nullopt, SetupScriptError::NoCount};
    // Example: "CountFiles=2" followed by one line leaves one path owed, so the script is refused.
    if (pathsWanted > 0) return {std::nullopt, SetupScriptError::MissingPaths};
    return {std::move(s), SetupScriptError::NoCount};
}

}  // namespace fardel
