// BMP pictures: the one reader behind BMP textures and height maps, and the
// writer of 24-bit pictures (blank element textures, exported textures).
//
//   offset 0    file header, 14 bytes: "BM", size, reserved, bfOffBits
//               (the magic and the size are not checked)
//   offset 14   info header: 12 bytes (OS/2 1.x core: 16-bit sides, no
//               compression, 3-byte colour table entries), or 40 bytes and
//               the longer ones that begin like it (52, 56, 108, 124 and
//               the OS/2 2.x 64-byte one), of which biWidth, biHeight,
//               biBitCount, biCompression and biClrUsed are read
//               then, for bit fields behind a 40-byte header, the red,
//               green and blue masks (and alpha for kind 6); the longer
//               headers hold the masks at offset 40
//               colour table: biClrUsed entries (2^bits when 0 for 1, 4
//               and 8 bits), blue, green, red (and unused but for OS/2 1.x)
//   bfOffBits   pixel data, when that lies beyond the colour table (and
//               then only there); otherwise right behind the table
//
// Kinds read: 1, 4 and 8 bits through the colour table, uncompressed, and
// 8 and 4 bits run-length encoded; 16 bits (5-5-5, or any masks as bit
// fields, 5-6-5 the common one); 24 bits; 32 bits (8-8-8, or any masks).
// Rows bottom-up, or top-down for a negative height (not for run-length
// data).  Alpha is dropped.  `biSizeImage` is not trusted: tools write it
// larger than the rows or smaller; the rows the sides and the depth ask for
// (or the run-length codes up to their end code) are what must be there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture.h"

namespace tavro {

// Decodes a BMP of any kind above held in memory into an RGB picture, rows
// bottom-up (Picture's form), into `reuse`'s storage when given.  Errors:
//   kBmpData    a short header, a kind not listed above, a side over
//               kMaxPictureSide, a picture over kMaxExpandedPictureBytes
//               decoded bytes that is larger than its file (24- and 32-bit
//               pictures, which take as many bytes in the file, are held
//               only by kMaxPictureSide), uncompressed rows
//               missing, run-length data cut inside a code or ending
//               before its end code and the picture's last pixel
//   kBmpPalette the colour table runs past the end of the file (a table
//               whose length the header does not give, that is an OS/2
//               1.x one or one of biClrUsed 0, is first cut at the pixel
//               offset when the rows fit there), or a picture of 1, 4 or
//               8 bits has no table entry at all
// Colour table entries that the file does not hold (a table cut by the
// pixel offset) and indices beyond the table read as black.  Run-length
// data: pixels that it skips (line ends, deltas, an early end) take colour 0
// of the table; runs past a row's end are clipped and codes beyond the top
// row ignored.  Never reads outside `bytes`.
PictureResult decodeBmp(std::span<const uint8_t> bytes, std::vector<uint8_t> reuse = {});

// decodeBmp with `maxExpandedBytes` in place of kMaxExpandedPictureBytes as the
// bound on a picture larger than its file (fuzzing uses a small one).
PictureResult decodeBmpBounded(std::span<const uint8_t> bytes, size_t maxExpandedBytes,
                               std::vector<uint8_t> reuse = {});

// Reads and decodes a BMP file of any kind; kBmpOpen when it cannot be read.
PictureResult loadBmpFile(const std::string& fileName);

// A standard 24-bit uncompressed BMP (14-byte file header, 40-byte info
// header, no colour table, rows bottom-up) of an RGB or RGBA picture
// (alpha is dropped).
std::string encodeBmp24(const Picture& picture);

// A 24-bit BMP of width x height pixels, every pixel white: the blank texture.
std::string encodeBlankBmp(uint32_t width = 512, uint32_t height = 512);

}  // namespace tavro
