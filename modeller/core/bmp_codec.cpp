#include "bmp_codec.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tavro {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

void putLE16(std::string& out, size_t at, uint32_t v)
{
    out[at] = char(v & 0xFF);
    out[at + 1] = char((v >> 8) & 0xFF);
}

void putLE32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The 54 header bytes of a 24-bit picture whose pixel data takes dataSize bytes.
std::string bmpHeader(uint32_t width, uint32_t height, size_t dataSize)
{
    std::string h(kFileHeaderSize + kInfoHeaderSize, '\0');
    h[0] = 'B';
    h[1] = 'M';
    putLE32(h, 2, uint32_t(h.size() + dataSize));  // bfSize
    putLE32(h, 10, uint32_t(h.size()));            // bfOffBits
    putLE32(h, 14, kInfoHeaderSize);               // biSize
    putLE32(h, 18, width);
    putLE32(h, 22, height);
    putLE16(h, 26, 1);   // biPlanes
    putLE16(h, 28, 24);  // biBitCount
    putLE32(h, 34, uint32_t(dataSize));
    putLE32(h, 38, 2835);  // 72 dots an inch
    putLE32(h, 42, 2835);
    return h;
}

}  // namespace

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// Info header sizes that begin with the 40-byte layout: the plain header,
// the V2 and V3 headers (colour masks inside) and the V4 and V5 headers.
bool knownInfoSize(uint32_t size)
{
    return size == kInfoHeaderSize || size == 52 || size == 56 || size == 108 || size == 124;
}

// What the headers say about where and how the pixels are stored.
struct BmpLayout {
    uint32_t width = 0, height = 0;
    bool topDown = false;
    int bytesPerPixel = 3;  // 3 (blue, green, red) or 4 (blue, green, red, unused or alpha)
    size_t tableStart = 0;  // the colour table, behind the headers and masks
};

// Reads the kind of picture first: only 24-bit uncompressed and 32-bit
// uncompressed or with the standard masks are read; every other kind gives
// "Error reading bitmap data" before the colour table is looked at.
PictureResult readLayout(std::span<const uint8_t> bytes, BmpLayout& out)
{
    const uint8_t* info = bytes.data() + kFileHeaderSize;
    const uint32_t biSize = readLE32(info);
    if (!knownInfoSize(biSize))
        return PictureResult::failure(PictureError::kBmpData, "unknown info header (OS/2 or other)");
    if (bytes.size() < kFileHeaderSize + biSize)
        return PictureResult::failure(PictureError::kBmpData, "short header");
    const int32_t biWidth = int32_t(readLE32(info + 4));
    const int32_t biHeight = int32_t(readLE32(info + 8));
    const uint16_t biBitCount = readLE16(info + 14);
    const uint32_t biCompression = readLE32(info + 16);

    size_t masksEnd = kFileHeaderSize + biSize;
    if (biBitCount == 24 && biCompression == kBiRgb) {
        out.bytesPerPixel = 3;
    } else if (biBitCount == 32 && biCompression == kBiRgb) {
        out.bytesPerPixel = 4;
    } else if (biBitCount == 32 && (biCompression == kBiBitfields || biCompression == kBiAlphaBitfields)) {
        // The masks follow a 40-byte header and lie inside the longer ones.
        const uint8_t* masks = info + kInfoHeaderSize;
        if (biSize == kInfoHeaderSize) {
            masksEnd += biCompression == kBiBitfields ? 12 : 16;
            if (bytes.size() < masksEnd) return PictureResult::failure(PictureError::kBmpData, "short masks");
        }
        if (readLE32(masks) != 0x00FF0000u || readLE32(masks + 4) != 0x0000FF00u ||
            readLE32(masks + 8) != 0x000000FFu)
            return PictureResult::failure(PictureError::kBmpData, "colour masks other than 8-8-8");
        out.bytesPerPixel = 4;
    } else {
        return PictureResult::failure(PictureError::kBmpData,
                                      "not 24 or 32 bits a pixel uncompressed (palette, run-length, 16-bit)");
    }
    if (biWidth < 0 || biHeight == INT32_MIN)
        return PictureResult::failure(PictureError::kBmpData, "negative size");
    out.width = uint32_t(biWidth);
    out.topDown = biHeight < 0;
    out.height = uint32_t(biHeight < 0 ? -biHeight : biHeight);
    if (out.width > kMaxPictureSide || out.height > kMaxPictureSide)
        return PictureResult::failure(PictureError::kBmpData, "picture too large");
    out.tableStart = masksEnd;
    return {};
}

}  // namespace

