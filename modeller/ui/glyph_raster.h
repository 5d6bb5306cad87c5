// Glyph bitmaps of the bitmap fonts the GL surfaces draw their labels with.
#pragma once

#include <vector>

#include "fonts.h"

namespace tavro {

// The 256 glyphs of codes 0..255 (Latin-1) of "Arial" at `pixelHeight`,
// rendered without antialiasing.  Codes without a visible glyph (control
// codes, the blank) get an empty bitmap with their advance.
std::vector<GlyphBitmap> rasterizeFont(int pixelHeight);

}  // namespace tavro
