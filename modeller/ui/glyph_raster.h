// Glyph bitmaps of the bitmap fonts the GL surfaces draw their labels with.
#pragma once

#include <vector>

#if __has_include("fonts.h")
#include "fonts.h"
#else
#include <cstdint>
namespace tavro {
// One glyph in glBitmap layout: rows bottom-up, ceil(width / 8) bytes per
// row, most significant bit first.
struct GlyphBitmap {
    int width = 0, height = 0;
    float xorig = 0, yorig = 0, advance = 0;
    std::vector<uint8_t> bits;
};
}  // namespace tavro
#endif

namespace tavro {

// The 256 glyphs of codes 0..255 (Latin-1) of "Arial" at `pixelHeight`,
// rendered without antialiasing.  Codes without a visible glyph (control
// codes, the blank) get an empty bitmap with their advance.
std::vector<GlyphBitmap> rasterizeFont(int pixelHeight);

}  // namespace tavro
