/*
 * Renders a shaded clay sphere over a vertical blue-to-black gradient as a complete 24-bit BMP
 * file. drawWizardPicture writes both headers, then averages a 3 x 3 grid of colourAt samples per
 * pixel and writes BGR rows bottom-up with 4-byte padding.
 */
#include "wizard_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fardel::assets {
namespace {

// Both helpers write little-endian, as BMP headers require.
void put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Colour (0..1) at a point, x right and y down in pixels.
void colourAt(double x, double y, int width, int height, double rgb[3])
{
    // Background: a vertical band from steel blue to near black.
    const double t = y / height;
    rgb[0] = 0.16 * (1 - t) + 0.04 * t;
    rgb[1] = 0.36 * (1 - t) + 0.06 * t;
    rgb[2] = 0.62 * (1 - t) + 0.12 * t;
    // The sphere, lit from the upper left, with a soft highlight.
    const double cx = width * 0.5, cy = height * 0.42, r = width * 0.36;
    const double nx = (x - cx) / r, ny = (y - cy) / r;
    const double d2 = nx * nx + ny * ny;
    // Outside the sphere, the background gradient already in rgb is kept.
    if (d2 > 1) return;
    const double nz = std::sqrt(1 - d2);
    // This light vector is close to unit length (about 0.998), so its dot product with the normal
    // is used as the diffuse term without normalising.
    const double lx = -0.45, ly = -0.55, lz = 0.70;
    const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
    const double highlight = std::pow(std::max(0.0, nz * 0.9 - nx * 0.3 - ny * 0.3), 24);
    const double clay[3] = {0.80, 0.62, 0.48};
    for (int c = 0; c < 3; ++c) rgb[c] = std::min(1.0, clay[c] * (0.18 + 0.82 * diffuse) + 0.5 * highlight);
}

}  // namespace

std::string drawWizardPicture(int width, int height)
{
    // Rounds 3 bytes per pixel up to a multiple of four: width 164 gives 492 with no padding, and
    // width 5 gives 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::string out;
    out += "BM";
    put32(out, 54 + pixelBytes);
    put32(out, 0);
    // Pixel data starts right after the 14-byte file header and the 40-byte info header.
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, pixelBytes);
    // 2835 pixels per metre is about 72 dots per inch.
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    constexpr int kSamples = 3;
    // Row height-1, the bottom of the picture, is written first, since a positive height in the
    // header means rows run bottom-up.
    for (int row = height - 1; row >= 0; --row) {  // bottom-up
        std::size_t written = 0;
        for (int col = 0; col < width; ++col) {
            double sum[3] = {0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    double rgb[3];
                    colourAt(col + (sx + 0.5) / kSamples, row + (sy + 0.5) / kSamples, width, height, rgb);
                    for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
                }
            }
            for (int c = 2; c >= 0; --c) {  // BGR
                out.push_back(static_cast<char>(std::lround(255 * sum[c] / (kSamples * kSamples))));
            }
            written += 3;
        }
        out.append(rowBytes - written, '\0');
    }
    return out;
}

}  // namespace fardel::assets
