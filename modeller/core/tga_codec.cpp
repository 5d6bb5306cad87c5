#include "tga_codec.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tavro {

namespace {

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTypeRaw = 2;
constexpr uint8_t kTypeRunLength = 10;

// Writes decoded pixels one after another into the padded rows of a picture.
class PixelCursor {
public:
    PixelCursor(Picture& picture, int bytesPerPixel)
        : base_(picture.pixels.data()),
          stride_(picture.rowStride()),
          width_(picture.width),
          bpp_(bytesPerPixel),
          left_(uint64_t(picture.width) * picture.height)
    {
    }

    uint64_t left() const { return left_; }

    // Copies `count` stored pixels (count <= left()), exchanging red and blue.
    void copy(const uint8_t* src, uint64_t count)
    {
        while (count > 0) {
            const uint32_t n = segment(count);
            swapRedBlue(src, rowAt(), n, bpp_);
            src += size_t(n) * bpp_;
            advance(n, count);
        }
    }

    // Writes `count` copies (count <= left()) of one stored pixel.
    void fill(const uint8_t* stored, uint64_t count)
    {
        uint8_t px[4] = {};
        swapRedBlue(stored, px, 1, bpp_);
        while (count > 0) {
            const uint32_t n = segment(count);
            uint8_t* dst = rowAt();
            if (bpp_ == 4) {
                for (uint32_t i = 0; i < n; ++i) std::memcpy(dst + 4 * i, px, 4);
            } else {
                for (uint32_t i = 0; i < n; ++i) std::memcpy(dst + 3 * i, px, 3);
            }
            advance(n, count);
        }
    }

private:
    uint32_t segment(uint64_t count) const { return uint32_t(std::min<uint64_t>(count, width_ - column_)); }
    uint8_t* rowAt() const { return base_ + row_ * stride_ + size_t(column_) * bpp_; }
    void advance(uint32_t n, uint64_t& count)
    {
        count -= n;
        left_ -= n;
        column_ += n;
        if (column_ == width_) {
            column_ = 0;
            ++row_;
        }
    }

    uint8_t* base_;
    size_t stride_;
    uint32_t width_;
    int bpp_;
    uint64_t left_;
    size_t row_ = 0;
    uint32_t column_ = 0;
};

// Image descriptor bits 4 and 5: pixels stored right to left, rows stored
// top to bottom.
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopToBottom = 0x20;

// Puts rows decoded in stored order into the picture's own order: bottom
// row first, each row left to right.
void orient(Picture& picture, uint8_t descriptor)
{
    const size_t stride = picture.rowStride();
    const size_t bpp = picture.channels;
    if (picture.pixels.empty()) return;  // no rows, or rows of no pixels
    if (descriptor & kTopToBottom) {
        std::vector<uint8_t> row(stride);
        for (uint32_t a = 0, b = picture.height; a + 1 < b; ++a, --b) {
            uint8_t* top = picture.pixels.data() + size_t(a) * stride;
            uint8_t* bottom = picture.pixels.data() + size_t(b - 1) * stride;
            std::memcpy(row.data(), top, stride);
            std::memcpy(top, bottom, stride);
            std::memcpy(bottom, row.data(), stride);
        }
    }
    if (descriptor & kRightToLeft) {
        for (uint32_t y = 0; y < picture.height; ++y) {
            uint8_t* px = picture.pixels.data() + size_t(y) * stride;
            for (uint32_t a = 0, b = picture.width; a + 1 < b; ++a, --b)
                std::swap_ranges(px + a * bpp, px + (a + 1) * bpp, px + (b - 1) * bpp);
        }
    }
}

}  // namespace

