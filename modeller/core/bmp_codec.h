// BMP pictures: the reader behind BMP textures and the writer of 24-bit
// pictures (blank element textures, exported textures).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture.h"

namespace tavro {

// Decodes a BMP held in memory: a 14-byte file header, an info header of
// 40 bytes or one of the longer ones that begin like it (52, 56, 108, 124),
// a colour table of `biClrUsed` 4-byte entries (skipped), then the pixel
// data at the file header's offset when that lies further on, otherwise
// right behind the table: the padded rows the sides and the depth ask for,
// whatever `biSizeImage` says.  Reads 24-bit uncompressed pictures and 32-bit ones,
// uncompressed or with the standard 8-8-8 colour masks (the fourth byte is
// dropped), stored bottom-up or top-down.  Gives an RGB picture, rows
// bottom-up.  Fails with kBmpData for every other kind (palette, run-length,
// 16-bit, OS/2 headers, a side over kMaxPictureSide) and when the pixel data
// is short, and with kBmpPalette when the colour table is short.  Never
// reads outside `bytes`.
PictureResult decodeBmp(std::span<const uint8_t> bytes, std::vector<uint8_t> reuse = {});

// Reads and decodes a BMP file; kBmpOpen when it cannot be read.
PictureResult loadBmpFile(const std::string& fileName);

// A standard 24-bit uncompressed BMP (14-byte file header, 40-byte info
// header, no colour table, rows bottom-up) of an RGB or RGBA picture
// (alpha is dropped).
std::string encodeBmp24(const Picture& picture);

// A 24-bit BMP of width x height pixels, every pixel white: the blank texture.
std::string encodeBlankBmp(uint32_t width = 512, uint32_t height = 512);

}  // namespace tavro
