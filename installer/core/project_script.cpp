/*
 * Writes a project as CR LF key lines in a fixed order and reads such text back by line position.
 * writeProjectScript emits the lines. readProjectScript pulls every line through ScriptParser,
 * which wraps LineReader and keeps the first refusal. After a refusal every later read yields
 * nothing, so the reader runs all its steps and checks only once at the end. loadProjectScript
 * reads a file with POSIX calls, bounded by kMaxScriptBytes, and hands the text to
 * readProjectScript. lineBreakIn finds a value that could not be written as one line.
 */
#include "project_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

namespace fardel {
namespace {

// Written after every line, the last included; the reader also accepts a lone LF or CR.
constexpr std::string_view kEol = "\r\n";

// The key lines in their order, before and after the path lines.
constexpr std::string_view kProject = "Project=", kFolder = "Folder=", kProduct = "Product=",
                           kVersion = "Version=", kManuf = "Manuf=", kCountFiles = "CountFiles=",
                           kShortCut = "ShortCut=", kIcon = "Icon=", kImageSetup = "ImageSetup=",
                           kImageSmall = "ImageSmall=", kLicense = "License=", kDestination = "Destination=",
                           kSize = "Size=", kGuid = "GUID=", kFormat = "Format=";

// Option lines pass their whole text as the key with an empty value, and path lines pass an empty
// key, so one helper writes every line.
void line(std::string& out, std::string_view key, std::string_view value)
{
    out += key;
    out += value;
    out += kEol;
}

// Either byte alone would end a line for LineReader, so a value holding one would split on
// reading.
bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Splits the text into lines one at a time (CR LF, LF or CR end a line).
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    // The next line, or nothing at the end of the text.
    std::optional<std::string_view> next()
    {
        // A text ending in a line end yields no trailing empty line: "a\r\n" gives "a" and then
        // nothing.
        if (rest_.empty()) return std::nullopt;
        // npos when the last line lacks its end; substr(0, npos) then takes the whole rest.
        const std::size_t end = rest_.find_first_of("\r\n");
        std::string_view line = rest_.substr(0, end);
        if (end == std::string_view::npos) {
            rest_ = {};
        } else {
            // CR LF counts as one end only when both bytes are present, so "a\r\r\n" yields "a"
            // and then an empty line.
            const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
            rest_.remove_prefix(end + (crlf ? 2 : 1));
        }
        // Counts from 1, so after a call it is the number of the line just returned, as used in
        // messages.
        ++number_;
        return line;
    }
    std::size_t number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// The first error met while reading, with the text to show for it.
struct Refusal {
    ScriptError error;
    std::string message;
};

// Reads line by line; every step either yields a line or records why not.
class ScriptParser {
public:
    explicit ScriptParser(std::string_view text) : lines_(text) {}

