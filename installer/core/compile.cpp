#include "compile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

namespace fardel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotCompiled = "\r\nApplication not compiled.";

// Restores the image's size when it goes out of scope: every block the
// compile appended lies behind `size`.
class AppendedBlocks {
public:
    explicit AppendedBlocks(PayloadImage& image) : image_(image), size_(image.size()) {}
    ~AppendedBlocks() { image_.erase(size_, image_.size() - size_); }
    AppendedBlocks(const AppendedBlocks&) = delete;
    AppendedBlocks& operator=(const AppendedBlocks&) = delete;
    std::size_t size() const { return size_; }

private:
    PayloadImage& image_;
    std::size_t size_;
};

// Where an appended block's data lies, to check it reads back from there.
struct Packed {
    std::string name;
    std::size_t dataBegin, dataEnd;
    std::string source;  // the file (or text) it came from, for the message
};

void appendText(PayloadImage& image, std::string_view name, std::string_view text, std::string source,
                std::vector<Packed>& packed)
{
    const std::size_t begin = image.size() + startMarker(name).size();
    AppendBlock(name, text, image);
    packed.push_back({std::string(name), begin, begin + text.size(), std::move(source)});
}

void appendFile(PayloadImage& image, std::string_view name, const fs::path& file, std::vector<Packed>& packed)
{
    const std::size_t begin = image.size() + startMarker(name).size();
    AppendFileBlockTo(name, file, image);
    packed.push_back({std::string(name), begin, image.size() - endMarker(name).size(), file.string()});
}

// The first packed block that does not read back from where it was put (a
// marker inside earlier bytes would cut it short or hide it).
const Packed* misreadBlock(const PayloadImage& image, const std::vector<Packed>& packed)
{
    for (const Packed& p : packed) {
        const auto span = image.findBlock(p.name);
        if (!span || span->dataBegin != p.dataBegin || span->dataEnd != p.dataEnd) return &p;
    }
    return nullptr;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Writes the pieces to a new file beside `target` and renames it over
// `target` when every byte is written; a failure leaves `target` as it was
// and removes the new file.  Throws std::system_error.
void writeBeside(const fs::path& target, std::initializer_list<std::string_view> pieces, mode_t mode)
{
    std::string temp = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), target.string());
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), target.string());
    };
    std::vector<iovec> rest;
    for (std::string_view piece : pieces) {
        if (!piece.empty()) rest.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    std::size_t first = 0;
    while (first < rest.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(rest.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd, rest.data() + first, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        // Skip what was written, which may end inside a piece.
        auto left = static_cast<std::size_t>(n);
        while (first < rest.size() && left >= rest[first].iov_len) left -= rest[first++].iov_len;
        if (left > 0) {
            rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + left;
            rest[first].iov_len -= left;
        }
    }
    if (::fchmod(fd, mode & ~currentUmask()) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), target.string());
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), target.string());
    }
}

// The 16-bit one's-complement word sum of the executable checksum, taken
// over pieces that follow one another in the file.
class WordSum {
public:
    void add(std::string_view bytes)
    {
        const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t n = bytes.size();
        if (n == 0) return;
        length_ += n;
        if (odd_) {  // the high byte of the word the last piece began
            sum_ += static_cast<std::uint64_t>(d[0]) << 8;
            ++d;
            --n;
            odd_ = false;
        }
        const std::size_t words = n / 2;
        sum_ += sumWords(d, words);
        if (n % 2 != 0) {  // a low byte; its high byte (if any) comes with the next piece
            sum_ += d[n - 1];
            odd_ = true;
        }
    }
    std::uint32_t checksum() const
    {
        std::uint64_t sum = sum_;
        while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
        return static_cast<std::uint32_t>(sum + length_);
    }

private:
    static std::uint64_t sumWords(const unsigned char* d, std::size_t words)
    {
        constexpr std::uint64_t kLanes = 0x0000FFFF0000FFFFull;
        std::uint64_t total = 0;
        std::size_t i = 0;
        // Four words per step in two 32-bit lanes; the lanes are emptied
        // before they can carry into each other.
        while (words - i >= 4) {
            std::uint64_t lanes = 0;
            const std::size_t stop = i + std::min<std::size_t>((words - i) & ~std::size_t{3}, 4 * 16384);
            for (; i < stop; i += 4) {
                std::uint64_t x;
                std::memcpy(&x, d + 2 * i, 8);
                lanes += (x & kLanes) + ((x >> 16) & kLanes);
            }
            total += (lanes & 0xFFFFFFFF) + (lanes >> 32);
        }
        for (; i < words; ++i) total += d[2 * i] | (d[2 * i + 1] << 8);
        return total;
    }

    std::uint64_t sum_ = 0;
    std::uint64_t length_ = 0;
    bool odd_ = false;
};

// Stores the checksum of [program][tail] in the program's resource table.
void storeChecksum(std::string& program, std::string_view tail)
{
    const auto section = findUnloadedSection(program, kResourceSectionName);
    if (!section || !fits(section->offset + kResourceChecksumOffset, 4, program.size())) return;
    const std::size_t field = section->offset + kResourceChecksumOffset;
    writeLe(program, field, 0, 4);
    WordSum sum;
    sum.add(program);
    sum.add(tail);
    writeLe(program, field, sum.checksum(), 4);
}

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

