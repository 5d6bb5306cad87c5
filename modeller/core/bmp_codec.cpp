#include "bmp_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

namespace tavro {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

PictureResult refuse(const char* why)
{
    return PictureResult::failure(PictureError::kBmpData, why);
}

// One colour channel of a 16- or 32-bit pixel: the bits its mask selects,
// scaled from 0 .. mask >> shift to 0 .. 255 with rounding (a 5-bit 31 and
// an 8-bit 255 are both full).
class Channel {
public:
    explicit Channel(uint32_t mask = 0)
        : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask >> shift_)
    {
    }
    uint8_t operator()(uint32_t pixel) const
    {
        if (max_ == 0) return 0;
        const uint64_t v = (pixel & mask_) >> shift_;  // note: never above max_, so the result fits
        return uint8_t((v * 255 + max_ / 2) / max_);
    }

private:
    uint32_t mask_;
    int shift_;
    uint32_t max_;
};

// What the headers say about the picture and where its parts lie.
struct Layout {
    uint32_t width = 0, height = 0;
    bool topDown = false;
    uint16_t bits = 0;
    uint32_t compression = kBiRgb;
    Channel red, green, blue;
    bool standard32 = false;  // 32 bits with the masks 8-8-8 of blue, green, red bytes
    size_t tableStart = 0;    // the colour table, behind the headers and masks
    size_t entrySize = 4;     // 3 in the OS/2 1.x core form
    uint64_t tableEntries = 0;
    bool tableImplied = false;  // its length is not in the header (core form, or biClrUsed 0)
};

// Info header sizes that begin with the 40-byte layout: the plain header,
// the V2 and V3 headers (colour masks inside), the OS/2 2.x header and the
// V4 and V5 headers.
bool knownInfoSize(uint32_t size)
{
    return size == kInfoHeaderSize || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

PictureResult readLayout(std::span<const uint8_t> bytes, Layout& out)
{
    if (bytes.size() < kFileHeaderSize + 4) return refuse("short header");
    const uint8_t* info = bytes.data() + kFileHeaderSize;
    const uint32_t biSize = readLE32(info);
    uint32_t clrUsed = 0;
    if (biSize == kCoreHeaderSize) {
        if (bytes.size() < kFileHeaderSize + kCoreHeaderSize) return refuse("short header");
        out.width = readLE16(info + 4);
        out.height = readLE16(info + 6);
        out.bits = readLE16(info + 10);
        out.entrySize = 3;
    } else if (knownInfoSize(biSize)) {
        if (bytes.size() < kFileHeaderSize + biSize) return refuse("short header");
        const int32_t width = int32_t(readLE32(info + 4));
        const int32_t height = int32_t(readLE32(info + 8));
        if (width < 0 || height == INT32_MIN) return refuse("negative size");
        out.width = uint32_t(width);
        out.topDown = height < 0;
        out.height = uint32_t(height < 0 ? -height : height);
        out.bits = readLE16(info + 14);
        out.compression = readLE32(info + 16);
        clrUsed = readLE32(info + 32);
    } else {
        return refuse("unknown info header");
    }
    out.tableStart = kFileHeaderSize + biSize;

    const uint32_t c = out.compression;
    const bool masked = c == kBiBitfields || c == kBiAlphaBitfields;
    switch (out.bits) {
        case 1:
        case 4:
        case 8:
            if (!(c == kBiRgb || (c == kBiRle8 && out.bits == 8) || (c == kBiRle4 && out.bits == 4)))
                return refuse("compression that does not suit the depth");
            break;
        case 24:
            if (c != kBiRgb) return refuse("compressed 24-bit picture");
            break;
        case 16:
        case 32:
            if (c != kBiRgb && !masked) return refuse("compression that does not suit the depth");
            break;
        default:
            return refuse("unknown depth");
    }
    if (out.topDown && c != kBiRgb && !masked) return refuse("top-down run-length picture");
    if (out.width > kMaxPictureSide || out.height > kMaxPictureSide) return refuse("picture too large");

    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    if (out.bits == 16) {
        masks[0] = 0x7C00u;
        masks[1] = 0x03E0u;
        masks[2] = 0x001Fu;
    }
    if (masked) {
        // The masks follow a 40-byte header and lie inside the longer ones.
        if (biSize == kInfoHeaderSize) {
            out.tableStart += c == kBiBitfields ? 12 : 16;
            if (bytes.size() < out.tableStart) return refuse("short masks");
        }
        for (int k = 0; k < 3; ++k) masks[k] = readLE32(info + kInfoHeaderSize + 4 * k);
    }
    out.red = Channel(masks[0]);
    out.green = Channel(masks[1]);
    out.blue = Channel(masks[2]);
    out.standard32 =
        out.bits == 32 && masks[0] == 0x00FF0000u && masks[1] == 0x0000FF00u && masks[2] == 0x000000FFu;

    // 1, 4 and 8 bits: 2^bits entries unless the header says fewer (or
    // more, which take room but are never used); deeper pictures may
    // carry a table too, which is skipped.
    out.tableImplied = biSize == kCoreHeaderSize || clrUsed == 0;
    if (out.bits <= 8)
        out.tableEntries = clrUsed != 0 ? clrUsed : uint64_t(1) << out.bits;
    else
        out.tableEntries = clrUsed;
    return {};
}

using Palette = std::array<std::array<uint8_t, 3>, 256>;

// The pixel at `x` of a stored row of 1, 4 or 8 bits: its table index.
uint8_t indexAt(const uint8_t* row, uint32_t x, uint16_t bits)
{
    switch (bits) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        default:
            return row[x];
    }
}

