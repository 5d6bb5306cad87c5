// Test pictures stored as BMPs of every kind the height map reads, each with
// its 24-bit copy: our own encoders, written field by field from the format,
// independent of the readers under test.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture_bytes.h"

namespace tavro::test {

using Colour = std::array<uint8_t, 3>;  // red, green, blue

// A w x h picture, pixel (x, y) with y counted from the top.
struct TestPicture {
    int w = 0, h = 0;
    std::vector<Colour> px;
    const Colour& at(int x, int y) const { return px[size_t(y * w + x)]; }

    static TestPicture of(int w, int h, const std::function<Colour(int, int)>& colour)
    {
        TestPicture p{w, h, {}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.px.push_back(colour(x, y));
        return p;
    }
};

enum class BmpKind {
    Rgb24,     // 24 bits, bottom-up
    Palette1,  // 1, 4, 8 bits through a colour table
    Palette4,
    Palette8,
    Palette8TopDown,
    Rle8,  // 8 and 4 bits run-length encoded
    Rle4,
    Rgb555,         // 16 bits, no masks: 5-5-5
    Bitfields565,   // 16 bits, masks behind a 40-byte header
    Bitfields1010,  // 32 bits, 10-10-10 masks inside a V5 header
    Core4,          // OS/2 1.x core header, 4 bits, 3-byte table entries
    Os2v2Palette8,  // OS/2 2.x 64-byte header, 8 bits, 4-byte table entries
};

namespace bmp_detail {

// The file header and a 40-byte info header.
inline std::string headers(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t offBits,
                           uint32_t sizeImage = 0, uint32_t clrUsed = 0)
{
    BmpHeader header;
    header.width = w;
    header.height = h;
    header.bitCount = bits;
    header.compression = compression;
    header.sizeImage = sizeImage;
    header.clrUsed = clrUsed;
    header.offBits = offBits;
    return header.bytes();
}

// Raw channel value of an 8-bit level under a mask of `bits` bits.
inline uint32_t level(uint8_t c, int bits)
{
    const uint32_t max = (1u << bits) - 1;
    return (uint32_t(c) * max + 127) / 255;
}

// The picture's colours in order of first appearance, and each pixel's index.
inline std::vector<Colour> paletteOf(const TestPicture& p, std::vector<uint8_t>& indices, size_t limit)
{
    std::vector<Colour> colours;
    for (const Colour& c : p.px) {
        size_t k = 0;
        while (k < colours.size() && colours[k] != c) ++k;
        if (k == colours.size()) colours.push_back(c);
        if (colours.size() > limit) throw std::logic_error("too many colours for the depth");
        indices.push_back(uint8_t(k));
    }
    return colours;
}

// Run-length codes of rows of indices (bottom row first): runs of two or
// more, stretches of three or more stored as they are, line and picture ends.
inline std::string runLength(const TestPicture& p, const std::vector<uint8_t>& idx, bool four)
{
    std::string s;
    const auto at = [&](int x, int y) { return idx[size_t((p.h - 1 - y) * p.w + x)]; };
    for (int y = 0; y < p.h; ++y) {
        int x = 0;
        while (x < p.w) {
            int run = 1;
            while (x + run < p.w && run < 255 && at(x + run, y) == at(x, y)) ++run;
            if (run >= 2) {
                s += char(run);
                s += char(four ? at(x, y) << 4 | at(x, y) : at(x, y));
                x += run;
                continue;
            }
            int n = 1;  // a stretch up to the next pair of equal pixels
            while (x + n < p.w && n < 255 && !(x + n + 1 < p.w && at(x + n, y) == at(x + n + 1, y))) ++n;
            if (n < 3) {
                s += char(1);
                s += char(four ? at(x, y) << 4 : at(x, y));
                x += 1;
                continue;
            }
            s += char(0);
            s += char(n);
            std::string stored;
            for (int k = 0; k < n; ++k) {
                if (!four)
                    stored += char(at(x + k, y));
                else if (k % 2 == 0)
                    stored += char(at(x + k, y) << 4);
                else
                    stored.back() = char(stored.back() | at(x + k, y));
            }
            if (stored.size() % 2) stored += '\0';
            s += stored;
            x += n;
        }
        s += char(0);
        s += char(y + 1 < p.h ? 0 : 1);
    }
    return s;
}

}  // namespace bmp_detail

// The picture stored as a BMP of `kind`.
inline std::string bmpOfKind(const TestPicture& p, BmpKind kind)
{
    using namespace bmp_detail;
    const auto rowsOf = [&](int bits, bool topDown, const std::function<uint32_t(int, int)>& value) {
        const size_t stride = (size_t(p.w) * bits + 31) / 32 * 4;
        std::string rows;
        for (int r = 0; r < p.h; ++r) {
            const int y = topDown ? r : p.h - 1 - r;
            std::string row(stride, '\0');
            for (int x = 0; x < p.w; ++x) {
                const uint32_t v = value(x, y);
                if (bits < 8) {
                    const int bit = x * bits;
                    row[size_t(bit / 8)] = char(uint8_t(row[size_t(bit / 8)]) | v << (8 - bits - bit % 8));
                } else {
                    for (int k = 0; k < bits / 8; ++k) row[size_t(x * bits / 8 + k)] = char(v >> (8 * k));
                }
            }
            rows += row;
        }
        return rows;
    };
    const auto bgr = [&](int x, int y) {
        const Colour& c = p.at(x, y);
        return uint32_t(c[2]) | uint32_t(c[1]) << 8 | uint32_t(c[0]) << 16;
    };
    std::vector<uint8_t> idx;
    switch (kind) {
        case BmpKind::Rgb24: {
            const std::string rows = rowsOf(24, false, bgr);
            return headers(p.w, p.h, 24, 0, 54, uint32_t(rows.size())) + rows;
        }
        case BmpKind::Palette1:
        case BmpKind::Palette4:
        case BmpKind::Palette8:
        case BmpKind::Palette8TopDown:
        case BmpKind::Rle8:
        case BmpKind::Rle4:
        case BmpKind::Core4:
        case BmpKind::Os2v2Palette8: {
            const int bits = kind == BmpKind::Palette1 ? 1
                             : kind == BmpKind::Palette4 || kind == BmpKind::Rle4 || kind == BmpKind::Core4
                                 ? 4
                                 : 8;
            const std::vector<Colour> colours = paletteOf(p, idx, size_t(1) << bits);
            const bool core = kind == BmpKind::Core4;
            std::string table;
            const size_t entries = core ? size_t(1) << bits : colours.size();  // core tables are full
            for (size_t k = 0; k < entries; ++k) {
                const Colour c = k < colours.size() ? colours[k] : Colour{};
                table += char(c[2]);
                table += char(c[1]);
                table += char(c[0]);
                if (!core) table += '\0';
            }
            const auto index = [&](int x, int y) { return uint32_t(idx[size_t(y * p.w + x)]); };
            std::string data;
            uint32_t compression = 0;
            if (kind == BmpKind::Rle8 || kind == BmpKind::Rle4) {
                data = runLength(p, idx, kind == BmpKind::Rle4);
                compression = kind == BmpKind::Rle8 ? 1 : 2;
            } else {
                data = rowsOf(bits, kind == BmpKind::Palette8TopDown, index);
            }
            if (core) {
                std::string info = "BM";
                appendLE32(info, 0);
                appendLE32(info, 0);
                appendLE32(info, uint32_t(14 + 12 + table.size()));
                appendLE32(info, 12);
                appendLE16(info, uint32_t(p.w));
                appendLE16(info, uint32_t(p.h));
                appendLE16(info, 1);
                appendLE16(info, uint32_t(bits));
                return info + table + data;
            }
            if (kind == BmpKind::Os2v2Palette8) {
                // The first 40 bytes as in the Windows header, then 24 bytes
                // of OS/2 fields (units, recording, rendering, ...), all zero.
                BmpHeader header;
                header.width = p.w;
                header.height = p.h;
                header.bitCount = uint16_t(bits);
                header.clrUsed = uint32_t(colours.size());
                header.infoSize = 64;
                header.offBits = uint32_t(14 + 64 + table.size());
                std::fill(std::begin(header.masks), std::end(header.masks), 0u);
                return header.bytes() + table + data;
            }
            const int32_t h = kind == BmpKind::Palette8TopDown ? -p.h : p.h;
            return headers(p.w, h, uint16_t(bits), compression, uint32_t(54 + table.size()),
                           uint32_t(data.size()), uint32_t(colours.size())) +
                   table + data;
        }
        case BmpKind::Rgb555: {
            const std::string rows = rowsOf(16, false, [&](int x, int y) {
                const Colour& c = p.at(x, y);
                return level(c[0], 5) << 10 | level(c[1], 5) << 5 | level(c[2], 5);
            });
            return headers(p.w, p.h, 16, 0, 54) + rows;
        }
        case BmpKind::Bitfields565: {
            const std::string rows = rowsOf(16, false, [&](int x, int y) {
                const Colour& c = p.at(x, y);
                return level(c[0], 5) << 11 | level(c[1], 6) << 5 | level(c[2], 5);
            });
            std::string masks;
            for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) appendLE32(masks, m);
            return headers(p.w, p.h, 16, 3, 66) + masks + rows;
        }
        case BmpKind::Bitfields1010: {
            const std::string rows = rowsOf(32, false, [&](int x, int y) {
                const Colour& c = p.at(x, y);
                return level(c[0], 10) << 20 | level(c[1], 10) << 10 | level(c[2], 10) | 0xC0000000u;
            });
            BmpHeader header;
            header.width = p.w;
            header.height = p.h;
            header.bitCount = 32;
            header.compression = 3;
            header.infoSize = 124;
            header.offBits = 14 + 124;
            const uint32_t masks[4] = {0x3FF00000u, 0x000FFC00u, 0x000003FFu, 0xC0000000u};
            std::copy(std::begin(masks), std::end(masks), header.masks);
            return header.bytes() + rows;
        }
    }
    return {};
}

// A 7 x 5 picture (rows of odd lengths: every depth pads) of the colours
// given, in a pattern with runs and lone pixels in every row.
inline TestPicture patterned(const std::vector<Colour>& colours)
{
    return TestPicture::of(7, 5, [&](int x, int y) {
        const int k = x < 3 && y != 2 ? y : x * 3 + y * 5 + x * y;
        return colours[size_t(k) % colours.size()];
    });
}

// Colours each kind holds exactly: any for the colour tables and 10-bit
// masks; 5-bit levels (0, 8, 16, 24, 31 of 31) for 5-5-5; 6-bit ones
// (0, 16, 32, 48, 63 of 63) for the green of 5-6-5.
inline const std::vector<Colour> kManyColours = {{0, 0, 0},   {255, 255, 255}, {12, 34, 56}, {200, 100, 50},
                                                 {1, 2, 3},   {128, 128, 128}, {77, 0, 255}, {250, 251, 252},
                                                 {9, 200, 9}, {60, 60, 61},    {33, 44, 55}, {254, 0, 1}};
inline const std::vector<Colour> kFiveBit = {{0, 0, 0},    {255, 255, 255}, {66, 132, 197},
                                             {197, 66, 0}, {132, 132, 132}, {255, 0, 66}};
inline const std::vector<Colour> kFiveSixFive = {{0, 0, 0},     {255, 255, 255}, {66, 65, 197},
                                                 {197, 130, 0}, {132, 194, 132}, {255, 0, 66}};

struct KindCase {
    const char* name;
    BmpKind kind;
    std::vector<Colour> colours;
};

inline const KindCase kKinds[] = {
    {"1-bit", BmpKind::Palette1, {{10, 20, 30}, {250, 240, 230}}},
    {"4-bit", BmpKind::Palette4, kManyColours},
    {"8-bit", BmpKind::Palette8, kManyColours},
    {"8-bit grey", BmpKind::Palette8, {{0, 0, 0}, {90, 90, 90}, {180, 180, 180}, {255, 255, 255}}},
    {"8-bit top-down", BmpKind::Palette8TopDown, kManyColours},
    {"8-bit run-length", BmpKind::Rle8, kManyColours},
    {"4-bit run-length", BmpKind::Rle4, kManyColours},
    {"16-bit 5-5-5", BmpKind::Rgb555, kFiveBit},
    {"16-bit 5-6-5 masks", BmpKind::Bitfields565, kFiveSixFive},
    {"32-bit 10-10-10 masks", BmpKind::Bitfields1010, kManyColours},
    {"OS/2 1.x 4-bit", BmpKind::Core4, kManyColours},
    {"OS/2 2.x 8-bit", BmpKind::Os2v2Palette8, kManyColours},
};

}  // namespace tavro::test