// Sizes of the listed files; the first that is not a readable regular file
// gives its message instead.
std::optional<std::string> sumSizes(const std::vector<std::string>& files, std::int64_t& total)
{
    total = 0;
    for (const std::string& file : files) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return cannotOpenMessage(file, std::strerror(errno));
        // note: a device or a pipe could be read forever.
        if (!S_ISREG(st.st_mode)) return cannotOpenMessage(file, "It is not a regular file.");
        total += st.st_size;
    }
    return std::nullopt;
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

    // 1. Refusals before anything is packed or written.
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
    if (auto message = sumSizes(project.files, result.totalSize))
        return finish(std::move(result), CompileStatus::FileError, std::move(*message));
    if (result.totalSize > kMaxPayloadBytes)
        return finish(std::move(result), CompileStatus::TooLarge,
                      "The project's files add up to " + FormatByteSize(result.totalSize) + " (" +
                          std::to_string(result.totalSize) + " bytes); a setup can carry less than " +
                          FormatByteSize(kMaxPayloadBytes + 1) + "." + kNotCompiled);
    // The image grows by the files, their markers and the script; the setup's
    // copy of the program with its new icon comes on top.
    const std::uint64_t growth = static_cast<std::uint64_t>(result.totalSize) +
                                 96 * (project.files.size() + 2) + 4096 * (project.files.size() + 16) +
                                 2 * image.size();
    const auto available = request.memoryAvailable ? request.memoryAvailable : memoryAvailable();
    if (available && growth > *available)
        return finish(std::move(result), CompileStatus::TooLarge,
                      "Compiling needs " + FormatByteSize(static_cast<std::int64_t>(growth)) +
                          " of memory; only " + FormatByteSize(static_cast<std::int64_t>(*available)) +
                          " are available." + kNotCompiled);

    // 2. The files.  Every block appended from here is removed on return.
    AppendedBlocks appended(image);
    image.reserve(image.size() + growth);
    std::vector<Packed> packed;
    packed.reserve(2 * project.files.size() + 2);
    for (std::size_t n = 0; n < project.files.size(); ++n) {
        const fs::path file = project.files[n];
        const std::string index = std::to_string(n);
        appendText(image, "YourFileName" + index, file.filename().string(), file.string(), packed);
        try {
            appendFile(image, "YourFile" + index, file, packed);
        } catch (const std::system_error& e) {
            return finish(std::move(result), CompileStatus::FileError, fileErrorMessage(e, file));
        }
    }
    if (const Packed* bad = misreadBlock(image, packed))
        return finish(std::move(result), CompileStatus::MarkerInFile,
                      "\"" + bad->source +
                          "\" cannot be packed: it, or a picture or licence packed before it, holds a "
                          "payload marker that would cut the setup's copy short (is it a setup itself?)." +
                          kNotCompiled);

    // 3. The script, written whole beside the old one, and its copy.
    project.size = FormatByteSize(result.totalSize);
    const std::string text = writeProjectScript(project);
    for (const fs::path& target : {script, log}) {
        try {
            writeBeside(target, {text}, 0666);
        } catch (const std::system_error& e) {
            return finish(std::move(result), CompileStatus::FileError, fileErrorMessage(e, target));
        }
    }

    // 4. The script's blocks.
    const std::size_t scriptBlocks = packed.size();
    appendText(image, "ScriptFileName0", project.project + ".txt", script.string(), packed);
    appendText(image, "scriptFile0", text, script.string(), packed);
    if (const Packed* bad = misreadBlock(image, {packed.begin() + scriptBlocks, packed.end()}))
        return finish(std::move(result), CompileStatus::MarkerInFile,
                      "\"" + bad->source + "\" holds a payload marker and cannot be packed." + kNotCompiled);

    // 5. RunMode 'A' (kept by the image), the icon on the setup's copy of the
    // program, and the setup written whole.
    if (image.size() > kRunModeOffset) image.setByte(kRunModeOffset, kModeSetup);
    std::string program(image.view().substr(0, appended.size()));
    const std::string_view tail = image.view().substr(appended.size());
    std::string ico;
    bool iconChanged = false;
    try {
        LoadFileToString(project.icon, ico);
        std::string withIcon = program;
        if (changeIconInImage(withIcon, "MAINICON", ico)) {
            program = std::move(withIcon);
            storeChecksum(program, tail);
            iconChanged = true;
        }
    } catch (const std::exception&) {
        // No usable .ico: the setup keeps the builder's icon.
    }
    try {
        writeBeside(result.setup, {program, tail}, 0777);
    } catch (const std::exception&) {
        return finish(std::move(result), CompileStatus::ExeNotWritten, kExeErrorMessage);
    }
    return iconChanged ? finish(std::move(result), CompileStatus::Compiled, kCompiledMessage)
                       : finish(std::move(result), CompileStatus::IconNotChanged, kIconErrorMessage);
}

}  // namespace fardel