void decodeRow(const Layout& l, const Palette& palette, const uint8_t* in, uint8_t* out)
{
    const uint32_t w = l.width;
    switch (l.bits) {
        case 24:
            swapRedBlue(in, out, w, 3);
            return;
        case 32:
            if (l.standard32) {
                for (uint32_t x = 0; x < w; ++x) {
                    out[3 * x] = in[4 * x + 2];
                    out[3 * x + 1] = in[4 * x + 1];
                    out[3 * x + 2] = in[4 * x];
                }
                return;
            }
            [[fallthrough]];
        case 16:  // and 32 bits with masks of their own
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = l.bits == 32 ? readLE32(in + 4 * x) : readLE16(in + 2 * x);
                out[3 * x] = l.red(p);
                out[3 * x + 1] = l.green(p);
                out[3 * x + 2] = l.blue(p);
            }
            return;
        default:
            for (uint32_t x = 0; x < w; ++x)
                std::memcpy(out + 3 * x, palette[indexAt(in, x, l.bits)].data(), 3);
            return;
    }
}

// Run-length data, bottom row first.  Codes are byte pairs (count, value):
//   count > 0          a run of count pixels: 8 bits repeat value, 4 bits
//                      alternate its high and low half
//   0, 0               end of the row
//   0, 1               end of the picture
//   0, 2, dx, dy       move right by dx and up by dy
//   0, n (n >= 3)      n pixels stored as they are (8 or 4 bits each),
//                      padded to an even number of bytes
// Pixels beyond a row's end are dropped; codes above the top row end the
// picture.  False when the data ends inside a code, or ends without its
// end code before the top row is complete (a file cut short).
bool decodeRunLength(std::span<const uint8_t> data, bool fourBits, const Palette& palette, Picture& picture)
{
    const uint32_t w = picture.width, h = picture.height;
    const size_t stride = picture.rowStride();
    uint64_t x = 0, y = 0;  // note: 64-bit, deltas may add up far past the picture
    const auto put = [&](uint8_t index) {
        if (x < w) std::memcpy(picture.pixels.data() + y * stride + x * 3, palette[index].data(), 3);
        ++x;
    };
    size_t i = 0;
    while (y < h) {
        if (i == data.size()) return y + 1 == h && x >= w;  // no end code: only after the last pixel
        if (data.size() - i < 2) return false;
        const uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            if (x >= w) {
                x += count;
            } else if (fourBits) {
                for (uint32_t k = 0; k < count; ++k) put((k & 1) ? value & 15 : value >> 4);
            } else {
                for (uint32_t k = 0; k < count; ++k) put(value);
            }
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (data.size() - i < 2) return false;
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else {
            const size_t stored = fourBits ? (size_t(value) + 1) / 2 : value;
            if (data.size() - i < stored) return false;
            for (uint32_t k = 0; k < value; ++k) {
                const uint8_t b = data[i + (fourBits ? k / 2 : k)];
                put(fourBits ? ((k & 1) ? b & 15 : b >> 4) : b);
            }
            i += std::min(stored + (stored & 1), data.size() - i);
        }
    }
    return true;
}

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
    return decodeBmpBounded(bytes, kMaxExpandedPictureBytes, std::move(reuse));
}

