#include "compile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "bytes_le.h"
#include "elf_file.h"
#include "exe_mod.h"
#include "format_byte_size.h"
#include "icon_changer.h"
#include "resource_table.h"
#include "setup_stream.h"

namespace fardel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotCompiled = "\r\nApplication not compiled.";

std::string fileErrorMessage(const std::system_error& e, const fs::path& file)
{
    return cannotOpenMessage(file, e.code().message());
}

CompileResult finish(CompileResult result, CompileStatus status, std::string message)
{
    result.status = status;
    result.message = std::move(message);
    return result;
}

// A listed file as the check saw it: the path it is opened by when packed
// (its links resolved once) and what was there.
struct CheckedFile {
    std::string listed;
    std::string path;
    struct stat seen {};
};

// The same file, unchanged since `a` was taken.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Checks the listed files and adds up their sizes; the first that is not a
// regular file gives its message instead.
std::optional<std::string> checkFiles(const std::vector<std::string>& files,
                                      std::vector<CheckedFile>& checked, std::int64_t& total)
{
    total = 0;
    checked.clear();
    checked.reserve(files.size());
    for (const std::string& file : files) {
        CheckedFile c{file, file, {}};
        if (::lstat(file.c_str(), &c.seen) != 0) return cannotOpenMessage(file, std::strerror(errno));
        if (S_ISLNK(c.seen.st_mode)) {
            // note: a listed link stands for the file it leads to now; that
            // file is later opened without following a link, so a link put
            // in its place meanwhile is refused rather than read.
            char* resolved = ::realpath(file.c_str(), nullptr);
            if (resolved == nullptr) return cannotOpenMessage(file, std::strerror(errno));
            c.path = resolved;
            std::free(resolved);
            if (::lstat(c.path.c_str(), &c.seen) != 0) return cannotOpenMessage(file, std::strerror(errno));
        }
        // note: a device or a pipe could be read forever.
        if (!S_ISREG(c.seen.st_mode)) return cannotOpenMessage(file, "It is not a regular file.");
        total = c.seen.st_size > INT64_MAX - total ? INT64_MAX : total + c.seen.st_size;
        checked.push_back(std::move(c));
    }
    return std::nullopt;
}

// Opens a checked file to pack it, without waiting (a pipe put in its place
// would wait for a writer) and without following a link, and only when it
// is still the file the check saw.  Throws SourceError.
int openChecked(const CheckedFile& c)
{
    const int fd = ::open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw SourceError(error, c.listed, error == ELOOP);  // ELOOP: a link is there now
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0 || !sameFile(c.seen, now)) {
        const int error = errno;
        ::close(fd);
        throw SourceError(error, c.listed, true);
    }
    // A regular file: its reads may wait for the disk as usual (of the flags
    // F_SETFL changes, only O_NONBLOCK was set).
    if (::fcntl(fd, F_SETFL, 0) != 0) {
        const int error = errno;
        ::close(fd);
        throw SourceError(error, c.listed);
    }
    return fd;
}

// True when `file` is a regular file this user may not write: the builder
// refuses it as every other write of the installer does, rather than
// replacing a read-only file.
bool readOnlyFile(const fs::path& file)
{
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), W_OK) != 0;
}

std::string readOnlySetupMessage(const fs::path& setup)
{
    return std::string(kExeErrorMessage) + "\r\n\"" + setup.string() +
           "\" is read-only; it was not replaced.";
}

std::string changedMessage(const fs::path& file)
{
    return "\"" + file.string() +
           "\" changed while it was being packed: it is no longer the file that was checked. Compile again "
           "once it is complete." +
           kNotCompiled;
}

}  // namespace

bool isValidFilePattern(std::string_view pattern)
{
    return pattern.empty() || pattern == "*.*" || (pattern.starts_with("*.") && pattern.size() > 2);
}

fs::path setupPathOf(const ProjectScript& project)
{
    return fs::path(project.folder + "/" + project.product + ".exe");
}

std::optional<std::uint64_t> memoryAvailable()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:") return kib * 1024;
    }
    return std::nullopt;
}

