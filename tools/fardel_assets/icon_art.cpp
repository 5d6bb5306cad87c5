/*
 * Draws a brown parcel from a colour function over the unit square and packs it as a 32-bit icon
 * image. drawParcelIcon averages 4 x 4 parcelAt samples per pixel, then writes a BITMAPINFOHEADER,
 * the BGRA rows and a one-bit AND mask taken from the averaged alpha. parcelIconSet repeats this
 * at each shipped size.
 */
#include "icon_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fardel::assets {
namespace {

struct Rgba {
    double r, g, b, a;
};

// Colour of the parcel at a point of the unit square (y down); alpha 0 outside.
Rgba parcelAt(double x, double y)
{
    const Rgba kraft{0.78, 0.55, 0.30, 1}, kraftDark{0.55, 0.36, 0.18, 1}, string{0.96, 0.92, 0.80, 1},
        outline{0.30, 0.18, 0.08, 1};
    // The bow: two loops above the box's top edge.
    for (double cx : {0.40, 0.60}) {
        // Dividing the x offset by 1.3 stretches each loop sideways into an ellipse. The string
        // ring is tested before its wider outline ring, so only the thin margins on either side
        // come out as outline.
        const double d = std::hypot((x - cx) / 1.3, y - 0.20);
        if (d < 0.10 && d > 0.05) return string;
        if (d <= 0.11 && d >= 0.04) return outline;
    }
    // The box, with rounded corners and a shaded right side.
    const double left = 0.12, right = 0.88, top = 0.26, bottom = 0.90, radius = 0.08;
    // These measure how far the point lies outside the rectangle shrunk by radius on every side.
    // Minus radius, edge is negative inside the rounded box and positive outside.
    const double qx = std::max({left + radius - x, 0.0, x - (right - radius)});
    const double qy = std::max({top + radius - y, 0.0, y - (bottom - radius)});
    const double edge = std::hypot(qx, qy) - radius;
    if (edge > 0) return {0, 0, 0, 0};
    if (edge > -0.035) return outline;
    // The string crossing the box.
    if (std::abs(x - 0.5) < 0.045 || std::abs(y - 0.55) < 0.045) return string;
    return x > 0.66 ? kraftDark : kraft;
}

}  // namespace

IconImage drawParcelIcon(int size)
{
    constexpr int kSamples = 4;
    IconImage image;
    // The size is cast to one byte, so it must stay within 1..255.
    image.width = static_cast<std::uint8_t>(size);
    image.height = static_cast<std::uint8_t>(size);
    image.planes = 1;
    image.bitCount = 32;

    std::string& d = image.data;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](std::uint16_t v) {
        d.push_back(static_cast<char>(v & 0xFF));
        d.push_back(static_cast<char>(v >> 8));
    };
    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    put32(40);
    put32(static_cast<std::uint32_t>(size));
    put32(static_cast<std::uint32_t>(size * 2));
    put16(1);
    put16(32);
    // These are compression, image size, resolution and palette counts, all zero, completing the
    // 40 bytes.
    for (int i = 0; i < 6; ++i) put32(0);

    std::vector<bool> transparent(static_cast<std::size_t>(size * size));
    for (int row = size - 1; row >= 0; --row) {  // bottom-up
        for (int col = 0; col < size; ++col) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba c =
                        parcelAt((col + (sx + 0.5) / kSamples) / size, (row + (sy + 0.5) / kSamples) / size);
                    // Colours are weighted by alpha, so clear samples add nothing to the colour
                    // sum and only lower the coverage.
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            }
            const double n = kSamples * kSamples;
            const double a = sum.a / n;
            // Dividing by the alpha sum gives the coverage-weighted colour. For example, 8 of 16
            // kraft samples give red 0.78 * 255 = 199 and alpha 128. A pixel with no coverage gets
            // 0 instead of dividing by zero.
            auto channel = [&](double premultiplied) {
                return static_cast<char>(
                    a > 0 ? std::lround(255 * std::clamp(premultiplied / sum.a, 0.0, 1.0)) : 0);
            };
            d.push_back(channel(sum.b));
            d.push_back(channel(sum.g));
            d.push_back(channel(sum.r));
            d.push_back(static_cast<char>(std::lround(255 * a)));
            transparent[static_cast<std::size_t>(row * size + col)] = a < 0.5;
        }
    }
    // AND mask: one bit per pixel, rows padded to 32 bits, bottom-up.
    const int stride = ((size + 31) / 32) * 4;
    // Width 16 gives a stride of 4 bytes and width 48 gives 8. The leftmost pixel of each byte
    // takes bit 0x80.
    for (int row = size - 1; row >= 0; --row) {
        std::string bits(static_cast<std::size_t>(stride), '\0');
        for (int col = 0; col < size; ++col) {
            if (transparent[static_cast<std::size_t>(row * size + col)])
                bits[col / 8] |= static_cast<char>(0x80 >> (col % 8));
        }
        d += bits;
    }
    return image;
}

std::vector<IconImage> parcelIconSet()
{
    std::vector<IconImage> set;
    for (int size : {16, 24, 32, 48, 64}) set.push_back(drawParcelIcon(size));
    return set;
}

}  // namespace fardel::assets
