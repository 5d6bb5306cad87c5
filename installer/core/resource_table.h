// The executable's resource table: the contents of its non-loaded ELF section
// ".rsrc".  All numbers little-endian:
//
//   header  (24 bytes)  "FARDRSRC", u32 version 1, u32 entry count,
//                       u32 checksum of the whole file, u32 reserved 0
//   entries (28 bytes each) u32 type, u32 language, u32 name id,
//                       u32 name offset, u32 name length (0: the name is the id),
//                       u32 data offset, u32 data size   (offsets from the table start)
//   names and data bytes, the table padded with zeros to a multiple of 16.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fardel {

inline constexpr std::uint32_t kRtIcon = 3;
inline constexpr std::uint32_t kRtGroupIcon = 14;
inline constexpr std::uint32_t kLanguageNeutral = 0;
inline constexpr std::size_t kResourceHeaderSize = 24;
inline constexpr std::size_t kResourceEntrySize = 28;
inline constexpr std::size_t kResourceChecksumOffset = 16;
inline constexpr const char* kResourceSectionName = ".rsrc";

// A resource name: a number, or a text (kept upper-case, compared without case).
struct ResourceName {
    bool isId = true;
    std::uint32_t id = 0;
    std::string text;

    static ResourceName fromId(std::uint32_t id) { return {true, id, {}}; }
    static ResourceName fromText(std::string_view text);
    bool operator==(const ResourceName& other) const;
};

struct Resource {
    std::uint32_t type = 0;
    ResourceName name;
    std::uint32_t language = 0;
    std::string data;
};

struct ResourceTable {
    std::vector<Resource> entries;
    std::uint32_t checksum = 0;
};

// Reads a table; nothing when the bytes are not a well-formed table (every
// offset and size is checked against the table's length).
std::optional<ResourceTable> parseResourceTable(std::string_view bytes);

// Writes a table in the layout above.
std::string serializeResourceTable(const ResourceTable& table);

}  // namespace fardel
