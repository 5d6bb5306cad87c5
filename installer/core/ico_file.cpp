/*
 * Reads and writes .ico files, and builds or reads the RT_GROUP_ICON directory that lists the same
 * images by resource id. Both formats share a 6-byte header checked by validHeader and an entry
 * whose first 12 bytes appendEntryHead writes. After those bytes, .ico entries carry a 4-byte file
 * offset and group entries a 2-byte id. Image bytes are copied out on parsing and laid after the
 * entry table on building.
 */
#include "ico_file.h"

#include "bytes_le.h"

namespace fardel {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kFileEntrySize = 16;
constexpr std::size_t kGroupEntrySize = 14;

// The 4-byte size written here is data.size(), the same amount buildIco advances its offsets by.
void appendEntryHead(std::string& out, const IconImage& image)
{
    out.push_back(static_cast<char>(image.width));
    out.push_back(static_cast<char>(image.height));
    out.push_back(static_cast<char>(image.colorCount));
    out.push_back(static_cast<char>(image.reserved));
    appendLe(out, image.planes, 2);
    appendLe(out, image.bitCount, 2);
    appendLe(out, image.data.size(), 4);
}

bool validHeader(std::string_view bytes)
{
    return bytes.size() >= kHeaderSize && readU16(bytes, 0) == 0 && readU16(bytes, 2) == 1;
}

}  // namespace

std::optional<std::vector<IconImage>> parseIco(std::string_view bytes)
{
    if (!validHeader(bytes)) return std::nullopt;
    const std::size_t count = readU16(bytes, 4);
    // A file listing no images is rejected here, although groupDirectoryIds accepts a zero count.
    if (count == 0 || !fits(kHeaderSize, count * kFileEntrySize, bytes.size())) return std::nullopt;
    std::vector<IconImage> images(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kFileEntrySize;
        IconImage& image = images[i];
        image.width = static_cast<std::uint8_t>(bytes[at]);
        image.height = static_cast<std::uint8_t>(bytes[at + 1]);
        image.colorCount = static_cast<std::uint8_t>(bytes[at + 2]);
        image.reserved = static_cast<std::uint8_t>(bytes[at + 3]);
        image.planes = readU16(bytes, at + 4);
        image.bitCount = readU16(bytes, at + 6);
        const std::uint32_t size = readU32(bytes, at + 8);
        const std::uint32_t offset = readU32(bytes, at + 12);
        // A zero-size image, or one whose range fails fits, ends parsing with nothing, and images
        // read earlier are discarded.
        if (size == 0 || !fits(offset, size, bytes.size())) return std::nullopt;
        image.data.assign(bytes.substr(offset, size));
    }
    return images;
}

std::string buildIco(const std::vector<IconImage>& images)
{
    std::string out;
    appendLe(out, 0, 2);
    appendLe(out, 1, 2);
    appendLe(out, images.size(), 2);
    // Image data starts after the header and every entry. For images of 100 and 200 bytes the
    // offsets are 6+2*16=38 and 138.
    std::size_t offset = kHeaderSize + images.size() * kFileEntrySize;
    for (const IconImage& image : images) {
        appendEntryHead(out, image);
        appendLe(out, offset, 4);
        offset += image.data.size();
    }
    for (const IconImage& image : images) out += image.data;
    return out;
}

std::string buildGroupDirectory(const std::vector<IconImage>& images, const std::vector<std::uint16_t>& ids)
{
    std::string out;
    appendLe(out, 0, 2);
    appendLe(out, 1, 2);
    appendLe(out, images.size(), 2);
    // ids must hold at least one id per image, and ids[i] names images[i].
    for (std::size_t i = 0; i < images.size(); ++i) {
        appendEntryHead(out, images[i]);
        appendLe(out, ids[i], 2);
    }
    return out;
}

std::optional<std::vector<std::uint16_t>> groupDirectoryIds(std::string_view group)
{
    if (!validHeader(group)) return std::nullopt;
    const std::size_t count = readU16(group, 4);
    if (!fits(kHeaderSize, count * kGroupEntrySize, group.size())) return std::nullopt;
    std::vector<std::uint16_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(readU16(group, kHeaderSize + i * kGroupEntrySize + 12));
    return ids;
}

}  // namespace fardel
