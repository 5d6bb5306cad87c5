#include "setup_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "exe_mod.h"
#include "marker_scan.h"
#include "payload.h"
#include "word_sum.h"

namespace fardel {
namespace {

bool isTag(std::string_view bytes, std::size_t q)
{
    return (bytes[q] == 'S' || bytes[q] == 'E') && bytes.compare(q + 1, 3, "O!#") == 0;
}

[[noreturn]] void throwErrno(int error, const std::filesystem::path& file)
{
    throw std::system_error(error, std::generic_category(), file.string());
}

}  // namespace

// The first end marker of its name ends the data: one before the data
// leaves the block empty, which only a block with data notices.
bool SetupStream::Block::misread() const
{
    if (startBefore) return true;
    if (endBeforeData) return endAt != dataBegin;
    return endInData;
}

SetupStream::SetupStream(const std::filesystem::path& target, std::vector<std::string> blocks,
                         std::optional<std::size_t> checksumField, std::size_t bufferBytes)
    : target_(target), checksumField_(checksumField), bufferBytes_(std::max<std::size_t>(bufferBytes, 1))
{
    std::size_t longest = 0;
    blocks_.reserve(blocks.size());
    for (std::string& name : blocks) {
        Block block;
        block.upperName = upperAscii(name);
        // note: a second block of one name always reads back as the first.
        block.startBefore = !byName_.emplace(block.upperName, blocks_.size()).second;
        if (std::find(nameLengths_.begin(), nameLengths_.end(), block.upperName.size()) == nameLengths_.end())
            nameLengths_.push_back(block.upperName.size());
        longest = std::max(longest, block.upperName.size());
        blocks_.push_back(std::move(block));
    }
    markerSpan_ = 4 + longest + 1;  // "SO!#", the name, 0xB6
    buffer_ = std::make_unique_for_overwrite<char[]>(bufferBytes_);

    // note: made with every bit, so the umask leaves the bits any file made
    // here may have; commit() keeps those of them it is given.
    fd_ = CreateBeside(target, 0777, temp_);
    struct stat made {};
    if (::fstat(fd_, &made) != 0) {
        const int error = errno;
        ::close(fd_);
        ::unlink(temp_.c_str());
        throwErrno(error, target);
    }
    allowedBits_ = made.st_mode & 0777;
}

SetupStream::~SetupStream()
{
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void SetupStream::write(std::string_view bytes)
{
    put(bytes);
}

void SetupStream::writeBlock(std::size_t index, std::string_view data)
{
    Block& block = blocks_[index];
    block.begin = size();
    put(startMarker(block.upperName));
    block.dataBegin = size();
    put(data);
    block.endAt = size();
    put(endMarker(block.upperName));
}

void SetupStream::writeFileBlock(std::size_t index, int in, std::uint64_t bytes,
                                 const std::filesystem::path& file)
{
    Block& block = blocks_[index];
    block.begin = size();
    put(startMarker(block.upperName));
    block.dataBegin = size();
    // Straight into the buffer, never more than was checked: a file that
    // grows meanwhile (or a device that never ends) adds nothing.
    std::uint64_t left = bytes;
    while (left > 0) {
        if (fill_ == bufferBytes_) flush();
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(bufferBytes_ - fill_, left));
        const ssize_t n = ::read(in, buffer_.get() + fill_, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw SourceError(errno, file);
        }
        if (n == 0) throw SourceError(ENODATA, file, true);  // shorter than checked
        fill_ += static_cast<std::size_t>(n);
        left -= static_cast<std::uint64_t>(n);
    }
    for (;;) {
        char more;
        const ssize_t n = ::read(in, &more, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SourceError(errno, file);
        if (n > 0) throw SourceError(EFBIG, file, true);  // longer than checked
        break;
    }
    block.endAt = size();
    put(endMarker(block.upperName));
}

std::optional<std::size_t> SetupStream::firstMisreadBlock()
{
    flush();
    // A marker at the end is decided by the bytes it has so far.
    for (const Pending& p : pending_) examine(p.at, p.bytes);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i].endAt && blocks_[i].misread()) return i;
    }
    return std::nullopt;
}

