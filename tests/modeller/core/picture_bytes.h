// Byte builders for picture-reader tests: headers written field by field,
// independent of the writers under test.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavro::test {

inline void appendLE16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

inline void appendLE32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

inline std::span<const uint8_t> bytesOf(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The header bytes of a BMP: 14 + 40, or 14 + infoSize for the longer info
// headers, whose colour masks (red, green, blue, alpha) follow the first 40
// bytes.
struct BmpHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
    uint32_t infoSize = 40;
    uint32_t offBits = 54;
    uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};

    std::string bytes() const
    {
        std::string s = "BM";
        appendLE32(s, 0);  // file size: unused
        appendLE32(s, 0);  // reserved
        appendLE32(s, offBits);
        appendLE32(s, infoSize);
        appendLE32(s, uint32_t(width));
        appendLE32(s, uint32_t(height));
        appendLE16(s, 1);
        appendLE16(s, bitCount);
        appendLE32(s, compression);
        appendLE32(s, sizeImage);
        appendLE32(s, 0);
        appendLE32(s, 0);
        appendLE32(s, clrUsed);
        appendLE32(s, 0);
        for (uint32_t k = 0; k < 4 && 40 + 4 * k < infoSize; ++k) appendLE32(s, masks[k]);
        if (infoSize > 40 && s.size() < 14 + infoSize) s.append(14 + infoSize - s.size(), '\0');
        return s;
    }
};

// `jpeg` with the picture size its frame header (SOF0, SOF1 or SOF2)
// declares changed to width x height; the coded data stays as it was.
// Empty when no frame header comes before the scan.
inline std::string jpegWithFrameSize(std::string jpeg, uint16_t width, uint16_t height)
{
    // Segments after the start marker: FF, marker, big-endian length
    // (counting itself); a frame header's precision, height and width follow.
    size_t i = 2;
    while (i + 9 <= jpeg.size() && uint8_t(jpeg[i]) == 0xFF) {
        const auto marker = uint8_t(jpeg[i + 1]);
        if (marker == 0xDA) break;  // the scan: no frame header before it
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
        i += 2 + size_t(uint8_t(jpeg[i + 2]) << 8 | uint8_t(jpeg[i + 3]));
    }
    return {};
}

// The 18 header bytes of a TGA.
inline std::string tgaHeader(uint8_t imageType, uint16_t width, uint16_t height, uint8_t depth,
                             uint8_t idLength = 0, uint8_t colorMapType = 0)
{
    std::string s;
    s += char(idLength);
    s += char(colorMapType);
    s += char(imageType);
    s.append(5, '\0');  // colour map fields
    s.append(4, '\0');  // origin
    appendLE16(s, width);
    appendLE16(s, height);
    s += char(depth);
    s += char(depth == 32 ? 8 : 0);
    return s;
}

}  // namespace tavro::test
