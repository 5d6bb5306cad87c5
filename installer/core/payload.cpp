/*
 * Builds and searches the marker-delimited blocks of a payload image: an upper-cased start marker
 * closed by a name-end byte, the data, then an upper-cased end marker, each found as its first
 * occurrence in the image. The free functions work on plain strings. PayloadImage keeps its bytes
 * in a ByteBuffer with a lazily built, sorted index of every "SO!#" and "EO!#" position, and
 * findBlock checks only those positions. Mutations either patch the index over the bytes they
 * touched (append, appendFile, erase, setByte) or drop it (assign, release, eraseRanges,
 * loadFile). An index that would exceed kIndexLimit positions is abandoned for plain memmem
 * searches.
 */
#include "payload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "marker_scan.h"

namespace fardel {
namespace {

// Marker texts as the program keeps them; upper-cased whenever a marker is built.
constexpr std::string_view kStartTag = "so!#";
constexpr std::string_view kEndTag = "eo!#";
// upperAscii leaves this byte alone, because it lies outside 'a'..'z'.
constexpr char kNameEnd = static_cast<char>(0xB6);

// An index above this many marker positions costs more memory than it saves
// time; such images are searched plainly.
constexpr std::size_t kIndexLimit = std::size_t{1} << 22;

std::optional<std::size_t> findFirst(std::string_view haystack, std::string_view needle)
{
    // memmem is the GNU/BSD byte search; a needle longer than the haystack cannot match.
    if (needle.size() > haystack.size()) return std::nullopt;
    const void* hit = memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
    if (hit == nullptr) return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
}

BlockSpan makeSpan(std::size_t p, std::size_t startLength, std::optional<std::size_t> q,
                   std::size_t endLength)
{
    BlockSpan span;
    span.blockBegin = p;
    span.dataBegin = p + startLength;
    // note: an end marker before the data's first byte (or none) gives empty data.
    span.dataEnd = (q && *q >= span.dataBegin) ? *q : span.dataBegin;
    // endMarkerAt is kept even when it lies before the data, so wholeBlock and deletionRange can
    // still tell where it is.
    span.endMarkerAt = q;
    span.endMarkerLength = endLength;
    return span;
}

// The range DeleteBlock removes, when there is one.
std::optional<std::pair<std::size_t, std::size_t>> deletionRange(const std::optional<BlockSpan>& span)
{
    // A block without an end marker is never deleted.
    if (!span || !span->endMarkerAt) return std::nullopt;
    const std::size_t stop = *span->endMarkerAt + span->endMarkerLength;
    // An end marker lying wholly before the start marker gives nothing, e.g. a start at 100 and a
    // 13-byte end marker at 20 give stop 33.
    if (stop <= span->blockBegin) return std::nullopt;
    return std::pair{span->blockBegin, stop - span->blockBegin};
}

}  // namespace

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string startMarker(std::string_view name)
{
    std::string marker(kStartTag);
    marker.append(name);
    marker.push_back(kNameEnd);
    return upperAscii(marker);
}

std::string endMarker(std::string_view name)
{
    std::string marker(kEndTag);
    marker.append(name);
    return upperAscii(marker);
}

std::optional<BlockSpan> findBlockIn(std::string_view image, std::string_view name)
{
    const std::string start = startMarker(name);
    const auto p = findFirst(image, start);
    if (!p) return std::nullopt;
    const std::string end = endMarker(name);
    // The end marker is searched from the image's start, not from behind the start marker.
    return makeSpan(*p, start.size(), findFirst(image, end), end.size());
}

std::optional<std::string_view> blockDataIn(std::string_view image, std::string_view name)
{
    const auto span = findBlockIn(image, name);
    if (!span) return std::nullopt;
    return image.substr(span->dataBegin, span->dataEnd - span->dataBegin);
}

void AppendBlock(std::string_view name, std::string_view data, std::string& image)
{
    // An empty name appends nothing, and neither overload writes a block without one.
    if (name.empty()) return;
    image += startMarker(name);
    image += data;
    image += endMarker(name);
}

void DeleteBlock(std::string_view name, std::string& image)
{
    if (const auto range = deletionRange(findBlockIn(image, name))) image.erase(range->first, range->second);
}

void AppendBlock(std::string_view name, std::string_view data, PayloadImage& image)
{
    if (name.empty()) return;
    image.append(startMarker(name));
    image.append(data);
    image.append(endMarker(name));
}

void DeleteBlock(std::string_view name, PayloadImage& image)
{
    if (const auto range = deletionRange(image.findBlock(name))) image.erase(range->first, range->second);
}

void AppendFileBlockTo(std::string_view name, const std::filesystem::path& file, PayloadImage& image)
{
    if (name.empty()) return;
    const std::size_t old = image.size();
    image.append(startMarker(name));
    try {
        image.appendFile(file);
    } catch (...) {
        // appendFile has already dropped its own partial bytes, so this removes the start marker
        // and leaves the image as before.
        image.erase(old, image.size() - old);
        throw;
    }
    image.append(endMarker(name));
}

// ---------------------------------------------------------------------------
// PayloadImage

void PayloadImage::assign(std::string_view bytes)
{
    bytes_.clear();
    bytes_.append(bytes);
    // The old index no longer fits these bytes; findBlock rebuilds it on first use.
    dropIndex();
}

std::string PayloadImage::release()
{
    std::string out(bytes_.view());
    bytes_.clear();
    dropIndex();
    return out;
}

void PayloadImage::dropIndex()
{
    indexed_ = false;
    // Assigning {} rather than clearing also frees the vectors' memory.
    starts_ = {};
    ends_ = {};
}

void PayloadImage::append(std::string_view bytes)
{
    const std::size_t old = bytes_.size();
    bytes_.append(bytes);
    // A marker may straddle the old end: rescan from three bytes before it.
    if (indexed_) reindex(old >= 3 ? old - 3 : 0, bytes_.size());
}

void PayloadImage::appendFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), file.string());
    const std::size_t old = bytes_.size();
    struct stat st {};
    // The first chunk is sized from fstat so a regular file usually arrives in one read; 0 falls
    // back to 64 KiB.
    std::size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    // Read straight into the image; the file may still grow or shrink meanwhile.
    for (;;) {
        const std::size_t chunk = std::max<std::size_t>(expected, std::size_t{1} << 16);
        char* at = bytes_.grow(chunk);
        ssize_t n;
        do {
            n = ::read(fd, at, chunk);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            // Drops everything read from this file before rethrowing, so the image is as it was.
            bytes_.truncate(old);
            throw std::system_error(err, std::generic_category(), file.string());
        }
        // Shrinks the grown chunk back to the n bytes actually read; n == 0 marks end of file.
        bytes_.truncate(bytes_.size() - chunk + static_cast<std::size_t>(n));
        if (n == 0) break;
        // After the first read, chunks are 64 KiB until a read returns 0.
        expected = 0;
    }
    ::close(fd);
    if (indexed_) reindex(old >= 3 ? old - 3 : 0, bytes_.size());
}

