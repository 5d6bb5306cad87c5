#include "exe_mod.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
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

// Gives `temp` the name `file` only when nothing has that name yet.
int renameNoReplace(const std::string& temp, const std::filesystem::path& file)
{
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without that rename: a hard link is just as exclusive.
    if (::link(temp.c_str(), file.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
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

int CreateBeside(const std::filesystem::path& file, unsigned mode, std::string& temp)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[12];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            throwErrno(file.string());
        std::string suffix;
        for (unsigned char r : random) suffix += kDigits[r % 62];
        // note: a long name is shortened so the new one still fits a folder entry.
        temp = (folder / ("." + file.filename().string().substr(0, 200) + "." + suffix)).string();
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode & 07777));
        if (fd >= 0) return fd;
        if (errno != EEXIST && errno != EINTR) throwErrno(file.string());
    }
    throwErrno(file.string());
}

void ReplaceFile(const std::filesystem::path& file, std::string_view data, const ReplaceOptions& options)
{
    // Nothing at the name is ever opened: the data goes into a new file beside
    // it, which then takes the name.  A link is replaced, never written
    // through, and a failed write leaves the old file as it was.
    struct stat old {};
    const bool exists = ::lstat(file.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EEXIST;
        throwErrno(file.string());
    }
    if (options.onlyOwnFile && exists && (!S_ISREG(old.st_mode) || old.st_uid != ::geteuid())) {
        errno = EEXIST;
        throwErrno(file.string());
    }
    // The bits the file ends with: given, kept from the regular file at the
    // name (a link's target lends none), or the usual ones, which creating
    // with 0666 yields.
    std::optional<mode_t> mode;
    if (options.mode) {
        mode = static_cast<mode_t>(*options.mode & 07777);
    } else if (exists && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    }
    std::string temp;
    const int fd = CreateBeside(file, mode ? 0600 : 0666, temp);
    int err = 0;
    try {
        writeWhole(fd, data, file.string());
    } catch (const std::system_error& e) {
        err = e.code().value();
    }
    if (err == 0 && !mode) {
        struct stat made {};
        if (::fstat(fd, &made) == 0) {
            mode = made.st_mode & 07777;
        } else {
            err = errno;
        }
    }
    if (err == 0 && options.executable) *mode |= (*mode & 0444) >> 2;
    if (err == 0 && ::fchmod(fd, *mode) != 0) err = errno;
    if (err == 0 && options.durable && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) {
        if (options.onlyOwnFile && !exists) {
            err = renameNoReplace(temp, file);
        } else if (::rename(temp.c_str(), file.c_str()) != 0) {
            err = errno;
        }
    }
    if (err != 0) {
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), file.string());
    }
}

void ReplaceFile(const std::filesystem::path& file, std::string_view data, bool executable)
{
    ReplaceFile(file, data, ReplaceOptions{.executable = executable});
}

PayloadImage ExeImage;

namespace {

// The running program's file, and whether /proc leads to it.
struct RunningProgram {
    std::filesystem::path file;
    bool throughProc = false;
};

RunningProgram findRunningProgram()
{
    std::error_code ec;
    auto file = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return {file, true};
    // Without /proc (a chroot, a container, a sandbox): the name the program
    // was started by, relative to the folder it was started in.  ReadExeImage
    // checks that the file found there holds the running program.
    const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (name != nullptr && *name != '\0') {
        file = std::filesystem::canonical(name, ec);
        if (!ec) return {file, false};
    }
    throw std::runtime_error(
        "This program cannot find its own file: /proc is not mounted, and the name it was started by (" +
        std::string(name != nullptr ? name : "") + ") does not lead to it.");
}

const RunningProgram& runningProgram()
{
    static const RunningProgram program = findRunningProgram();
    return program;
}

// The main program as it lies in memory.
using SegmentHeader = ElfW(Phdr);
struct LoadedProgram {
    ElfW(Addr) base = 0;
    const SegmentHeader* headers = nullptr;
    ElfW(Half) count = 0;
};

int takeFirstObject(dl_phdr_info* info, std::size_t, void* out)
{
    auto* loaded = static_cast<LoadedProgram*>(out);
    *loaded = {info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum};
    return 1;  // the first object is the program itself
}

// True when `image` holds the running program: every read-only segment it
// loaded (headers, code, constants; the RunMode byte among them) is byte for
// byte where the image's own headers put it.
bool holdsRunningProgram(std::string_view image)
{
    LoadedProgram loaded;
    ::dl_iterate_phdr(takeFirstObject, &loaded);
    int compared = 0;
    for (ElfW(Half) i = 0; i < loaded.count; ++i) {
        const SegmentHeader& segment = loaded.headers[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_R) == 0 || (segment.p_flags & PF_W) != 0)
            continue;
        if (segment.p_offset > image.size() || segment.p_filesz > image.size() - segment.p_offset)
            return false;
        const auto* memory = reinterpret_cast<const char*>(loaded.base + segment.p_vaddr);
        if (std::memcmp(memory, image.data() + segment.p_offset, segment.p_filesz) != 0) return false;
        ++compared;
    }
    return compared > 0;
}

}  // namespace

std::filesystem::path ExecutablePath()
{
    if (gExecutablePath.empty()) gExecutablePath = runningProgram().file;
    return gExecutablePath;
}

void SetExecutablePath(const std::filesystem::path& path)
{
    gExecutablePath = path;
}

void ReadExeImage()
{
    const auto path = ExecutablePath();
    const RunningProgram* self = nullptr;
    try {
        self = &runningProgram();
    } catch (const std::runtime_error&) {
        // Not the running program, then: the path was set.
    }
    if (self == nullptr || path != self->file) {
        ExeImage.loadFile(path);
        return;
    }
    // The running program is read through /proc, which still reaches its file
    // after the name was deleted or replaced (a "temp0a0.exe" copy is deleted
    // by the program it restarted while it may still be running).
    if (self->throughProc) {
        ExeImage.loadFile("/proc/self/exe");
        return;
    }
    // By name, the file may since have been replaced by another.
    ExeImage.loadFile(path);
    if (!holdsRunningProgram(ExeImage.view())) {
        ExeImage.assign({});
        throw std::runtime_error("This program cannot read its own file: " + path.string() +
                                 " no longer holds the running program, and /proc is not mounted.");
    }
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
