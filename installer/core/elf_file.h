// Just enough of 64-bit little-endian ELF to find a non-loaded section and to
// replace its contents, moving everything behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fardel {

struct ElfSection {
    std::size_t index = 0;     // in the section header table
    std::uint64_t offset = 0;  // file offset of the contents
    std::uint64_t size = 0;
};

// True when the bytes start like a 64-bit little-endian ELF file.
bool isElf64(std::string_view file);

// The named section with contents in the file (not SHT_NOBITS) and not loaded
// (no SHF_ALLOC); nothing when the file is no well-formed ELF64 LE image or has
// no such section.
std::optional<ElfSection> findUnloadedSection(std::string_view file, std::string_view name);

// Replaces the contents of `section` (found by findUnloadedSection on `file`)
// with `contents`.  Every byte behind the old contents, appended bytes
// included, moves by the size difference; the section table, the header's
// table offset and the section's size are fixed.  Returns false and leaves the
// file untouched when a segment or a header lies behind the section (the
// program would break), or when the difference is not a multiple of 16 (the
// later sections would lose their alignment).
bool replaceSectionContents(std::string& file, const ElfSection& section, std::string_view contents);
// The same change made on a new string; nothing (where replaceSectionContents
// returns false) leaves `file` as it is.
std::optional<std::string> withSectionContents(std::string_view file, const ElfSection& section,
                                               std::string_view contents);

}  // namespace fardel
