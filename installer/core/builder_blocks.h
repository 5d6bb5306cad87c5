// What the builder packs while a project is edited: the wizard's pictures and
// the licence, as blocks of the builder's image; and the project's files on
// disk (their total, the script's rename).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payload.h"

namespace fardel {

// The picture slots: the wizard's big picture is index 0, the small one 1.
inline constexpr int kBigPicture = 0;
inline constexpr int kSmallPicture = 1;

// The block family of a picture file by its extension, compared
// case-sensitively: ".jpg" and ".jpeg" give "jpg", ".bmp" "bmp", ".wmf" and
// ".emf" "wmf", ".ico" "ico"; any other extension (".JPG" included) "".
std::string pictureFamily(const std::filesystem::path& file);

// Removes the picture blocks of `index` of every family from the image.
void removePictureBlocks(int index, PayloadImage& image);

// Packs `file` as the picture of `index`: the picture blocks of that index
// are removed, then family + index is appended.  False (image unchanged)
// when the extension has no family.  Throws std::system_error when the file
// cannot be read (the old blocks are then gone).
bool packPicture(const std::filesystem::path& file, int index, PayloadImage& image);

// Packs `file` as the licence block "license0", replacing an earlier one.
// Throws std::system_error when the file cannot be read.
void packLicense(const std::filesystem::path& file, PayloadImage& image);
void removeLicenseBlock(PayloadImage& image);

// The sum of the files' sizes; the first file that cannot be read (missing,
// not a regular file) is named in `error` as the platform's message and left
// out of the sum.
struct FilesTotal {
    std::int64_t bytes = 0;
    std::optional<std::string> error;
};
FilesTotal totalSizeOf(const std::vector<std::string>& files);

// Renames folder/from.txt to folder/to.txt unless that exists; false when
// nothing was renamed (source missing, target present, any other failure).
bool renameProjectScript(const std::filesystem::path& folder, std::string_view from, std::string_view to);

}  // namespace fardel
