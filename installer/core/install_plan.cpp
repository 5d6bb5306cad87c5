#include "install_plan.h"

#include "exe_mod.h"

namespace fardel {
namespace {

// A block whose end marker follows its data (a block cut short has none).
bool wholeBlock(const std::optional<BlockSpan>& span)
{
    return span && span->endMarkerAt && *span->endMarkerAt >= span->dataBegin;
}

std::string_view dataOf(const PayloadImage& image, const BlockSpan& span)
{
    return image.view().substr(span.dataBegin, span.dataEnd - span.dataBegin);
}

}  // namespace

std::string driveRootOf(std::string_view folder)
{
    return folder.starts_with('/') ? "/" : "";
}

std::string dropDrive(std::string_view folder)
{
    while (folder.starts_with('/')) folder.remove_prefix(1);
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
    return std::string(installDrive) + dropDrive(scriptedDestination);
}

std::string browsedInstallDir(std::string_view chosen, std::string_view project)
{
    while (chosen.size() > 1 && chosen.ends_with('/')) chosen.remove_suffix(1);
    std::string dir(chosen);
    if (!dir.ends_with('/')) dir += '/';
    dir += project;
    return withTrailingSlash(dropDrive(dir));
}

std::string fileNameBlock(int slot)
{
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
    if (!wholeBlock(name) || !wholeBlock(text)) return std::nullopt;
    PackedScript script{std::string(dataOf(image, *name)), std::string(dataOf(image, *text))};
    if (!isPlainFileName(script.fileName)) return std::nullopt;
    return script;
}

std::optional<PayloadProblem> checkPayload(const PayloadImage& image, bool setupMode)
{
    const auto script = packedScript(image);
    if (!script) return PayloadProblem{"its project script is missing or cut short"};
    const SetupScriptRead read = ReadSetupScript(script->text, !setupMode);
    if (!read.script) return PayloadProblem{scriptErrorText(read.error)};
    if (!setupMode) return std::nullopt;
    for (int i = 0; i < read.script->CountFiles; ++i) {
        // A slot without its name block is skipped by the installation; a slot
        // whose blocks are present must be whole.
        const auto name = image.findBlock(fileNameBlock(i));
        if (!name) continue;
        if (!wholeBlock(name)) return PayloadProblem{"the block " + fileNameBlock(i) + " is cut short"};
        const auto data = image.findBlock(fileDataBlock(i));
        if (!data) return PayloadProblem{"the block " + fileDataBlock(i) + " is missing"};
        if (!wholeBlock(data)) return PayloadProblem{"the block " + fileDataBlock(i) + " is cut short"};
    }
    return std::nullopt;
}

std::vector<std::string> InstallPayloadFiles(int count, const std::string& folder,
                                             const std::function<void(int, const std::string&)>& progress)
{
    std::vector<std::string> written;
    for (int i = 0; i < count; ++i) {
        std::string name, path;
        if (ReadBlock(fileNameBlock(i), name) && ExtractBlockToFolder(fileDataBlock(i), name, folder)) {
            path = folder + name;
            written.push_back(path);
        }
        if (progress) progress(i, path);
    }
    return written;
}

void RemoveFileBlocks(int count, PayloadImage& image)
{
    // The ranges DeleteBlock would remove, name by name, on the image as it is.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(fileNameBlock(i));
        names.push_back(fileDataBlock(i));
    }
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    bool inOrder = true;
    for (const std::string& name : names) {
        const auto span = image.findBlock(name);
        if (!span) continue;
        if (!wholeBlock(span) ||
            (!ranges.empty() && span->blockBegin < ranges.back().first + ranges.back().second)) {
            inOrder = false;
            break;
        }
        ranges.emplace_back(span->blockBegin, *span->endMarkerAt + span->endMarkerLength - span->blockBegin);
    }
    // note: with every block behind the ones before it, each name's markers
    // lie behind every earlier cut, so one pass removes what removing the
    // names in turn removes (unless bytes joined at a cut happened to form a
    // marker of a later name, which the builder's block names cannot).
    if (inOrder) {
        image.eraseRanges(ranges);
        return;
    }
    for (const std::string& name : names) DeleteBlock(name, image);
}

std::vector<std::string> uninstallFileList(const SetupScript& script, const std::string& folder)
{
    std::vector<std::string> files;
    for (const std::string& path : script.SourcePaths) {
        const std::string name = fileNameOf(path);
        if (isPlainFileName(name)) files.push_back(folder + name);
    }
    return files;
}

std::string shellQuote(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string delexecScript(std::string_view uninstallerPath, std::string_view scriptPath)
{
    const std::string program = shellQuote(uninstallerPath);
    std::string text = "#!/bin/sh\n";
    text +=
        "# Removes the uninstaller once it has ended (it holds a lock on its file until then), then this "
        "script.\n";
    text += "flock -s " + program + " true 2>/dev/null\n";
    text += "rm -f -- " + program + "\n";
    text += "rm -f -- " + shellQuote(scriptPath) + "\n";
    return text;
}

}  // namespace fardel
