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

// The 14 + 40 header bytes of a BMP.
struct BmpHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
    uint32_t infoSize = 40;

    std::string bytes() const
    {
        std::string s = "BM";
        appendLE32(s, 0);   // file size: unused
        appendLE32(s, 0);   // reserved
        appendLE32(s, 54);  // offset: unused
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
        return s;
    }
};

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