void SetupStream::commit(mode_t mode)
{
    flush();
    if (checksumField_) {
        std::uint64_t sum = sum_;
        while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
        const auto checksum = static_cast<std::uint32_t>(sum + flushed_);
        const unsigned char field[4] = {
            static_cast<unsigned char>(checksum), static_cast<unsigned char>(checksum >> 8),
            static_cast<unsigned char>(checksum >> 16), static_cast<unsigned char>(checksum >> 24)};
        if (*checksumField_ + 4 > flushed_) throwErrno(EINVAL, target_);
        if (::pwrite(fd_, field, 4, static_cast<off_t>(*checksumField_)) != 4)
            throwErrno(errno ? errno : EIO, target_);
    }
    if (::fchmod(fd_, mode & allowedBits_) != 0) throwErrno(errno, target_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throwErrno(errno, target_);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throwErrno(errno, target_);
    committed_ = true;
}

void SetupStream::put(std::string_view bytes)
{
    if (bytes.size() <= bufferBytes_ - fill_) {
        std::memcpy(buffer_.get() + fill_, bytes.data(), bytes.size());
        fill_ += bytes.size();
        return;
    }
    flush();
    if (bytes.size() >= bufferBytes_ / 2) {
        process(bytes);  // large pieces go out from where they are
        return;
    }
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    fill_ = bytes.size();
}

void SetupStream::flush()
{
    if (fill_ == 0) return;
    const std::size_t n = fill_;
    fill_ = 0;
    process({buffer_.get(), n});
}

// Checks the markers in `region` (the next bytes of the file), sums it and writes it out.
void SetupStream::process(std::string_view region)
{
    if (region.empty()) return;
    const std::uint64_t at = flushed_;
    auto decide = [&](std::uint64_t position, std::string_view bytes) {
        if (bytes.size() >= markerSpan_) {
            examine(position, bytes.substr(0, markerSpan_));
        } else {
            pending_.push_back({position, std::string(bytes)});
        }
    };
    // Markers begun in earlier bytes take their deciding bytes from here.
    for (auto p = pending_.begin(); p != pending_.end();) {
        p->bytes.append(region.substr(0, markerSpan_ - p->bytes.size()));
        if (p->bytes.size() < markerSpan_) {
            ++p;
            continue;
        }
        examine(p->at, p->bytes);
        p = pending_.erase(p);
    }
    // Markers that begin in the last bytes before this region and end in it.
    if (!last3_.empty()) {
        const std::string seam = last3_ + std::string(region.substr(0, 3));
        for (std::size_t q = 0; q < last3_.size() && q + 4 <= seam.size(); ++q) {
            if (!isTag(seam, q)) continue;
            const std::size_t before = last3_.size() - q;
            decide(at - before, last3_.substr(q) + std::string(region.substr(0, markerSpan_ - before)));
        }
    }
    // Markers wholly inside it.
    std::vector<std::uint64_t> starts, ends;
    scanMarkers(region, 0, region.size(), starts, ends, SIZE_MAX);
    for (const auto* positions : {&starts, &ends}) {
        for (const std::uint64_t q : *positions) decide(at + q, region.substr(q));
    }
    last3_ = (last3_ + std::string(region.substr(region.size() - std::min<std::size_t>(region.size(), 3))));
    last3_.erase(0, last3_.size() - std::min<std::size_t>(last3_.size(), 3));

    if (checksumField_) {
        const auto* d = reinterpret_cast<const unsigned char*>(region.data());
        std::size_t n = region.size();
        if (oddByte_) {  // the high byte of the word the last region began
            sum_ += static_cast<std::uint64_t>(d[0]) << 8;
            ++d;
            --n;
            oddByte_ = false;
        }
        sum_ += sumWordsLe(d, n / 2);
        if (n % 2 != 0) {  // a low byte; its high byte comes with the next region
            sum_ += d[n - 1];
            oddByte_ = true;
        }
    }
    writeOut(region);
    flushed_ += region.size();
}

// A marker at `position` whose bytes (up to markerSpan_) are `bytes`: a marker
// of a block that lies before that block's own is one the block would be
// found at instead.
void SetupStream::examine(std::uint64_t position, std::string_view bytes)
{
    if (bytes[0] == 'S') {
        const std::size_t stop = bytes.find('\xB6', 4);
        if (stop == std::string_view::npos) return;
        const auto found = byName_.find(std::string(bytes.substr(4, stop - 4)));
        if (found == byName_.end()) return;
        Block& block = blocks_[found->second];
        if (!block.begin || position < *block.begin) block.startBefore = true;
        return;
    }
    for (const std::size_t length : nameLengths_) {
        if (bytes.size() < 4 + length) continue;
        const auto found = byName_.find(std::string(bytes.substr(4, length)));
        if (found == byName_.end()) continue;
        Block& block = blocks_[found->second];
        if (!block.dataBegin || position < *block.dataBegin) {
            block.endBeforeData = true;
        } else if (!block.endAt || position < *block.endAt) {
            block.endInData = true;
        }
    }
}

void SetupStream::writeOut(std::string_view region)
{
    while (!region.empty()) {
        const ssize_t n = ::write(fd_, region.data(), region.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwErrno(errno, target_);
        }
        region.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace fardel
