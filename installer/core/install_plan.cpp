/*
 * Answers the setup's and the uninstaller's questions about a payload image, using block lookups
 * through PayloadImage::findBlock. A block counts as whole only when its end marker lies at or
 * after its data. checkPayload, packedScript and planFiles read the script and file-slot blocks.
 * RemoveFileBlocks and uninstallerImage cut the file blocks out, either in one pass over sorted
 * ranges or by DeleteBlock on each name in turn when the blocks do not lie in order and apart.
 * Names are filtered with isPlainFileName, escaped for messages, and shell-quoted for the
 * self-delete script.
 */
#include "install_plan.h"

#include "exe_mod.h"

namespace fardel {
namespace {

// A block whose end marker follows its data (a block cut short has none).
bool wholeBlock(const std::optional<BlockSpan>& span)
{
    // findBlock looks for the end marker from the image's start, so it may lie before the data.
    // For example, a start marker at 100 with dataBegin 112 and an end marker found at 50 fail
    // this test.
    return span && span->endMarkerAt && *span->endMarkerAt >= span->dataBegin;
}

std::string_view dataOf(const PayloadImage& image, const BlockSpan& span)
{
    // makeSpan never sets dataEnd below dataBegin, so this length cannot wrap.
    return image.view().substr(span.dataBegin, span.dataEnd - span.dataBegin);
}

}  // namespace

std::string driveRootOf(std::string_view folder)
{
    // Only a leading '/' counts as a drive root; a relative path gives "" and stays relative.
    return folder.starts_with('/') ? "/" : "";
}

std::string dropDrive(std::string_view folder)
{
    while (folder.starts_with('/')) folder.remove_prefix(1);
    // Every leading slash goes, e.g. "//opt/x" becomes "opt/x".
    return std::string(folder);
}

std::string withTrailingSlash(std::string_view folder)
{
    std::string out(folder);
    if (!out.ends_with('/')) out += '/';
    return out;
}

std::string initialInstallFolder(std::string_view installDrive, std::string_view scriptedDestination)
{
    // With drive "/" and scripted "/opt/Tavro3D/" this gives "/opt/Tavro3D/"; with drive "" it
    // gives "opt/Tavro3D/".
    return std::string(installDrive) + dropDrive(scriptedDestination);
}

std::string browsedInstallDir(std::string_view chosen, std::string_view project)
{
    while (chosen.size() > 1 && chosen.ends_with('/')) chosen.remove_suffix(1);
    // Trailing slashes are trimmed but a lone "/" is kept. So "/home/u//" with project "P" becomes
    // "/home/u/P", then "home/u/P/"; "/" with "P" becomes "/P", then "P/".
    std::string dir(chosen);
    if (!dir.ends_with('/')) dir += '/';
    dir += project;
    return withTrailingSlash(dropDrive(dir));
}

std::string fileNameBlock(int slot)
{
    // Markers are upper-cased, so in the image this name appears as "YOURFILENAME" followed by the
    // decimal slot.
    return "YourFileName" + std::to_string(slot);
}

std::string fileDataBlock(int slot)
{
    return "YourFile" + std::to_string(slot);
}

std::optional<PackedScript> packedScript(const PayloadImage& image)
{
    const auto name = image.findBlock("ScriptFileName0");
    const auto text = image.findBlock("scriptFile0");
    // Both blocks must be whole, so a download cut inside the script gives no script rather than a
    // short one.
    if (!wholeBlock(name) || !wholeBlock(text)) return std::nullopt;
    PackedScript script{std::string(dataOf(image, *name)), std::string(dataOf(image, *text))};
    // The name becomes a file in the temporary folder, so one with a '/' or a dot-name is refused
    // here.
    if (!isPlainFileName(script.fileName)) return std::nullopt;
    return script;
}

std::optional<PayloadProblem> checkPayload(const PayloadImage& image, bool setupMode)
{
    const auto script = packedScript(image);
    if (!script) return PayloadProblem{"its project script is missing or cut short"};
    const SetupScriptRead read = ReadSetupScript(script->text, !setupMode);
    if (!read.script) return PayloadProblem{scriptErrorText(read.error)};
    // An uninstaller's image has had its file blocks cut out, so only its script is checked.
    if (!setupMode) return std::nullopt;
    for (int i = 0; i < read.script->CountFiles; ++i) {
        // A slot without its name block is skipped by the installation; a slot
        // whose blocks are present must be whole.
        const auto name = image.findBlock(fileNameBlock(i));
        if (!name) continue;
        if (!wholeBlock(name)) return PayloadProblem{"the block " + fileNameBlock(i) + " is cut short"};
        const auto data = image.findBlock(fileDataBlock(i));
        // Unlike a missing name block, a missing data block behind a present name is an error.
        if (!data) return PayloadProblem{"the block " + fileDataBlock(i) + " is missing"};
        if (!wholeBlock(data)) return PayloadProblem{"the block " + fileDataBlock(i) + " is cut short"};
    }
    return std::nullopt;
}

FilePlan planFiles(int count, const PayloadImage& image)
{
    FilePlan plan;
    for (int i = 0; i < count; ++i) {
        const auto nameSpan = image.findBlock(fileNameBlock(i));
        if (!nameSpan) continue;
        std::string name(dataOf(image, *nameSpan));
        // The name is checked before the data, so a refused name appears in `refused` even when
        // its data block is missing or empty.
        if (!isPlainFileName(name)) {
            plan.refused.push_back(std::move(name));
            continue;
        }
        const auto dataSpan = image.findBlock(fileDataBlock(i));
        // A missing or empty data block writes nothing and is not reported.
        if (!dataSpan || dataSpan->dataEnd == dataSpan->dataBegin) continue;
        const std::string_view data = dataOf(image, *dataSpan);
        // The data is a view into `image` and is invalid once the image changes or goes away.
        plan.files.push_back({i, std::move(name), data, looksLikeProgram(data)});
    }
    return plan;
}

namespace {

// The ranges RemoveFileBlocks cuts out of the image, sorted and apart; nothing
// when the blocks do not lie in order and apart (then only removing the
// names in turn gives DeleteBlock's result).
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> fileBlockRanges(int count,
                                                                                const PayloadImage& image)
{
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (int i = 0; i < count; ++i) {
        for (const std::string& name : {fileNameBlock(i), fileDataBlock(i)}) {
            const auto span = image.findBlock(name);
            if (!span) continue;
            // A cut-short block, or one starting before the previous range ends, sends the caller
            // to the one-by-one path. The order checked is slot 0's name, slot 0's data, slot 1's
            // name, and so on.
            if (!wholeBlock(span) ||
                (!ranges.empty() && span->blockBegin < ranges.back().first + ranges.back().second))
                return std::nullopt;
            // A range runs from the start marker through the end of the end marker, e.g.
            // blockBegin 40 and a 14-byte end marker at 90 give (40, 64).
            ranges.emplace_back(span->blockBegin,
                                *span->endMarkerAt + span->endMarkerLength - span->blockBegin);
        }
    }
    // note: with every block behind the ones before it, each name's markers
    // lie behind every earlier cut, so one pass removes what removing the
    // names in turn removes (unless bytes joined at a cut happened to form a
    // marker of a later name, which the builder's block names cannot).
    return ranges;
}

void deleteFileBlocksInTurn(int count, PayloadImage& image)
{
    // Each DeleteBlock searches the image as the earlier deletions left it and removes the first
    // block of that name found.
    for (int i = 0; i < count; ++i) {
        DeleteBlock(fileNameBlock(i), image);
        DeleteBlock(fileDataBlock(i), image);
    }
}

// The length of the UTF-8 sequence at the start of `text` when it is a whole,
// shortest-form encoding of a character that is not a control character
// (U+0080..U+009F); 0 otherwise.
std::size_t printableUtf8Length(std::string_view text)
{
    // The caller must pass non-empty text, because byte(0) is read unconditionally.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 exceed
    // U+10FFFF, so both fall to the final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not printable.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // These are the lowest code points each length may encode. For example, E0 80 80 decodes to 0,
    // which is below 0x800, and is refused as overlong.
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // Only a two-byte sequence can reach 0x80..0x9F here, e.g. C2 85 gives U+0085 and is refused.
    return code <= 0x9F ? 0 : length;
}

}  // namespace

void RemoveFileBlocks(int count, PayloadImage& image)
{
    // The fast path: eraseRanges drops the image's marker index, which is rebuilt on the next
    // lookup.
    if (const auto ranges = fileBlockRanges(count, image)) {
        image.eraseRanges(*ranges);
        return;
    }
    deleteFileBlocksInTurn(count, image);
}

std::string uninstallerImage(int count, const PayloadImage& image)
{
    std::string bytes;
    if (const auto ranges = fileBlockRanges(count, image)) {
        const std::string_view all = image.view();
        // Sums the kept bytes so the output is allocated once.
        std::size_t kept = all.size();
        for (const auto& range : *ranges) kept -= range.second;
        bytes.reserve(kept);
        std::size_t from = 0;
        // The ranges are sorted and apart, so pos is never below from.
        for (const auto& [pos, length] : *ranges) {
            bytes.append(all.substr(from, pos - from));
            from = pos + length;
        }
        bytes.append(all.substr(from));
    } else {
        // The fallback works on a copy, so the caller's image and its index stay untouched.
        PayloadImage copy;
        copy.assign(image.view());
        deleteFileBlocksInTurn(count, copy);
        bytes.assign(copy.view());
    }
    // An image not reaching past kRunModeOffset is returned without its run mode set.
    if (bytes.size() > kRunModeOffset) bytes[kRunModeOffset] = kModeUninstall;
    return bytes;
}

std::string visibleName(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    while (!name.empty()) {
        const auto c = static_cast<unsigned char>(name.front());
        // A byte of 0x80 or above that starts a printable UTF-8 character is copied whole with its
        // continuation bytes. Other such bytes are escaped one at a time: "C3 A9 85" gives é
        // followed by \x85, and "C2 85" gives \xC2\x85.
        if (c >= 0x80) {
            if (const std::size_t length = printableUtf8Length(name)) {
                out.append(name.substr(0, length));
                name.remove_prefix(length);
                continue;
            }
        }
        name.remove_prefix(1);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string refusedNamesMessage(const std::vector<std::string>& names)
{
    if (names.empty()) return {};
    // note: a long list is cut short so the message still fits on the screen.
    constexpr std::size_t kShown = 20;
    std::string text =
        "Setup did not install these files, because their names cannot be file names in the "
        "installation folder:\r\n\r\n";
    // Lines end in CRLF. With 23 names, 20 are shown, followed by "and 3 more".
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += visibleName(names[i]) + "\r\n";
    if (names.size() > kShown) text += "and " + std::to_string(names.size() - kShown) + " more\r\n";
    text +=
        "\r\nA file name may not be empty, \".\" or \"..\", and may not hold \"/\" or a control character "
        "such as a line break.";
    return text;
}

std::vector<std::string> uninstallFileList(const SetupScript& script, const std::string& folder)
{
    std::vector<std::string> files;
    for (const std::string& path : script.SourcePaths) {
        const std::string name = fileNameOf(path);
        // A source path repeated in the script is listed once per occurrence.
        if (isPlainFileName(name)) files.push_back(folder + name);
    }
    return files;
}

std::string shellQuote(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // Each quote closes the quoted string, adds an escaped quote and reopens it, so it's
            // becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string delexecScript(const SelfDelete& what)
{
    // One line that removes `path` while its entry is still the file `id` names.
    const auto removeIf = [](const std::string& path, const std::string& id) {
        const std::string quoted = shellQuote(path);
        // stat's "device:inode" output is compared with the recorded id. When the path is gone,
        // stat prints nothing, the test fails and rm does not run.
        return "[ \"$(stat -c %d:%i -- " + quoted + " 2>/dev/null)\" = " + shellQuote(id) + " ] && rm -f -- " +
               quoted + "\n";
    };
    std::string text = "#!/bin/sh\n";
    text +=
        "# Removes the uninstaller it was started for, the folder's lock file, then itself.  Descriptor 3 "
        "shares the uninstaller's lock on the folder until this script ends.\n";
    // An empty id writes no line, so a name that held nothing at writing time is never removed.
    if (!what.uninstallerId.empty()) text += removeIf(what.uninstaller, what.uninstallerId);
    if (!what.lockFile.empty()) text += removeIf(what.lockFile, what.lockFileId);
    text += "rm -f -- " + shellQuote(what.script) + "\n";
    return text;
}

}  // namespace fardel
