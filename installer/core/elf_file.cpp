/*
 * Reads just enough of an ELF64 image to find a named section that has file bytes but is not
 * loaded, and to splice new bytes into it. readLayout checks the header's table offsets and entry
 * sizes against the file length. findUnloadedSection looks up the name through the section-name
 * table. withSectionContents refuses any layout in which loader data or another section lies
 * behind or overlaps the section, then splices and shifts later offsets. replaceSectionContents
 * applies that result in place.
 */
#include "elf_file.h"

#include "bytes_le.h"

namespace fardel {
namespace {

// ELF64 header fields and sizes used here.
constexpr std::size_t kEhdrSize = 64;
// Byte offsets of e_phoff, e_shoff and the table counts and entry sizes within the ELF64 header.
constexpr std::size_t kPhoff = 32, kShoff = 40, kPhentsize = 54, kPhnum = 56, kShentsize = 58, kShnum = 60,
                      kShstrndx = 62;
constexpr std::size_t kShdrSize = 64, kPhdrSize = 56;
constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint64_t kShfAlloc = 2;

struct Layout {
    std::uint64_t phoff, shoff;
    std::size_t phnum, shnum, shstrndx;
};

std::optional<Layout> readLayout(std::string_view f)
{
    if (!isElf64(f) || f.size() < kEhdrSize) return std::nullopt;
    Layout l{readU64(f, kPhoff), readU64(f, kShoff), readU16(f, kPhnum), readU16(f, kShnum),
             readU16(f, kShstrndx)};
    // A program header table is optional (phnum 0 skips its check); a section table is required.
    if (l.phnum > 0 && (readU16(f, kPhentsize) != kPhdrSize || !fits(l.phoff, l.phnum * kPhdrSize, f.size())))
        return std::nullopt;
    // note: extended section numbering (shnum 0 with a table) is not used by our programs.
    if (l.shnum == 0 || readU16(f, kShentsize) != kShdrSize || !fits(l.shoff, l.shnum * kShdrSize, f.size()))
        return std::nullopt;
    // Keeps shdr(shstrndx) inside the section table that was just checked to fit the file.
    if (l.shstrndx >= l.shnum) return std::nullopt;
    return l;
}

std::size_t shdr(const Layout& l, std::size_t i)
{
    return l.shoff + i * kShdrSize;
}

}  // namespace

bool isElf64(std::string_view f)
{
    return f.size() >= 16 &&
           f.substr(0, 4) ==
               "\x7f"
               "ELF" &&
           f[4] == 2 && f[5] == 1;
}

std::optional<ElfSection> findUnloadedSection(std::string_view f, std::string_view name)
{
    const auto l = readLayout(f);
    if (!l) return std::nullopt;
    const std::size_t strAt = shdr(*l, l->shstrndx);
    // Offsets 24 and 32 of a section header are sh_offset and sh_size.
    const std::uint64_t strOffset = readU64(f, strAt + 24), strSize = readU64(f, strAt + 32);
    if (!fits(strOffset, strSize, f.size())) return std::nullopt;
    const std::string_view strings = f.substr(strOffset, strSize);
    // Index 0 is the null section, so the search starts at 1.
    for (std::size_t i = 1; i < l->shnum; ++i) {
        const std::size_t at = shdr(*l, i);
        const std::uint32_t nameAt = readU32(f, at);
        if (nameAt >= strings.size()) continue;
        const std::string_view rest = strings.substr(nameAt);
        if (rest.substr(0, rest.find('\0')) != name) continue;
        // The first section with the name decides: a NOBITS or ALLOC match ends the search with
        // nothing instead of trying later ones.
        if (readU32(f, at + 4) == kShtNobits || (readU64(f, at + 8) & kShfAlloc) != 0) return std::nullopt;
        ElfSection s{i, readU64(f, at + 24), readU64(f, at + 32)};
        if (!fits(s.offset, s.size, f.size())) return std::nullopt;
        return s;
    }
    return std::nullopt;
}

std::optional<std::string> withSectionContents(std::string_view file, const ElfSection& section,
                                               std::string_view contents)
{
    const auto l = readLayout(file);
    if (!l || section.index >= l->shnum || !fits(section.offset, section.size, file.size()))
        return std::nullopt;
    const std::uint64_t begin = section.offset, end = section.offset + section.size;
    const std::int64_t delta =
        static_cast<std::int64_t>(contents.size()) - static_cast<std::int64_t>(section.size);
    // Example: replacing 100 bytes with 132 gives a delta of 32 and is accepted; 130 bytes gives
    // 30 and is refused.
    if (delta % 16 != 0) return std::nullopt;

    // Nothing the loader reads may lie behind the section, and nothing may overlap it.
    if (l->phoff + l->phnum * kPhdrSize > begin && l->phnum > 0) return std::nullopt;
    for (std::size_t i = 0; i < l->phnum; ++i) {
        const std::size_t at = l->phoff + i * kPhdrSize;
        const std::uint64_t off = readU64(file, at + 8), filesz = readU64(file, at + 32);
        if (filesz > 0 && off + filesz > begin) return std::nullopt;
    }
    // A section table wholly behind the contents is allowed, because it moves with them.
    if (l->shoff < end && l->shoff + l->shnum * kShdrSize > begin) return std::nullopt;
    for (std::size_t i = 1; i < l->shnum; ++i) {
        if (i == section.index) continue;
        const std::size_t at = shdr(*l, i);
        const std::uint64_t off = readU64(file, at + 24), size = readU64(file, at + 32);
        if (readU32(file, at + 4) == kShtNobits || size == 0) continue;
        if (off < end && off + size > begin) return std::nullopt;
    }

    // Splice, then move every offset that pointed behind the old contents.
    std::string out;
    out.reserve(file.size() + contents.size());
    out.append(file, 0, begin);
    out.append(contents);
    out.append(file, end);
    // Example: end 4096 and delta 32 move offset 5000 to 5032 and leave 4000 as it is; a negative
    // delta wraps the unsigned sum to the smaller offset.
    auto moved = [&](std::uint64_t offset) { return offset >= end ? offset + delta : offset; };
    const std::uint64_t newShoff = moved(l->shoff);
    writeLe(out, kShoff, newShoff, 8);
    for (std::size_t i = 1; i < l->shnum; ++i) {
        // The table is read from `out` at its moved offset, so entries reflect the spliced bytes.
        const std::size_t at = newShoff + i * kShdrSize;
        if (i == section.index) {
            // The section's own offset stays at begin; only its size changes.
            writeLe(out, at + 32, contents.size(), 8);
        } else if (readU32(out, at + 4) != kShtNobits) {
            writeLe(out, at + 24, moved(readU64(out, at + 24)), 8);
        }
    }
    return out;
}

bool replaceSectionContents(std::string& file, const ElfSection& section, std::string_view contents)
{
    // The work is done on a copy, so a refusal leaves `file` unchanged.
    auto out = withSectionContents(file, section, contents);
    if (!out) return false;
    file = std::move(*out);
    return true;
}

}  // namespace fardel
