// .ico files and the RT_GROUP_ICON directory built from them.
//
//   .ico:   u16 reserved 0, u16 type 1, u16 count,
//           count x { u8 width, u8 height, u8 colours, u8 reserved,
//                     u16 planes, u16 bit count, u32 bytes, u32 file offset }
//   group:  the same 6-byte header, count x { the first 12 entry bytes, u16 id }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fardel {

struct IconImage {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t colorCount = 0;
    std::uint8_t reserved = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::string data;  // the image bytes as stored in the file
};

// Reads an .ico file: at least one image, every image inside the file.
// Nothing for anything else.
std::optional<std::vector<IconImage>> parseIco(std::string_view bytes);

// Writes an .ico file holding the images in order.
std::string buildIco(const std::vector<IconImage>& images);

// The RT_GROUP_ICON directory for the images with the given resource ids
// (one id per image).
std::string buildGroupDirectory(const std::vector<IconImage>& images, const std::vector<std::uint16_t>& ids);

// The image ids listed by a group directory, in order; nothing when malformed.
std::optional<std::vector<std::uint16_t>> groupDirectoryIds(std::string_view group);

}  // namespace fardel
