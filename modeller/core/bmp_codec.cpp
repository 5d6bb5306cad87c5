#include "bmp_codec.h"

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

PictureResult decodeBmp(std::span<const uint8_t> bytes, std::vector<uint8_t> reuse)
{
    if (bytes.size() < kFileHeaderSize + kInfoHeaderSize)
        return PictureResult::failure(PictureError::kBmpData, "short header");
    const uint8_t* info = bytes.data() + kFileHeaderSize;
    const uint32_t biSize = readLE32(info);
    const int32_t biWidth = int32_t(readLE32(info + 4));
    const int32_t biHeight = int32_t(readLE32(info + 8));
    const uint16_t biBitCount = readLE16(info + 14);
    const uint32_t biCompression = readLE32(info + 16);
    const uint32_t biSizeImage = readLE32(info + 20);
    const uint32_t biClrUsed = readLE32(info + 32);

    // The colour table is read and thrown away; the pixels follow it.
    size_t pos = kFileHeaderSize + kInfoHeaderSize;
    const uint64_t paletteBytes = uint64_t(biClrUsed) * 4;
    if (paletteBytes > bytes.size() - pos)
        return PictureResult::failure(PictureError::kBmpPalette, "short colour table");
    pos += size_t(paletteBytes);

    // Only plain 24-bit bottom-up pictures are read.
    if (biSize != kInfoHeaderSize || biBitCount != 24 || biCompression != 0)
        return PictureResult::failure(PictureError::kBmpData,
                                      "not a 24-bit uncompressed picture with a 40-byte header");
    if (biWidth < 0 || biHeight < 0)
        return PictureResult::failure(PictureError::kBmpData, "top-down or negative size");
    if (uint32_t(biWidth) > kMaxPictureSide || uint32_t(biHeight) > kMaxPictureSide)
        return PictureResult::failure(PictureError::kBmpData, "picture too large");

    const uint32_t width = uint32_t(biWidth), height = uint32_t(biHeight);
    const size_t stride = Picture::paddedRowSize(width, 3);
    const uint64_t needed = uint64_t(stride) * height;
    const uint64_t dataSize = biSizeImage != 0 ? biSizeImage : needed;
    if (dataSize > bytes.size() - pos || dataSize < needed)
        return PictureResult::failure(PictureError::kBmpData, "short pixel data");

    PictureResult r;
    r.picture.width = width;
    r.picture.height = height;
    r.picture.channels = 3;
    r.picture.pixels = std::move(reuse);
    r.picture.pixels.resize(size_t(needed));
    const uint8_t* src = bytes.data() + pos;
    uint8_t* dst = r.picture.pixels.data();
    if (stride == size_t(width) * 3) {
        swapRedBlue(src, dst, size_t(width) * height, 3);
    } else {
        const size_t pad = stride - size_t(width) * 3;
        for (uint32_t y = 0; y < height; ++y) {
            swapRedBlue(src + y * stride, dst + y * stride, width, 3);
            std::memset(dst + y * stride + size_t(width) * 3, 0, pad);
        }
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