void PayloadImage::loadFile(const std::filesystem::path& file)
{
    ByteBuffer previous = std::move(bytes_);
    // On success or failure the index stays dropped and is rebuilt lazily.
    dropIndex();
    try {
        appendFile(file);
    } catch (...) {
        bytes_ = std::move(previous);
        throw;
    }
}

void PayloadImage::erase(std::size_t pos, std::size_t count)
{
    assert(pos <= bytes_.size() && count <= bytes_.size() - pos);
    bytes_.erase(pos, count);
    if (!indexed_) return;
    // Forget markers that touched the removed bytes, move the later ones down,
    // then look for markers that now straddle the cut.
    const std::size_t lo = pos >= 3 ? pos - 3 : 0;
    for (auto* positions : {&starts_, &ends_}) {
        auto first = std::lower_bound(positions->begin(), positions->end(), lo);
        auto last = std::lower_bound(first, positions->end(), pos + count);
        auto rest = positions->erase(first, last);
        for (; rest != positions->end(); ++rest) *rest -= count;
    }
    reindex(lo, pos);
}

void PayloadImage::eraseRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges)
{
    // Slide each kept stretch down over the removed bytes before it.
    char* bytes = bytes_.data();
    // The ranges must be sorted and apart. For example, size 100 with (10,5),(40,10) keeps 0..10,
    // moves 15..40 to 10 and 50..100 to 35, and ends at 85 bytes.
    std::size_t to = ranges.empty() ? bytes_.size() : ranges.front().first;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::size_t from = ranges[i].first + ranges[i].second;
        const std::size_t stop = i + 1 < ranges.size() ? ranges[i + 1].first : bytes_.size();
        assert(from <= stop);
        std::memmove(bytes + to, bytes + from, stop - from);
        to += stop - from;
    }
    bytes_.truncate(to);
    // Every later position moved by a different amount, so the index is dropped rather than
    // patched.
    dropIndex();
}

