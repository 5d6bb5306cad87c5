// Bitmap-font text in the current surface: 256 display lists, one per
// character code, built from glyph bitmaps the window layer rasterizes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "scene.h"

namespace tavro {

// One glyph in glBitmap layout: rows bottom-up, each row ceil(width / 8)
// bytes, most significant bit first, no row padding (unpack alignment 1).
// xorig/yorig place the bitmap relative to the raster position, advance
// moves the raster position after it is drawn.
struct GlyphBitmap {
    int width = 0, height = 0;
    float xorig = 0, yorig = 0, advance = 0;
    std::vector<uint8_t> bits;
};

// Builds 256 display lists (character codes 0..255, glyphs[code]) in the
// current surface and stores their first list number in
// currentSurface().fontBase and scene.FontBase; returns it.
// Fails (shows "Error fonts! Error 41", returns 0, leaves FontBase as it
// was) when there are not exactly 256 glyphs, a glyph's bits are shorter
// than its size needs, or no lists can be generated.
uint32_t BuildFont(Scene& scene, const std::vector<GlyphBitmap>& glyphs);

// Draws the text at the current raster position with the current surface's
// font lists (scene.FontBase when no surface is current).  Codes above 255
// have no glyph and draw nothing.
void PrintText(const Scene& scene, std::u16string_view text);

// Draws the text in grey (0.5, 0.5, 0.5) at raster position (x, y) with
// lighting and 2D texturing off; lighting is switched on again afterwards,
// texturing stays off.  The current matrix is saved and restored.
void DrawText2D(const Scene& scene, std::u16string_view text, int x, int y);

}  // namespace tavro