    std::optional<std::string_view> line()
    {
        // Once refused, every read yields nothing, so later steps leave their fields empty and the
        // first refusal is the one kept.
        if (refusal_) return std::nullopt;
        const auto next = lines_.next();
        if (!next) {
            refusal_ = Refusal{ScriptError::EndsEarly, "Read beyond end of file"};
            return std::nullopt;
        }
        // Each line is checked against kMaxScriptLine as it is read, before any caller uses it.
        if (next->size() > kMaxScriptLine) {
            refusal_ = Refusal{ScriptError::LineTooLong, "Line " + std::to_string(lines_.number()) +
                                                             " of the project script is longer than " +
                                                             std::to_string(kMaxScriptLine) + " characters"};
            return std::nullopt;
        }
        return next;
    }
    // The line less the key's length ("" for a shorter line).
    std::string value(std::size_t keyLength)
    {
        const auto l = line();
        // The key text itself is never compared: a line no longer than the key, such as "Icon=" or
        // "Icon" for a 5-byte key, gives "", as does a refused read.
        if (!l || l->size() <= keyLength) return {};
        return std::string(l->substr(keyLength));
    }
    bool equals(std::string_view whole)
    {
        // Consumes one line; only an exact whole-line match is true, so "start=1 " or "START=1"
        // read as false.
        const auto l = line();
        return l && *l == whole;
    }
    void refuse(ScriptError error, std::string message)
    {
        // A refusal that is already held is not replaced.
        if (!refusal_) refusal_ = Refusal{error, std::move(message)};
    }
    const std::optional<Refusal>& refusal() const { return refusal_; }

private:
    LineReader lines_;
    std::optional<Refusal> refusal_;
};

// A decimal integer with an optional sign, as the count of files.
std::optional<long long> parseCount(std::string_view text)
{
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "" (from_chars fails on it), "12x" (trailing bytes) and a value beyond long long
    // (result_out_of_range) all give nothing; "+7" gives 7 and "-3" gives -3.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string writeProjectScript(const ProjectScript& s)
{
    std::string out;
    // 512 bytes for the keyed lines plus each path and its CR LF, so the string rarely grows while
    // it is written.
    std::size_t room = 512;
    for (const std::string& f : s.files) room += f.size() + 2;
    out.reserve(room);
    line(out, kProject, s.project);
    line(out, kFolder, s.folder);
    line(out, kProduct, s.product);
    line(out, kVersion, s.version);
    line(out, kManuf, s.manufacturer);
    // The count is the number of path lines that follow, which the reader reads back as paths.
    line(out, kCountFiles, std::to_string(s.files.size()));
    for (const std::string& f : s.files) line(out, {}, f);
    line(out, kShortCut, s.shortcut);
    // The options are whole lines that the reader compares in full.
    line(out, s.startMenu ? "start=1" : "start=0", {});
    line(out, s.desktop ? "desktop=1" : "desktop=0", {});
    line(out, s.quickLaunch ? "startup=1" : "startup=0", {});
    line(out, kIcon, s.icon);
    line(out, kImageSetup, s.imageSetup);
    line(out, kImageSmall, s.imageSmall);
    line(out, kLicense, s.license);
    line(out, kDestination, s.destination);
    line(out, kSize, s.size);
    line(out, kGuid, s.guid);
    line(out, kFormat, s.format);
    return out;
}

std::string lineBreakIn(const ProjectScript& s)
{
    // The keyed values in writing order; paths are checked after them, and the first hit is
    // returned.
    const std::pair<std::string_view, const std::string*> values[] = {{kProject, &s.project},
                                                                      {kFolder, &s.folder},
                                                                      {kProduct, &s.product},
                                                                      {kVersion, &s.version},
                                                                      {kManuf, &s.manufacturer},
                                                                      {kShortCut, &s.shortcut},
                                                                      {kIcon, &s.icon},
                                                                      {kImageSetup, &s.imageSetup},
                                                                      {kImageSmall, &s.imageSmall},
                                                                      {kLicense, &s.license},
                                                                      {kDestination, &s.destination},
                                                                      {kSize, &s.size},
                                                                      {kGuid, &s.guid},
                                                                      {kFormat, &s.format}};
    for (const auto& [key, value] : values) {
        // The key less its '=' names the field: a break in the manufacturer gives "Manuf".
        if (hasLineBreak(*value)) return std::string(key.substr(0, key.size() - 1));
    }
    for (const std::string& f : s.files) {
        if (hasLineBreak(f)) return f;
    }
    return {};
}

ScriptReadResult readProjectScript(std::string_view text)
{
    ScriptReadResult result;
    ScriptParser p(text);
    // An empty first line (or an empty file) loads nothing.
    LineReader first(text);
    const auto head = first.next();
    if (!head || head->empty()) {
        result.error = ScriptError::Empty;
        return result;
    }

    ProjectScript& s = result.script;
    s.project = p.value(kProject.size());
    s.folder = p.value(kFolder.size());
    s.product = p.value(kProduct.size());
    s.version = p.value(kVersion.size());
    s.manufacturer = p.value(kManuf.size());
    const std::string countText = p.value(kCountFiles.size());
    // The count is parsed only when every line up to it was read.
    if (!p.refusal()) {
        const auto count = parseCount(countText);
        if (!count) {
            p.refuse(ScriptError::NotANumber, "'" + countText + "' is not a valid integer value");
        } else {
            // note: no room is reserved from the count; a count far beyond the
            // lines present ends at the text's end.
            for (long long i = 0; i < *count && !p.refusal(); ++i) {
                // Path lines carry no key and are taken whole; an empty line becomes an empty
                // path.
                if (const auto path = p.line()) s.files.emplace_back(*path);
            }
        }
    }
    // These reads still run after a refusal and then yield "" and false; the check below discards
    // them.
    s.shortcut = p.value(kShortCut.size());
    s.startMenu = p.equals("start=1");
    s.desktop = p.equals("desktop=1");
    s.quickLaunch = p.equals("startup=1");
    s.icon = p.value(kIcon.size());
    s.imageSetup = p.value(kImageSetup.size());
    s.imageSmall = p.value(kImageSmall.size());
    s.license = p.value(kLicense.size());
    s.destination = p.value(kDestination.size());
    s.size = p.value(kSize.size());
    s.guid = p.value(kGuid.size());
    s.format = p.value(kFormat.size());
    if (const auto& refusal = p.refusal()) {
        result.error = refusal->error;
        result.message = refusal->message;
        // Any refusal resets the script to its defaults, so no part of a refused script is
        // returned.
        result.script = ProjectScript{};
    }
    return result;
}

std::string cannotOpenMessage(const std::filesystem::path& file, const std::string& reason)
{
    return "Cannot open file \"" + file.string() + "\". " + reason;
}

ScriptReadResult loadProjectScript(const std::filesystem::path& file)
{
    ScriptReadResult result;
    // Fills result and returns a copy, so each early exit returns its error with a default script.
    auto refuse = [&](ScriptError error, std::string message) {
        result.error = error;
        result.message = std::move(message);
        return result;
    };
    // O_CLOEXEC keeps the descriptor from passing to programs started by exec.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse(ScriptError::CannotOpen, cannotOpenMessage(file, std::strerror(errno)));
    std::string text;
    char chunk[1 << 16];
    int readError = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // EINTR retries the read; any other failure ends the loop with its errno kept, and 0 ends
        // it at end of file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        // Checked after each chunk, so up to one chunk beyond the limit is read before refusing;
        // kMaxScriptBytes >> 20 shows 64 MiB as "64".
        if (text.size() > kMaxScriptBytes) {
            ::close(fd);
            return refuse(ScriptError::TooLarge, "\"" + file.string() + "\" is larger than " +
                                                     std::to_string(kMaxScriptBytes >> 20) +
                                                     " MB: it is no project script");
        }
    }
    ::close(fd);
    // A failed read, even after some data, reports CannotOpen with that read's error text.
    if (readError != 0)
        return refuse(ScriptError::CannotOpen, cannotOpenMessage(file, std::strerror(readError)));
    return readProjectScript(text);
}

}  // namespace fardel