CompileResult CompileSetup(const CompileRequest& request, PayloadImage& image)
{
    CompileResult result;
    result.project = request.project;
    ProjectScript& project = result.project;
    result.setup = setupPathOf(project);
    const fs::path script = request.builderFolder / (project.project + ".txt");
    const fs::path log = request.builderFolder / (project.project + "log.txt");

    // 1. Refusals before anything is read or written.
    // note: the script and its copy are made beside their names in the
    // builder's folder; a folder that takes no new file (an installed builder)
    // is named, rather than blaming the file pattern for the missing script.
    if (::faccessat(AT_FDCWD, request.builderFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return finish(
            std::move(result), CompileStatus::ReadOnlyFolder,
            "The project script cannot be written in the folder " + request.builderFolder.string() + " (" +
                std::strerror(errno) +
                ").\r\nThe builder keeps its project scripts in its own folder: copy the builder to "
                "a folder you can write to." +
                kNotCompiled);
    std::error_code ec;
    if (!fs::is_regular_file(script, ec) || !isValidFilePattern(project.format))
        return finish(std::move(result), CompileStatus::WrongFormat, kWrongFormatMessage);
    if (const std::string where = lineBreakIn(project); !where.empty())
        return finish(std::move(result), CompileStatus::LineBreak,
                      "\"" + where + "\" holds a line break; the project script keeps one value per line." +
                          kNotCompiled);
    if (project.guid.empty() && request.newGuid) project.guid = request.newGuid();
    if (project.guid.empty())
        return finish(std::move(result), CompileStatus::NoGuid,
                      std::string("No GUID could be made for the uninstall entry.") + kNotCompiled);
    // note: nothing is ever written over the running program (its next start
    // would be the setup).
    if (std::error_code same; fs::equivalent(result.setup, ExecutablePath(), same))
        return finish(std::move(result), CompileStatus::ExeNotWritten,
                      std::string(kExeErrorMessage) +
                          "\r\nThe setup would replace the builder itself: " + result.setup.string());
    if (readOnlyFile(result.setup))
        return finish(std::move(result), CompileStatus::ExeNotWritten, readOnlySetupMessage(result.setup));
    for (const fs::path& target : {script, log}) {
        if (readOnlyFile(target))
            return finish(std::move(result), CompileStatus::FileError,
                          cannotOpenMessage(target, std::strerror(EACCES)));
    }
    std::vector<CheckedFile> checked;
    if (auto message = checkFiles(project.files, checked, result.totalSize))
        return finish(std::move(result), CompileStatus::FileError, std::move(*message));
    if (result.totalSize > kMaxPayloadBytes)
        return finish(std::move(result), CompileStatus::TooLarge,
                      "The project's files add up to " + FormatByteSize(result.totalSize) + " (" +
                          std::to_string(result.totalSize) + " bytes); a setup can carry less than " +
                          FormatByteSize(kMaxPayloadBytes + 1) + "." + kNotCompiled);
    // The files stream through a small buffer; the setup's copy of the
    // program, with its new icon, is held twice while the icon is changed.
    const std::uint64_t growth = 3 * static_cast<std::uint64_t>(image.size()) + (std::uint64_t{2} << 20) +
                                 96 * (project.files.size() + 2);
    const auto available = request.memoryAvailable ? request.memoryAvailable : memoryAvailable();
    if (available && growth > *available)
        return finish(std::move(result), CompileStatus::TooLarge,
                      "Compiling needs " + FormatByteSize(static_cast<std::int64_t>(growth)) +
                          " of memory; only " + FormatByteSize(static_cast<std::int64_t>(*available)) +
                          " are available." + kNotCompiled);

    // 2. The setup's head: the builder's image (the program, and the pictures
    // and licence packed so far) with RunMode 'A', which the image keeps, and
    // the project's icon; the checksum of the whole setup goes into the icon's
    // resource table once every byte has gone by.
    if (image.size() > kRunModeOffset) image.setByte(kRunModeOffset, kModeSetup);
    std::string head(image.view());
    std::optional<std::size_t> checksumField;
    bool iconChanged = false;
    try {
        std::string ico;
        LoadFileToString(project.icon, ico);
        std::string withIcon = head;
        if (changeIconInImage(withIcon, "MAINICON", ico)) {
            head = std::move(withIcon);
            iconChanged = true;
            const auto section = findUnloadedSection(head, kResourceSectionName);
            if (section && fits(section->offset + kResourceChecksumOffset, 4, head.size())) {
                checksumField = section->offset + kResourceChecksumOffset;
                writeLe(head, *checksumField, 0, 4);
            }
        }
    } catch (const std::exception&) {
        // No usable .ico: the setup keeps the builder's icon.
    }

    // 3. The head and the files, each opened once and packed with exactly the
    // bytes it was checked at, straight into the new setup beside its name;
    // the blocks are never held in the builder's image.  So the files' total
    // stays the one checked against kMaxPayloadBytes.
    const std::size_t fileBlocks = 2 * project.files.size();
    std::vector<std::string> names;
    names.reserve(fileBlocks + 2);
    for (std::size_t n = 0; n < project.files.size(); ++n) {
        names.push_back("YourFileName" + std::to_string(n));
        names.push_back("YourFile" + std::to_string(n));
    }
    names.push_back("ScriptFileName0");
    names.push_back("scriptFile0");
    std::optional<SetupStream> setup;
    auto misread = [&](std::size_t block) {
        if (block < fileBlocks)
            return finish(
                std::move(result), CompileStatus::MarkerInFile,
                "\"" + project.files[block / 2] +
                    "\" cannot be packed: it, or a picture or licence packed before it, holds a "
                    "payload marker that would cut the setup's copy short (is it a setup itself?)." +
                    kNotCompiled);
        return finish(
            std::move(result), CompileStatus::MarkerInFile,
            "\"" + script.string() + "\" holds a payload marker and cannot be packed." + kNotCompiled);
    };
    try {
        setup.emplace(result.setup, std::move(names), checksumField);
        setup->write(head);
        for (std::size_t n = 0; n < checked.size(); ++n) {
            const CheckedFile& file = checked[n];
            setup->writeBlock(2 * n, fs::path(file.listed).filename().string());
            if (request.beforePacking) request.beforePacking(n, false);
            const int in = openChecked(file);
            struct Closer {
                int fd;
                ~Closer() { ::close(fd); }
            } closer{in};
            if (request.beforePacking) request.beforePacking(n, true);
            setup->writeFileBlock(2 * n + 1, in, static_cast<std::uint64_t>(file.seen.st_size), file.listed);
            struct stat after {};
            if (::fstat(in, &after) != 0 || !sameFile(file.seen, after))
                throw SourceError(errno, file.listed, true);
        }
        if (const auto bad = setup->firstMisreadBlock()) return misread(*bad);
    } catch (const SourceError& e) {
        return finish(
            std::move(result), CompileStatus::FileError,
            e.changed() ? changedMessage(e.file()) : cannotOpenMessage(e.file(), e.code().message()));
    } catch (const std::exception&) {
        return finish(std::move(result), CompileStatus::ExeNotWritten, kExeErrorMessage);
    }

    // 4. The script, written whole beside the old one, and its copy.
    project.size = request.decimalSeparator.empty()
                       ? FormatByteSize(result.totalSize)
                       : FormatByteSize(result.totalSize, request.decimalSeparator);
    const std::string text = writeProjectScript(project);
    for (const fs::path& target : {script, log}) {
        try {
            if (readOnlyFile(target))
                throw std::system_error(EACCES, std::generic_category(), target.string());
            ReplaceFile(target, text, false);
        } catch (const std::system_error& e) {
            return finish(std::move(result), CompileStatus::FileError, fileErrorMessage(e, target));
        }
    }

    // 5. The script's blocks, and the setup renamed into place when whole.
    try {
        setup->writeBlock(fileBlocks, project.project + ".txt");
        setup->writeBlock(fileBlocks + 1, text);
        if (const auto bad = setup->firstMisreadBlock()) return misread(*bad);
        if (readOnlyFile(result.setup))
            return finish(std::move(result), CompileStatus::ExeNotWritten,
                          readOnlySetupMessage(result.setup));
        setup->commit(0777);
    } catch (const std::exception&) {
        return finish(std::move(result), CompileStatus::ExeNotWritten, kExeErrorMessage);
    }
    return iconChanged ? finish(std::move(result), CompileStatus::Compiled, kCompiledMessage)
                       : finish(std::move(result), CompileStatus::IconNotChanged, kIconErrorMessage);
}

}  // namespace fardel
