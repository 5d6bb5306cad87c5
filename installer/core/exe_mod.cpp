#include "exe_mod.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <system_error>
#include <thread>

namespace fardel {
namespace {

std::filesystem::path gExecutablePath;
std::function<void()> gMessagePump;

[[noreturn]] void throwErrno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

bool looksExecutable(std::string_view data)
{
    return data.starts_with(
               "\x7f"
               "ELF") ||
           data.starts_with("#!");
}

void writeWhole(int fd, std::string_view data, const std::string& what)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(what);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void loadImageIfEmpty()
{
    if (ExeImage.empty()) ReadExeImage();
}

// The permission bits a new file gets from open(..., 0666).
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes `data` to `path` the way SaveStringToFile and SaveStringToFolderFile
// do, refusing (EACCES) a file that exists without write permission, as
// opening it for writing would.  A program gets execute bits wherever it has
// read bits.
void writeFileBytes(const std::string& path, std::string_view data)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0)
        throwErrno(path);
    ReplaceFile(path, data, looksExecutable(data));
}

}  // namespace

void ReplaceFile(const std::filesystem::path& file, std::string_view data, bool executable)
{
    // Nothing at the name is ever opened: the data goes into a new file beside
    // it (created exclusively, so nothing planted there is followed), which then
    // takes the name.  A link is replaced, never written through, and a failed
    // write leaves the old file as it was.
    struct stat old {};
    const bool exists = ::lstat(file.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EEXIST;
        throwErrno(file.string());
    }
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throwErrno(file.string());
    // An existing file (or a link's file) keeps its permission bits; a new one
    // gets the usual ones.
    struct stat target {};
    const bool hasFile = ::stat(file.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    mode_t mode = hasFile ? (target.st_mode & 0777) : newFileMode();
    if (executable) mode |= (mode & 0444) >> 2;
    int err = 0;
    try {
        writeWhole(fd, data, file.string());
    } catch (const std::system_error& e) {
        err = e.code().value();
    }
    if (err == 0 && ::fchmod(fd, mode) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), file.string());
    }
}

PayloadImage ExeImage;

namespace {

// The running program's file as it was named at start.
const std::filesystem::path& runningProgram()
{
    static const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe");
    return path;
}

}  // namespace

std::filesystem::path ExecutablePath()
{
    if (gExecutablePath.empty()) gExecutablePath = runningProgram();
    return gExecutablePath;
}

void SetExecutablePath(const std::filesystem::path& path)
{
    gExecutablePath = path;
}

void ReadExeImage()
{
    // The running program is read through /proc, which still reaches its file
    // after the name was deleted or replaced (a "temp0a0.exe" copy is deleted
    // by the program it restarted while it may still be running).
    const auto path = ExecutablePath();
    ExeImage.loadFile(path == runningProgram() ? std::filesystem::path("/proc/self/exe") : path);
}

char runModeOf(std::string_view image)
{
    return image.size() > kRunModeOffset ? image[kRunModeOffset] : '\0';
}

char RunMode()
{
    loadImageIfEmpty();
    return runModeOf(ExeImage.view());
}

void SetRunMode(char mode)
{
    loadImageIfEmpty();
    if (ExeImage.size() > kRunModeOffset) ExeImage.setByte(kRunModeOffset, mode);
}

bool ReadBlock(std::string_view name, std::string& data)
{
    loadImageIfEmpty();
    const auto span = ExeImage.findBlock(name);
    if (!span) return false;
    data.assign(ExeImage.view().substr(span->dataBegin, span->dataEnd - span->dataBegin));
    return true;
}

void AppendFileBlock(std::string_view name, const std::filesystem::path& file)
{
    if (name.empty()) return;
    loadImageIfEmpty();
    AppendFileBlockTo(name, file, ExeImage);
}

void AppendStringBlock(std::string_view name, std::string_view text)
{
    if (name.empty()) return;
    loadImageIfEmpty();
    AppendBlock(name, text, ExeImage);
}

bool ExtractBlockToFile(std::string_view name, const std::filesystem::path& file)
{
    loadImageIfEmpty();
    const auto span = ExeImage.findBlock(name);
    if (!span || span->dataEnd == span->dataBegin) return false;
    SaveStringToFile(ExeImage.view().substr(span->dataBegin, span->dataEnd - span->dataBegin), file);
    return true;
}

bool isPlainFileName(std::string_view fileName)
{
    if (fileName.empty() || fileName == "." || fileName == "..") return false;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        const auto c = static_cast<unsigned char>(fileName[i]);
        const bool c1 = c == 0xC2 && i + 1 < fileName.size() &&
                        static_cast<unsigned char>(fileName[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(fileName[i + 1]) <= 0x9F;
        if (c == '/' || c < 0x20 || c == 0x7F || c1) return false;
    }
    return true;
}

bool looksLikeProgram(std::string_view data)
{
    return looksExecutable(data);
}

bool ExtractBlockToFolder(std::string_view name, std::string_view fileName, const std::string& folder)
{
    // note: the file name comes from the payload; a name that could leave the
    // folder is refused, so nothing is ever written outside it.
    if (!isPlainFileName(fileName)) return false;
    loadImageIfEmpty();
    const auto span = ExeImage.findBlock(name);
    if (!span || span->dataEnd == span->dataBegin) return false;
    SaveStringToFolderFile(ExeImage.view().substr(span->dataBegin, span->dataEnd - span->dataBegin), fileName,
                           folder);
    return true;
}

void WriteExeImage(const std::filesystem::path& file)
{
    loadImageIfEmpty();
    SaveStringToFile(ExeImage.view(), file);
}

void SaveStringToFile(std::string_view data, const std::filesystem::path& file)
{
    if (data.empty()) return;
    std::filesystem::current_path(ExecutablePath().parent_path());
    writeFileBytes(file.string(), data);
}

void SaveStringToFolderFile(std::string_view data, std::string_view fileName, const std::string& folder)
{
    if (data.empty()) return;
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    writeFileBytes(folder + std::string(fileName), data);
}

void LoadFileToString(const std::filesystem::path& file, std::string& data)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwErrno(file.string());
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        // Read straight into the string's spare capacity when there is some.
        const std::size_t spare = bytes.capacity() - bytes.size();
        ssize_t n;
        if (spare > 0) {
            const std::size_t old = bytes.size();
            bytes.resize(bytes.capacity());
            n = ::read(fd, bytes.data() + old, spare);
            bytes.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
        } else {
            n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) bytes.append(chunk, static_cast<std::size_t>(n));
        }
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), file.string());
        }
    }
    ::close(fd);
    data = std::move(bytes);
}

void StringToStream(std::string_view data, std::iostream& stream)
{
    stream.clear();
    stream.seekp(0);
    stream.write(data.data(), static_cast<std::streamsize>(data.size()));
    stream.seekp(0);
    stream.seekg(0);
}

void SetMessagePump(std::function<void()> pump)
{
    gMessagePump = std::move(pump);
}

void Delay(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (gMessagePump) gMessagePump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string GetWindowsDrive()
{
    return "/";
}

}  // namespace fardel