PictureResult decodeBmpBounded(std::span<const uint8_t> bytes, size_t maxExpandedBytes,
                               std::vector<uint8_t> reuse)
{
    Layout l;
    if (PictureResult refused = readLayout(bytes, l); !refused.ok()) return refused;
    const bool runLength = l.compression == kBiRle8 || l.compression == kBiRle4;
    const uint64_t size = bytes.size();
    const uint64_t inStride = (uint64_t(l.width) * l.bits + 31) / 32 * 4;
    const uint64_t need = runLength ? 0 : inStride * l.height;

    // The pixels lie at the file header's offset when that is beyond the
    // colour table, and only there: rows that do not fit there are missing
    // (a file cut short is refused, never read shifted from the table's
    // end).  Otherwise they lie behind the table; a table whose length the
    // header does not give, and that would leave no room for the rows (or
    // run past the file), is cut at the offset instead.
    const auto fits = [&](uint64_t at) { return at <= size && size - at >= need; };
    const uint64_t tableEnd = l.tableStart + l.tableEntries * l.entrySize;
    const uint64_t offBits = readLE32(bytes.data() + 10);
    uint64_t start;
    if (offBits > tableEnd && fits(offBits))
        start = offBits;
    else if (offBits > tableEnd && tableEnd <= size)
        return refuse("short pixel data");
    else if (fits(tableEnd))
        start = tableEnd;
    else if (l.tableImplied && offBits >= l.tableStart && offBits < tableEnd && fits(offBits))
        start = offBits;
    else if (tableEnd > size)
        return PictureResult::failure(PictureError::kBmpPalette, "short colour table");
    else
        return refuse("short pixel data");

    const size_t stride = Picture::paddedRowSize(l.width, 3);
    const uint64_t decoded = uint64_t(stride) * l.height;
    if (expandsPastBound(decoded, size, maxExpandedBytes)) return refuse("picture too large for its file");

    Palette palette{};  // entries the file does not give are black
    if (l.bits <= 8) {
        const uint64_t held = std::min({l.tableEntries, (start - l.tableStart) / l.entrySize, uint64_t(256)});
        if (held == 0) return PictureResult::failure(PictureError::kBmpPalette, "no colour table");
        for (size_t k = 0; k < held; ++k) {
            const uint8_t* e = bytes.data() + l.tableStart + k * l.entrySize;
            palette[k] = {e[2], e[1], e[0]};
        }
    }

    PictureResult r;
    r.picture.width = l.width;
    r.picture.height = l.height;
    r.picture.channels = 3;
    r.picture.pixels = std::move(reuse);
    r.picture.pixels.resize(size_t(decoded));
    if (r.picture.pixels.empty()) return r;  // no rows, or rows of no pixels
    uint8_t* dst = r.picture.pixels.data();
    const uint8_t* src = bytes.data() + start;
    const size_t pixelBytes = size_t(l.width) * 3, pad = stride - pixelBytes;

    if (runLength) {
        // Skipped pixels keep colour 0.
        for (uint32_t y = 0; y < l.height; ++y) {
            uint8_t* row = dst + y * stride;
            for (uint32_t x = 0; x < l.width; ++x) std::memcpy(row + 3 * x, palette[0].data(), 3);
            std::memset(row + pixelBytes, 0, pad);
        }
        // note: the codes end the data, not `biSizeImage`, which tools get wrong.
        if (!decodeRunLength({src, size_t(size - start)}, l.compression == kBiRle4, palette, r.picture))
            return refuse("run-length data cut short");
        return r;
    }
    if (l.bits == 24 && !l.topDown && pad == 0) {
        // Stored rows have no padding either: one pass over the whole picture.
        swapRedBlue(src, dst, size_t(l.width) * l.height, 3);
        return r;
    }
    for (uint32_t y = 0; y < l.height; ++y) {
        // Rows come out bottom-up whatever order they were stored in.
        const uint8_t* in = src + size_t(l.topDown ? l.height - 1 - y : y) * inStride;
        uint8_t* row = dst + y * stride;
        decodeRow(l, palette, in, row);
        std::memset(row + pixelBytes, 0, pad);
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
