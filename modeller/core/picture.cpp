#include "picture.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace tavro {

namespace {

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

}  // namespace

PictureMessage pictureErrorMessage(PictureError error, const std::string& fileName)
{
    switch (error) {
        case PictureError::kNone:
            return {};
        case PictureError::kBmpOpen:
            return {"Error opening " + fileName, "BMP Unit"};
        case PictureError::kBmpPalette:
            return {"Error reading palette", "BMP Unit"};
        case PictureError::kBmpData:
            return {"Error reading bitmap data", "BMP Unit"};
        case PictureError::kJpegRead:
            return {"Couldn't load JPG - " + quoted(fileName), "BMP Unit"};
        case PictureError::kTgaNotFound:
            return {"File not found  - " + fileName, "TGA Texture"};
        case PictureError::kTgaType:
            return {"Couldn't load " + quoted(fileName) + ". Only 24 and 32bit TGA supported.",
                    "TGA File Error"};
        case PictureError::kTgaColorMapped:
            return {"Couldn't load " + quoted(fileName) + ". Colormapped TGA files not supported.",
                    "TGA File Error"};
        case PictureError::kTgaDepth:
            return {"Couldn't load " + quoted(fileName) + ". Only 24 and 32 bit TGA files supported.",
                    "TGA File Error"};
        case PictureError::kTgaData:
            return {"Couldn't read file " + quoted(fileName) + ".", "TGA File Error"};
    }
    return {};
}

bool readWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) return false;
    // Only regular files: a folder opens on Linux but has no content to read.
    struct stat st;
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes.resize(size_t(st.st_size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) bytes.clear();
    return ok;
}

// note: the word shuffles below read pixels as little-endian words.
static_assert(std::endian::native == std::endian::little);

void swapRedBlue(const uint8_t* src, uint8_t* dst, size_t count, int bytesPerPixel)
{
    if (bytesPerPixel == 4) {
        // Whole pixels as 32-bit words: keep green and alpha, exchange the other two.
        for (size_t i = 0; i < count; ++i) {
            uint32_t p;
            std::memcpy(&p, src + 4 * i, 4);
            p = (p & 0xFF00FF00u) | ((p & 0x000000FFu) << 16) | ((p & 0x00FF0000u) >> 16);
            std::memcpy(dst + 4 * i, &p, 4);
        }
        return;
    }
    // Four 3-byte pixels are three 32-bit words; shuffle them in registers.
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t w0, w1, w2;
        std::memcpy(&w0, src + 3 * i, 4);
        std::memcpy(&w1, src + 3 * i + 4, 4);
        std::memcpy(&w2, src + 3 * i + 8, 4);
        // in:  w0 = B0 G0 R0 B1, w1 = G1 R1 B2 G2, w2 = R2 B3 G3 R3 (low byte first)
        // out: o0 = R0 G0 B0 R1, o1 = G1 B1 R2 G2, o2 = B2 R3 G3 B3
        const uint32_t o0 =
            ((w0 >> 16) & 0xFF) | (w0 & 0xFF00) | ((w0 & 0xFF) << 16) | ((w1 >> 8 & 0xFF) << 24);
        const uint32_t o1 = (w1 & 0xFF) | ((w0 >> 24) << 8) | ((w2 & 0xFF) << 16) | ((w1 >> 24) << 24);
        const uint32_t o2 = ((w1 >> 16) & 0xFF) | ((w2 >> 24) << 8) | (((w2 >> 16) & 0xFF) << 16) |
                            (((w2 >> 8) & 0xFF) << 24);
        std::memcpy(dst + 3 * i, &o0, 4);
        std::memcpy(dst + 3 * i + 4, &o1, 4);
        std::memcpy(dst + 3 * i + 8, &o2, 4);
    }
    for (; i < count; ++i) {
        const uint8_t b = src[3 * i], g = src[3 * i + 1], r = src[3 * i + 2];
        dst[3 * i] = r;
        dst[3 * i + 1] = g;
        dst[3 * i + 2] = b;
    }
}

}  // namespace tavro
