// Replacing the icon group of an executable's ".rsrc" resource table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fardel {

// 16-bit one's-complement sum of the file's little-endian words (a last odd
// byte counts as a word) plus the file length, with the 4 bytes at
// `fieldOffset` counted as zero.
std::uint32_t imageChecksum(std::string_view file, std::size_t fieldOffset);

// The checksum stored in the ".rsrc" table's header; nothing without a table.
std::optional<std::uint32_t> storedChecksum(std::string_view file);

// Recomputes the checksum over the whole file and stores it in the table's
// header; false (file untouched) without a well-formed ".rsrc" table.
bool updateResourceChecksum(std::string& file);

// Puts the images of `ico` into the file's resource table as the
// language-neutral icon group `groupName`.  Image ids of an existing neutral
// group of that name are reused in order; further images get ids counting up
// from that group's smallest id, or from 50, skipping ids that icon images
// already use.  Other resources stay; everything behind the section (the
// payload included) moves; the checksum is stored.  Returns false and leaves
// `file` untouched for a non-ELF file, a missing or malformed table, or
// malformed .ico bytes.
bool changeIconInImage(std::string& file, std::string_view groupName, std::string_view ico);

// ChangeIcon on files: the executable is rewritten (through a temporary file
// and a rename, keeping its mode) only when the change succeeds.  False with
// the file untouched when the executable or the .ico cannot be read or is not
// acceptable to changeIconInImage.
bool ChangeIcon(const std::filesystem::path& exe, std::string_view groupName,
                const std::filesystem::path& ico);

}  // namespace fardel