PictureResult decodeBmp(std::span<const uint8_t> bytes, std::vector<uint8_t> reuse)
{
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize)
        return PictureResult::failure(PictureError::kBmpData, "short header");
    BmpLayout layout;
    if (PictureResult refused = readLayout(bytes, layout); !refused.ok()) return refused;
    const uint8_t* info = bytes.data() + kFileHeaderSize;
    const uint32_t biClrUsed = readLE32(info + 32);

    // The colour table is read and thrown away; the pixels follow it.
    size_t pos = layout.tableStart;
    const uint64_t paletteBytes = uint64_t(biClrUsed) * 4;
    if (paletteBytes > bytes.size() - pos)
        return PictureResult::failure(PictureError::kBmpPalette, "short colour table");
    pos += size_t(paletteBytes);

    const uint32_t width = layout.width, height = layout.height;
    const int bpp = layout.bytesPerPixel;
    const size_t inStride = Picture::paddedRowSize(width, size_t(bpp));
    const uint64_t needed = uint64_t(inStride) * height;
    // The file header's pixel offset, when it lies further on (a gap after
    // the headers) and leaves room for the rows; otherwise right behind.
    const uint32_t bfOffBits = readLE32(bytes.data() + 10);
    if (bfOffBits > pos && bfOffBits <= bytes.size() && needed <= bytes.size() - bfOffBits) pos = bfOffBits;
    // note: `biSizeImage` is not trusted either way: tools write it larger
    // than the rows (padding to some block) or smaller (rows unpadded); the
    // rows the sides and the depth ask for are what must be there.
    if (needed > bytes.size() - pos)
        return PictureResult::failure(PictureError::kBmpData, "short pixel data");

    PictureResult r;
    r.picture.width = width;
    r.picture.height = height;
    r.picture.channels = 3;
    r.picture.pixels = std::move(reuse);
    const size_t stride = r.picture.rowStride();
    r.picture.pixels.resize(stride * height);
    if (r.picture.pixels.empty()) return r;  // no rows, or rows of no pixels
    const uint8_t* src = bytes.data() + pos;
    uint8_t* dst = r.picture.pixels.data();
    if (bpp == 3 && !layout.topDown && stride == size_t(width) * 3) {
        swapRedBlue(src, dst, size_t(width) * height, 3);
        return r;
    }
    const size_t pad = stride - size_t(width) * 3;
    for (uint32_t y = 0; y < height; ++y) {
        // Rows come out bottom-up whatever order they were stored in.
        const uint8_t* in = src + size_t(layout.topDown ? height - 1 - y : y) * inStride;
        uint8_t* row = dst + y * stride;
        if (bpp == 3) {
            swapRedBlue(in, row, width, 3);
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                row[3 * x] = in[4 * x + 2];
                row[3 * x + 1] = in[4 * x + 1];
                row[3 * x + 2] = in[4 * x];
            }
        }
        std::memset(row + size_t(width) * 3, 0, pad);
    }
    return r;
}

PictureResult loadBmpFile(const std::string& fileName)
{
    std::vector<uint8_t> bytes;
    if (!readWholeFile(fileName, bytes))
        return PictureResult::failure(PictureError::kBmpOpen, "cannot read the file");
    return decodeBmp(bytes);
}

std::string encodeBmp24(const Picture& picture)
{
    const size_t outStride = Picture::paddedRowSize(picture.width, 3);
    const size_t dataSize = outStride * picture.height;
    std::string out = bmpHeader(picture.width, picture.height, dataSize);
    const size_t base = out.size();
    out.resize(base + dataSize, '\0');
    const size_t inStride = picture.rowStride();
    const int channels = int(picture.channels);
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* src = picture.pixels.data() + y * inStride;
        auto* dst = reinterpret_cast<uint8_t*>(out.data() + base + y * outStride);
        for (uint32_t x = 0; x < picture.width; ++x) {
            dst[3 * x] = src[channels * x + 2];
            dst[3 * x + 1] = src[channels * x + 1];
            dst[3 * x + 2] = src[channels * x];
        }
    }
    return out;
}

std::string encodeBlankBmp(uint32_t width, uint32_t height)
{
    const size_t stride = Picture::paddedRowSize(width, 3);
    std::string out = bmpHeader(width, height, stride * height);
    const size_t base = out.size();
    out.resize(base + stride * height, '\0');
    for (uint32_t y = 0; y < height; ++y)
        std::memset(out.data() + base + y * stride, 0xFF, size_t(width) * 3);
    return out;
}

}  // namespace tavro
