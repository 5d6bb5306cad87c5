// Small drawing helpers for the generated pictures: supersampled shading
// functions into pictures, smooth steps, a hash for repeatable noise and a
// tiny 5 x 7 bitmap font of our own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "picture.h"

namespace tavro::assetgen {

using Rgba = std::array<float, 4>;  // straight (not premultiplied) colour, 0..1

// A width x height picture with `channels` (3 or 4); every pixel averages
// ss x ss samples of shade(x, y), where (x, y) is in pixels, x to the right
// and y DOWN from the top-left corner (the picture is stored bottom-up).
// Colours are averaged weighted by alpha.
Picture renderPicture(uint32_t width, uint32_t height, uint32_t channels, int ss,
                      const std::function<Rgba(double x, double y)>& shade);

double smoothstep(double edge0, double edge1, double x);

// A repeatable pseudo-random value in [0, 1) for integer coordinates and a seed.
double hashNoise(int x, int y, uint32_t seed);

// Smooth value noise in [0, 1) at (x, y) with unit cells.
double valueNoise(double x, double y, uint32_t seed);

// Coverage (0 or 1) of the text's bitmap font at (x, y) in glyph units: the
// text starts at (0, 0), each glyph is 5 wide and 7 tall with 1 unit between
// glyphs; y grows downward.  Only capitals, digits, '.', '-' and ' ' are drawn.
bool textCovers(std::string_view text, double x, double y);

// Width of the text in glyph units.
double textWidth(std::string_view text);

}  // namespace tavro::assetgen
