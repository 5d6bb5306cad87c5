#include "exe_mod.h"

#include <fcntl.h>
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

// Creates or overwrites `path` with exactly `data`; a program gets execute
// bits wherever it has read bits.
void writeFileBytes(const std::string& path, std::string_view data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throwErrno(path);
    try {
        writeWhole(fd, data, path);
        if (looksExecutable(data)) {
            struct stat st {};
            if (::fstat(fd, &st) == 0) ::fchmod(fd, (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throwErrno(path);
}

}  // namespace

PayloadImage ExeImage;

std::filesystem::path ExecutablePath()
{
    if (gExecutablePath.empty()) gExecutablePath = std::filesystem::read_symlink("/proc/self/exe");
    return gExecutablePath;
}

void SetExecutablePath(const std::filesystem::path& path)
{
    gExecutablePath = path;
}

void ReadExeImage()
{
    ExeImage.loadFile(ExecutablePath());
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
    return !fileName.empty() && fileName != "." && fileName != ".." &&
           fileName.find('/') == std::string_view::npos && fileName.find('\0') == std::string_view::npos;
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
