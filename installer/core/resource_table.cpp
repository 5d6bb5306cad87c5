/*
 * Converts between the byte layout of the .rsrc resource table and ResourceTable.
 * parseResourceTable checks the magic and version and checks each entry, name and data range with
 * fits against the byte length before copying, and fails as a whole on the first bad range.
 * serializeResourceTable writes the header, the entry array, then every name, then every data blob
 * on an 8-byte boundary, and pads the end to 16. Text names are stored upper-cased and compared
 * without case.
 */
#include "resource_table.h"

#include "bytes_le.h"

namespace fardel {
namespace {

constexpr std::string_view kMagic = "FARDRSRC";
constexpr std::uint32_t kVersion = 1;

bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a..z fold to upper case (32 apart in ASCII); every other byte must match exactly.
        auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

}  // namespace

ResourceName ResourceName::fromText(std::string_view text)
{
    // Upper-cased on creation, so "icon" and "ICON" are stored alike.
    ResourceName name{false, 0, std::string(text)};
    for (char& c : name.text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return name;
}

bool ResourceName::operator==(const ResourceName& other) const
{
    // An id never equals a text, so id 3 differs from the text "3".
    if (isId != other.isId) return false;
    return isId ? id == other.id : sameTextIgnoringCase(text, other.text);
}

std::optional<ResourceTable> parseResourceTable(std::string_view bytes)
{
    // The whole header must be present before the version at offset 8 and the count at offset 12
    // are read.
    if (bytes.size() < kResourceHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    if (readU32(bytes, 8) != kVersion) return std::nullopt;
    // Widened to 64 bits so that count * 28 cannot wrap; a count of 0xFFFFFFFF asks for about 120
    // GB of entries and is refused by fits.
    const std::uint64_t count = readU32(bytes, 12);
    if (!fits(kResourceHeaderSize, count * kResourceEntrySize, bytes.size())) return std::nullopt;

    ResourceTable table;
    table.checksum = readU32(bytes, kResourceChecksumOffset);
    table.entries.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = kResourceHeaderSize + i * kResourceEntrySize;
        Resource r;
        r.type = readU32(bytes, at);
        r.language = readU32(bytes, at + 4);
        const std::uint32_t nameId = readU32(bytes, at + 8);
        const std::uint32_t nameOffset = readU32(bytes, at + 12);
        const std::uint32_t nameLength = readU32(bytes, at + 16);
        const std::uint32_t dataOffset = readU32(bytes, at + 20);
        const std::uint32_t dataSize = readU32(bytes, at + 24);
        // A zero name length means a numeric name; the name offset is then not read.
        if (nameLength == 0) {
            r.name = ResourceName::fromId(nameId);
        } else {
            if (!fits(nameOffset, nameLength, bytes.size())) return std::nullopt;
            r.name = ResourceName::fromText(bytes.substr(nameOffset, nameLength));
        }
        if (!fits(dataOffset, dataSize, bytes.size())) return std::nullopt;
        // The data is copied into the entry, so the table does not depend on bytes.
        r.data.assign(bytes.substr(dataOffset, dataSize));
        table.entries.push_back(std::move(r));
    }
    return table;
}

std::string serializeResourceTable(const ResourceTable& table)
{
    std::string out;
    out.append(kMagic);
    appendLe(out, kVersion, 4);
    appendLe(out, table.entries.size(), 4);
    appendLe(out, table.checksum, 4);
    // The checksum is written back as held in the table; nothing here computes it.
    appendLe(out, 0, 4);

    // Entries first (offsets filled in below), then every name, then every blob.
    const std::size_t entriesAt = out.size();
    // The entry slots are filled with zero bytes first, so names appended after them get offsets
    // past the array.
    out.resize(entriesAt + table.entries.size() * kResourceEntrySize);
    std::size_t i = 0;
    for (const Resource& r : table.entries) {
        const std::size_t at = entriesAt + i++ * kResourceEntrySize;
        writeLe(out, at, r.type, 4);
        writeLe(out, at + 4, r.language, 4);
        // A text name writes id 0, and an empty text writes no offset or length, so parsing reads
        // it back as id 0.
        writeLe(out, at + 8, r.name.isId ? r.name.id : 0, 4);
        if (!r.name.isId && !r.name.text.empty()) {
            // out begins at the magic, so out.size() is the name's offset from the table start.
            writeLe(out, at + 12, out.size(), 4);
            writeLe(out, at + 16, r.name.text.size(), 4);
            out += r.name.text;
        }
    }
    i = 0;
    for (const Resource& r : table.entries) {
        const std::size_t at = entriesAt + i++ * kResourceEntrySize;
        // Blobs start on 8-byte boundaries (icon images are read in place by viewers).
        out.resize((out.size() + 7) & ~std::size_t{7}, '\0');
        writeLe(out, at + 20, out.size(), 4);
        writeLe(out, at + 24, r.data.size(), 4);
        out += r.data;
    }
    out.resize((out.size() + 15) & ~std::size_t{15}, '\0');
    return out;
}

}  // namespace fardel