void PayloadImage::setByte(std::size_t pos, char value)
{
    assert(pos < bytes_.size());
    bytes_.data()[pos] = value;
    // The byte at pos can belong to markers starting at pos-3 through pos.
    if (indexed_) reindex(pos >= 3 ? pos - 3 : 0, pos + 1);
}

void PayloadImage::ensureIndex() const
{
    if (indexed_) return;
    starts_.clear();
    ends_.clear();
    // A failed build leaves indexed_ false, so the next lookup scans again.
    indexed_ = scanMarkers(bytes_.view(), 0, bytes_.size(), starts_, ends_, kIndexLimit);
    if (!indexed_) {
        starts_ = {};
        ends_ = {};
    }
}

void PayloadImage::reindex(std::size_t from, std::size_t to) const
{
    std::vector<std::uint64_t> newStarts, newEnds;
    if (!scanMarkers(bytes_.view(), from, to, newStarts, newEnds, kIndexLimit) ||
        starts_.size() + ends_.size() + newStarts.size() + newEnds.size() > kIndexLimit) {
        indexed_ = false;
        starts_ = {};
        ends_ = {};
        return;
    }
    // The positions in [from, to) are replaced by the ones just found; scanMarkers yields them
    // ascending, so the vector stays sorted.
    auto merge = [&](std::vector<std::uint64_t>& positions, const std::vector<std::uint64_t>& found) {
        auto first = std::lower_bound(positions.begin(), positions.end(), from);
        auto last = std::lower_bound(first, positions.end(), to);
        first = positions.erase(first, last);
        positions.insert(first, found.begin(), found.end());
    };
    merge(starts_, newStarts);
    merge(ends_, newEnds);
}

std::optional<std::size_t> PayloadImage::firstMarker(const std::vector<std::uint64_t>& positions,
                                                     std::string_view marker) const
{
    for (const std::uint64_t pos : positions) {
        // An indexed position only shares the four marker bytes, so the full marker (name
        // included) is compared. Taking the lowest match gives memmem's first occurrence.
        if (pos + marker.size() <= bytes_.size() &&
            std::memcmp(bytes_.data() + pos, marker.data(), marker.size()) == 0) {
            return static_cast<std::size_t>(pos);
        }
    }
    return std::nullopt;
}

std::optional<BlockSpan> PayloadImage::findBlock(std::string_view name) const
{
    ensureIndex();
    // Without an index the same spans come from the plain string search.
    if (!indexed_) return findBlockIn(bytes_.view(), name);
    const std::string start = startMarker(name);
    const auto p = firstMarker(starts_, start);
    if (!p) return std::nullopt;
    const std::string end = endMarker(name);
    return makeSpan(*p, start.size(), firstMarker(ends_, end), end.size());
}

}  // namespace fardel
