// PayloadBlocks: named byte runs appended behind an executable image.
//
//   "SO!#" NAME 0xB6  data...  "EO!#" NAME
//
// NAME is the block name with the ASCII letters a..z upper-cased (every other
// byte unchanged).  There is no length, checksum or padding.  Both markers are
// searched from the start of the image, so the first occurrence wins; an end
// marker that lies before the data (or no end marker at all) gives empty data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_buffer.h"

namespace fardel {

// The ASCII-only upper-casing of block names (bytes outside a..z unchanged).
std::string upperAscii(std::string_view text);

// The start marker "SO!#" + NAME + 0xB6 and the end marker "EO!#" + NAME.
// note: the program keeps the marker texts in lower case and upper-cases them
// here, so the upper-case markers never occur in the executable's own bytes.
std::string startMarker(std::string_view name);
std::string endMarker(std::string_view name);

// Where a block lies in an image: data spans [dataBegin, dataEnd); the block
// with both markers spans [blockBegin, blockEnd) when `hasEnd` (else only the
// start marker is known).
struct BlockSpan {
    std::size_t blockBegin = 0;
    std::size_t dataBegin = 0;
    std::size_t dataEnd = 0;
    std::optional<std::size_t> endMarkerAt;  // first end marker anywhere in the image
    std::size_t endMarkerLength = 0;
};

// Looks a block up in any image by the first-occurrence rule (plain scan).
// Returns nothing when the start marker is absent.
std::optional<BlockSpan> findBlockIn(std::string_view image, std::string_view name);

// The block's data by the first-occurrence rule; nothing when absent.
std::optional<std::string_view> blockDataIn(std::string_view image, std::string_view name);

// Appends start marker, data and end marker to `image`; an empty name appends nothing.
void AppendBlock(std::string_view name, std::string_view data, std::string& image);

// Removes the first block of that name, both markers included; an absent name
// or a missing end marker leaves the image unchanged.
void DeleteBlock(std::string_view name, std::string& image);

// An executable image with an index of every "SO!#" / "EO!#" position, so a
// lookup compares only candidate positions instead of scanning the whole image
// again.  The index is built by the first lookup and kept up to date by the
// mutators; it gives exactly the results of the plain scan.
class PayloadImage {
public:
    PayloadImage() = default;

    std::string_view bytes() const { return bytes_.view(); }
    std::string_view view() const { return bytes_.view(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.size() == 0; }

    // Replaces the whole image.
    void assign(std::string_view bytes);
    // Makes room for `capacity` bytes without moving them later.
    void reserve(std::size_t capacity) { bytes_.reserve(capacity); }
    // Replaces the whole image with a file's contents.  Throws std::system_error.
    void loadFile(const std::filesystem::path& file);
    // Copies the bytes out and leaves the image empty.
    std::string release();
    // Appends raw bytes.
    void append(std::string_view bytes);
    // Appends a whole file.  Throws std::system_error (the image keeps its old size).
    void appendFile(const std::filesystem::path& file);
    // Removes [pos, pos + count); pos + count must not exceed size().
    void erase(std::size_t pos, std::size_t count);
    // Removes several ranges {pos, count} in one pass; they must be sorted by
    // position, apart from one another and inside the image.
    void eraseRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges);
    // Overwrites one byte; pos < size().
    void setByte(std::size_t pos, char value);
    // Forgets the marker index (it is rebuilt by the next lookup).
    void dropIndex();

    // Looks a block up by the first-occurrence rule.
    std::optional<BlockSpan> findBlock(std::string_view name) const;

private:
    void ensureIndex() const;
    void reindex(std::size_t from, std::size_t to) const;
    std::optional<std::size_t> firstMarker(const std::vector<std::uint64_t>& positions,
                                           std::string_view marker) const;

    ByteBuffer bytes_;
    // Sorted positions of "SO!#" and "EO!#"; valid only when indexed_.
    mutable std::vector<std::uint64_t> starts_;
    mutable std::vector<std::uint64_t> ends_;
    mutable bool indexed_ = false;
};

void AppendBlock(std::string_view name, std::string_view data, PayloadImage& image);
void DeleteBlock(std::string_view name, PayloadImage& image);
// Appends a block whose data is the whole file (read straight into the image).
void AppendFileBlockTo(std::string_view name, const std::filesystem::path& file, PayloadImage& image);

}  // namespace fardel
