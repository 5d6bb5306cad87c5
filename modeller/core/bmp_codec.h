// BMP pictures: the reader behind BMP textures and the writer of 24-bit
// pictures (blank element textures, exported textures).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture.h"

namespace tavro {

// Decodes a BMP held in memory: a 14-byte file header (unused), a 40-byte
// info header, a colour table of `biClrUsed` 4-byte entries (skipped), then
// `biSizeImage` bytes of pixel data (or, when that is 0, the padded rows),
// 24 bits a pixel, rows bottom-up and padded to 4 bytes.  Gives an RGB
// picture.  Fails with kBmpPalette when the colour table is short and with
// kBmpData when the pixel data is short or the picture is of another kind
// (not 24-bit, compressed, top-down, another info header size, a side over
// kMaxPictureSide).  Never reads outside `bytes`.
// `reuse`: storage whose memory the pixels may take over (content ignored).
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
