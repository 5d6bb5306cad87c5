/*
 * Supplies the drawing pieces the asset generators combine. renderPicture turns a shading function
 * into stored pixels by supersampling, smoothstep, hashNoise and valueNoise give repeatable smooth
 * randomness, and textCovers with textWidth test coverage of a small built-in bitmap font, so text
 * can be drawn through the same shading callback. No state is kept between calls apart from the
 * constant glyph table.
 */
#include "picture_canvas.h"

#include <algorithm>
#include <cmath>

namespace tavro::assetgen {

Picture renderPicture(uint32_t width, uint32_t height, uint32_t channels, int ss,
                      const std::function<Rgba(double x, double y)>& shade)
{
    Picture pic;
    pic.width = width;
    pic.height = height;
    pic.channels = channels;
    pic.pixels.assign(pic.rowStride() * height, 0);
    // inv turns the summed alpha into the mean coverage over all ss × ss samples; with ss = 4 it
    // is 1/16.
    const double inv = 1.0 / (ss * ss);
    for (uint32_t py = 0; py < height; ++py) {
        // Top-down drawing coordinates, bottom-up storage.
        uint8_t* row = pic.pixels.data() + size_t(height - 1 - py) * pic.rowStride();
        for (uint32_t px = 0; px < width; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    // Samples sit at the centres of an ss × ss grid inside the pixel: with ss = 2,
                    // pixel 3 is sampled at 3.25 and 3.75.
                    const Rgba c = shade(px + (sx + 0.5) / ss, py + (sy + 0.5) / ss);
                    // Colour is summed weighted by alpha and later divided by the total alpha, so
                    // clear samples do not darken edges: one opaque red sample and three clear
                    // black ones give pure red with alpha 0.25, stored as 64.
                    r += c[0] * c[3];
                    g += c[1] * c[3];
                    b += c[2] * c[3];
                    a += c[3];
                }
            }
            auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
            uint8_t* p = row + size_t(px) * channels;
            // A pixel with no coverage at all gets colour 0 instead of a division by zero.
            const double norm = a > 0 ? 1.0 / a : 0.0;
            p[0] = byte(r * norm);
            p[1] = byte(g * norm);
            p[2] = byte(b * norm);
            // With 3 channels the coverage is dropped and the colour stays the alpha-weighted
            // mean, not blended over any background.
            if (channels == 4) p[3] = byte(a * inv);
        }
    }
    return pic;
}

double smoothstep(double edge0, double edge1, double x)
{
    // Clamped Hermite curve: 0 at or below edge0, 1 at or above edge1, and 0.5 halfway between,
    // with zero slope at both ends.
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double hashNoise(int x, int y, uint32_t seed)
{
    // Each coordinate and the seed are multiplied by their own constant and XORed together, then
    // alternating shift-XOR and multiply rounds mix the bits.
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The top 24 bits divided by 2^24 give a value in [0, 1) in steps of 2^-24, the largest being
    // 1 - 2^-24.
    return (h >> 8) * (1.0 / 16777216.0);
}

double valueNoise(double x, double y, uint32_t seed)
{
    // floor rather than truncation puts negative coordinates in the right cell: x = -0.25 gives
    // cell -1 and fraction 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double tx = smoothstep(0, 1, x - fx), ty = smoothstep(0, 1, y - fy);
    const double a = hashNoise(ix, iy, seed), b = hashNoise(ix + 1, iy, seed);
    const double c = hashNoise(ix, iy + 1, seed), d = hashNoise(ix + 1, iy + 1, seed);
    // Bilinear blend of the four corner hashes with smoothstepped weights, so the result equals
    // the corner hash at integer points and has zero slope there, which hides the cell grid.
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

namespace {

struct Glyph {
    char c;
    std::array<const char*, 7> rows;
};

// 5 x 7 capitals and digits, '#' = ink.
constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
};

// Linear search; characters without a glyph, including space and lower case, give nullptr and so
// draw nothing.
const Glyph* findGlyph(char c)
{
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

}  // namespace

bool textCovers(std::string_view text, double x, double y)
{
    if (x < 0 || y < 0 || y >= 7) return false;
    // Glyphs advance 6 units, 5 wide plus a 1-unit gap: x = 13.5 falls in glyph 2 at column 1.
    const size_t index = size_t(x / 6);
    if (index >= text.size()) return false;
    const int gx = int(x - 6.0 * index), gy = int(y);
    // Column 5 of each 6-unit cell is the gap between glyphs and is never inked.
    if (gx >= 5) return false;
    const Glyph* g = findGlyph(text[index]);
    return g && g->rows[gy][gx] == '#';
}

double textWidth(std::string_view text)
{
    // The gap after the last glyph is not counted: "AB" is 11 units wide.
    return text.empty() ? 0 : 6.0 * text.size() - 1;
}

}  // namespace tavro::assetgen