PictureResult decodeTga(std::span<const uint8_t> bytes, std::vector<uint8_t> reuse)
{
    if (bytes.size() < kHeaderSize) return PictureResult::failure(PictureError::kTgaData, "short header");
    const uint8_t* h = bytes.data();
    const uint8_t idLength = h[0];
    const uint8_t colorMapType = h[1];
    const uint8_t imageType = h[2];
    const uint32_t width = readLE16(h + 12);
    const uint32_t height = readLE16(h + 14);
    const uint8_t depth = h[16];

    if (imageType != kTypeRaw && imageType != kTypeRunLength)
        return PictureResult::failure(PictureError::kTgaType, "not a true-colour picture");
    if (colorMapType != 0)
        return PictureResult::failure(PictureError::kTgaColorMapped, "colour-mapped picture");
    if (depth != 24 && depth != 32)
        return PictureResult::failure(PictureError::kTgaDepth, "not 24 or 32 bits a pixel");
    const int bpp = depth / 8;

    size_t pos = kHeaderSize + idLength;
    if (pos > bytes.size()) return PictureResult::failure(PictureError::kTgaData, "short image ID field");
    const uint64_t pixelCount = uint64_t(width) * height;
    const size_t available = bytes.size() - pos;
    const uint8_t* src = bytes.data() + pos;

    // Refuse before allocating when the file cannot possibly hold the picture:
    // a run packet of 1 + bpp bytes covers at most 128 pixels.
    if (imageType == kTypeRaw) {
        if (pixelCount * bpp > available)
            return PictureResult::failure(PictureError::kTgaData, "short pixel data");
    } else if ((pixelCount + 127) / 128 * (1 + bpp) > available) {
        return PictureResult::failure(PictureError::kTgaData, "short run-length data");
    } else if (expandsPastBound(uint64_t(Picture::paddedRowSize(width, size_t(bpp))) * height, bytes.size(),
                                kMaxExpandedPictureBytes)) {
        // note: packets of five bytes give 128 pixels each, so a file that
        // passes the test above may still ask for a hundred times its size.
        return PictureResult::failure(PictureError::kTgaData, "run-length picture too large for its file");
    }

    PictureResult r;
    r.picture.width = width;
    r.picture.height = height;
    r.picture.channels = uint32_t(bpp);
    r.picture.pixels = std::move(reuse);
    r.picture.pixels.resize(r.picture.rowStride() * height);
    // Pad bytes at the row ends are zero whatever the storage held.
    const size_t rowBytes = size_t(width) * bpp;
    if (r.picture.rowStride() != rowBytes) {
        for (uint32_t y = 0; y < height; ++y)
            std::memset(r.picture.pixels.data() + y * r.picture.rowStride() + rowBytes, 0,
                        r.picture.rowStride() - rowBytes);
    }
    PixelCursor out(r.picture, bpp);

    if (imageType == kTypeRaw) {
        out.copy(src, pixelCount);
        orient(r.picture, h[17]);
        return r;
    }
    // Run-length packets until the picture is full; what follows is ignored.
    size_t i = 0;
    while (out.left() > 0) {
        if (i >= available)
            return PictureResult::failure(PictureError::kTgaData, "run-length data ends early");
        const uint8_t packet = src[i++];
        const uint64_t count = (packet & 0x7F) + 1;
        if (count > out.left())
            return PictureResult::failure(PictureError::kTgaData, "run-length packet overruns the picture");
        if (packet & 0x80) {
            if (size_t(bpp) > available - i)
                return PictureResult::failure(PictureError::kTgaData, "run-length data ends early");
            out.fill(src + i, count);
            i += size_t(bpp);
        } else {
            if (count * bpp > available - i)
                return PictureResult::failure(PictureError::kTgaData, "run-length data ends early");
            out.copy(src + i, count);
            i += size_t(count * bpp);
        }
    }
    orient(r.picture, h[17]);
    return r;
}

PictureResult loadTgaFile(const std::string& fileName)
{
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec))
        return PictureResult::failure(PictureError::kTgaNotFound, "no such file");
    std::vector<uint8_t> bytes;
    if (!readWholeFile(fileName, bytes))
        return PictureResult::failure(PictureError::kTgaData, "cannot read the file");
    return decodeTga(bytes);
}

std::string encodeTga(const Picture& picture, const TgaWriteOptions& options)
{
    const int bpp = int(picture.channels);
    std::string out(kHeaderSize, '\0');
    const size_t idLength = std::min<size_t>(options.imageId.size(), 255);
    out[0] = char(idLength);
    out[2] = char(options.runLength ? kTypeRunLength : kTypeRaw);
    out[12] = char(picture.width & 0xFF);
    out[13] = char((picture.width >> 8) & 0xFF);
    out[14] = char(picture.height & 0xFF);
    out[15] = char((picture.height >> 8) & 0xFF);
    out[16] = char(bpp * 8);
    out[17] = char(bpp == 4 ? 8 : 0);  // alpha bits; origin lower left
    out.append(options.imageId.substr(0, idLength));

    // The picture's pixels in stored order (BGR(A), rows unpadded).
    std::string stored(size_t(picture.width) * picture.height * bpp, '\0');
    for (uint32_t y = 0; y < picture.height; ++y)
        swapRedBlue(picture.pixels.data() + y * picture.rowStride(),
                    reinterpret_cast<uint8_t*>(stored.data()) + size_t(y) * picture.width * bpp,
                    picture.width, bpp);

    if (!options.runLength) {
        out += stored;
    } else {
        // Greedy packets: a run of two or more equal pixels becomes a run
        // packet, everything between runs raw packets; both cross row ends.
        const size_t n = size_t(picture.width) * picture.height;
        auto same = [&](size_t a, size_t b) {
            return std::memcmp(&stored[a * bpp], &stored[b * bpp], bpp) == 0;
        };
        size_t i = 0;
        while (i < n) {
            size_t run = 1;
            while (i + run < n && run < 128 && same(i, i + run)) ++run;
            if (run >= 2) {
                out += char(0x80 | (run - 1));
                out.append(stored, i * bpp, bpp);
                i += run;
                continue;
            }
            size_t raw = 1;
            while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1))) ++raw;
            out += char(raw - 1);
            out.append(stored, i * bpp, raw * bpp);
            i += raw;
        }
    }
    if (options.footer) {
        out.append(8, '\0');  // extension area and developer directory offsets: none
        out += "TRUEVISION-XFILE.";
        out += '\0';
    }
    return out;
}

}  // namespace tavro
