/*
 * Writes the uninstall entry and file-type associations into the registry store, reads the user's
 * shell folders from it, and turns them into desktop-entry shortcuts. Each change goes through
 * RegistryHive::update, so its load, edit and save run under the root's lock. ShellFolder reads
 * first without the lock and takes it only to fill a missing value. Shell-folder values are used
 * only inside the home. Shortcut text is escaped twice: once for the Exec line's quoting, then for
 * the desktop entry's value form.
 */
#include "shell_registry.h"

#include <sys/random.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "exe_mod.h"
#include "registry_store.h"
#include "xdg_folders.h"

namespace fardel {
namespace {

bool usableGuid(std::string_view guid)
{
    return !guid.empty() && guid.find('\\') == std::string_view::npos;
}

std::string asciiCase(std::string_view text, bool upper)
{
    // ASCII only: bytes outside A-Z and a-z, UTF-8 bytes included, stay as they are; 32 is the
    // distance between the two cases.
    std::string out(text);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

// A value of a desktop entry: escapes for the characters the format reserves.
std::string entryValue(std::string_view text)
{
    std::string out;
    // Backslashes double and the control characters become two-character escapes, so a literal
    // backslash followed by n is written as three characters and reads back as backslash-n, not as
    // a line break.
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// One argument of an Exec line, quoted when it holds a reserved character.
std::string execArgument(std::string_view arg, bool alwaysQuote)
{
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    // Every '%' doubles first, as an Exec line reads %% as one percent sign, so "50%" becomes
    // "50%%" before any quoting.
    for (char c : arg) out += c == '%' ? std::string("%%") : std::string(1, c);
    // Left unquoted only when non-empty and free of reserved characters; the target passes
    // alwaysQuote, so even "/opt/app" is quoted and "/opt/My App" gives "/opt/My App" in double
    // quotes.
    if (!alwaysQuote && !out.empty() && out.find_first_of(kReserved) == std::string::npos) return out;
    std::string quoted = "\"";
    for (char c : out) {
        // Inside the quotes only these four characters take a backslash: a"b becomes "a\"b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// `path` without "." and ".." names and without a trailing separator.
std::filesystem::path cleanPath(const std::filesystem::path& path)
{
    std::filesystem::path clean = path.lexically_normal();
    // lexically_normal keeps a trailing separator as an empty file name: "/home/u/" keeps it until
    // parent_path gives "/home/u"; the root "/" is left alone.
    if (!clean.has_filename() && clean != clean.root_path()) clean = clean.parent_path();
    return clean;
}

// Whether `inner` is `outer` or lies in it, compared name by name.
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    // lexically_relative gives "." for equal paths (true), "Desktop" for /home/u/Desktop against
    // /home/u (true), "../v" for /home/v (false), and empty when no relative path exists (false).
    const auto relative = cleanPath(inner).lexically_relative(cleanPath(outer));
    return !relative.empty() && *relative.begin() != "..";
}

// Whether a stored shell folder lies in `home`, both as written and with its
// links resolved.  The values are only text in a file: whoever wrote them,
// they must not lead this user's shortcuts out of the home they belong to.
bool insideHome(const std::string& folder, const std::filesystem::path& home)
{
    const std::filesystem::path path(folder);
    // The written form is checked before the resolved one, so a relative value, or one whose ".."
    // leads out, is refused without touching the file system.
    if (!path.is_absolute() || !within(path, home)) return false;
    std::error_code ec;
    // weakly_canonical resolves links only for the part that exists, so a folder not made yet
    // still compares through its existing parents.
    const auto realHome = std::filesystem::weakly_canonical(home, ec);
    if (ec) return false;
    const auto realPath = std::filesystem::weakly_canonical(path, ec);
    return !ec && within(realPath, realHome);
}

}  // namespace

std::string NewGuidString()
{
    std::array<unsigned char, 16> b{};
    // A short read or a failure gives "" rather than a GUID built from partly filled bytes.
    if (::getrandom(b.data(), b.size(), 0) != static_cast<ssize_t>(b.size())) return {};
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // 38 characters plus the terminating NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

bool RegisterUninstall(std::string_view guid, std::string_view displayName, std::string_view uninstallerPath,
                       std::string* problem)
{
    if (!usableGuid(guid)) return false;
    try {
        RegistryHive::update(RootKey::LocalMachine, [&](RegistryHive& hive) {
            // For example the key becomes the uninstall key, a backslash, then the GUID text with
            // its braces.
            const std::string key = std::string(kUninstallKey) + "\\" + std::string(guid);
            hive.writeString(key, "DisplayName", displayName);
            hive.writeString(key, "UnInstallString", uninstallerPath);
            return true;
        });
        return true;
    } catch (const RegistryError& e) {
        if (problem != nullptr) *problem = e.what();
        return false;
    }
}

bool UnregisterUninstall(std::string_view guid, std::string* problem)
{
    if (!usableGuid(guid)) return false;
    try {
        bool removed = false;
        RegistryHive::update(RootKey::LocalMachine, [&](RegistryHive& hive) {
            // Returning whether anything went tells update to save only when the tree existed, so
            // a missing entry leaves the file unwritten and the result false.
            removed = hive.deleteKeyTree(std::string(kUninstallKey) + "\\" + std::string(guid));
            return removed;
        });
        return removed;
    } catch (const RegistryError& e) {
        if (problem != nullptr) *problem = e.what();
        return false;
    }
}

void RegisterFileType(std::string_view pattern, std::string_view programId, std::string_view description,
                      std::string_view programPath)
{
    // No catch here: a RegistryError reaches the caller.
    RegistryHive::update(RootKey::ClassesRoot, [&](RegistryHive& hive) {
        const std::string id(programId);
        hive.writeString(id, "", description);
        hive.writeString(id + "\\shell\\open\\command", "", std::string(programPath) + " %1");
        hive.writeString(id + "\\DefaultIcon", "", std::string(programPath) + ",0");
        std::string_view extension = pattern;
        // Only one leading '*' is dropped: "*.dat" gives ".dat"; a pattern without it is used as
        // given.
        if (extension.starts_with('*')) extension.remove_prefix(1);
        // note: both spellings name one key; it keeps the lower-case spelling.
        hive.writeString(asciiCase(extension, false), "", programId);
        hive.writeString(asciiCase(extension, true), "", programId);
        return true;
    });
}

std::string ShellFolder(std::string_view kind)
{
    std::filesystem::path fallback;
    if (kind == "Programs" || kind == "Start Menu") {
        fallback = xdgDataHome() / "applications";
    } else if (kind == "Desktop") {
        fallback = xdgDesktopFolder();
    } else if (kind == "Startup") {
        fallback = xdgConfigHome() / "autostart";
    } else {
        return {};
    }
    // The values live in the "Shell Folders" subkey, named by their kind, e.g. "Desktop".
    const std::string section = std::string(kExplorerKey) + "\\" + kShellFoldersSection;
    const std::filesystem::path home = homeFolder();
    std::string folder = fallback.string();
    try {
        // A lock-free load serves the case of a value already present; a value outside the home
        // gives the XDG fallback and stays in the store unchanged.
        if (auto value = RegistryHive::load(RootKey::CurrentUser).readString(section, kind))
            return insideHome(*value, home) ? *value : folder;
        // Fill the missing value (and the "Explorer" key) from the XDG folders,
        // unless another program did meanwhile.
        RegistryHive::update(RootKey::CurrentUser, [&](RegistryHive& hive) {
            // Checked again under the lock, since another program may have written the value after
            // the load; returning false then saves nothing.
            if (auto value = hive.readString(section, kind)) {
                if (insideHome(*value, home)) folder = *value;
                return false;
            }
            hive.createKey(kExplorerKey);
            hive.writeString(section, kind, folder);
            return true;
        });
    } catch (const RegistryError&) {
        // An unreadable store still gives the XDG folder.
    }
    // Still the XDG fallback unless a value inside the home was found.
    return folder;
}

std::string shortcutFileName(std::string_view target)
{
    std::filesystem::path name = std::filesystem::path(target).filename();
    // A target ending in a separator has no file name, so "" here makes CreateShortcut do nothing.
    if (name.empty()) return {};
    name.replace_extension(".desktop");
    return name.string();
}

std::string desktopEntryText(std::string_view target, std::string_view arguments)
{
    std::string exec = execArgument(target, true);
    std::size_t pos = 0;
    // Arguments split at single spaces; runs of spaces give empty pieces, which are skipped: "a
    // b" adds a and b.
    while (pos < arguments.size()) {
        const std::size_t space = std::min(arguments.find(' ', pos), arguments.size());
        if (space > pos) exec += ' ' + execArgument(arguments.substr(pos, space - pos), false);
        pos = space + 1;
    }
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + entryValue(std::filesystem::path(target).filename().string()) + "\n";
    // The Exec text is escaped again as an entry value, so a backslash already escaped inside
    // Exec's quotes doubles once more in the file.
    text += "Exec=" + entryValue(exec) + "\n";
    if (const std::string icon = shortcutIcon(target); !icon.empty())
        text += "Icon=" + entryValue(icon) + "\n";
    return text;
}

std::string shortcutIcon(std::string_view target)
{
    // note: the kinds of picture desktops draw for an absolute Icon= path.
    static constexpr const char* kPictureExtensions[] = {".png", ".svg", ".xpm"};
    std::filesystem::path picture = std::filesystem::path(target);
    if (picture.filename().empty() || !picture.is_absolute()) return {};
    for (const char* extension : kPictureExtensions) {
        // Each pass replaces the previous extension on the same path, so with several pictures
        // present the order png, svg, xpm decides which one wins.
        picture.replace_extension(extension);
        std::error_code ec;
        // The error_code form keeps an unreadable folder from throwing; it counts as no picture.
        if (std::filesystem::is_regular_file(picture, ec)) return picture.string();
    }
    return {};
}

void CreateShortcut(std::string_view target, std::string_view arguments, std::string_view kind, bool remove)
{
    const std::string folder = ShellFolder(kind);
    const std::string link = shortcutFileName(target);
    if (folder.empty() || link.empty()) return;
    const std::filesystem::path path = std::filesystem::path(folder) / link;
    std::error_code ec;
    if (remove) {
        // Errors are dropped into ec, so removing a missing entry is no failure.
        std::filesystem::remove(path, ec);
        return;
    }
    // A failed create_directories is left to the write below, whose exception is swallowed.
    std::filesystem::create_directories(folder, ec);
    try {
        ReplaceFile(path, desktopEntryText(target, arguments), true);
    } catch (const std::system_error&) {
        // A shortcut that cannot be saved leaves no trace.
    }
}

}  // namespace fardel
