// BMP pictures of every kind common tools write, read for the height map
// (textures keep the narrower reader of bmp_codec.h).
//
//   offset 0    file header, 14 bytes: "BM", size, reserved, bfOffBits
//   offset 14   info header: 12 bytes (OS/2 core: 16-bit sides, no
//               compression, 3-byte colour table entries) or 40 bytes and
//               the longer ones that begin like it (52, 56, 108, 124)
//               then, for bit fields behind a 40-byte header, the red,
//               green and blue masks (and alpha for kind 6)
//               colour table: `biClrUsed` entries (2^bits when 0 for 1, 4
//               and 8 bits), blue, green, red, unused
//   bfOffBits   pixel data, when that lies further on; otherwise right
//               behind the colour table
//
// Kinds read: 1, 4 and 8 bits through the colour table, uncompressed, and
// 8 and 4 bits run-length encoded; 16 bits (5-5-5, or any masks as bit
// fields); 24 bits; 32 bits (8-8-8, or any masks).  Rows bottom-up, or
// top-down for a negative height (not for run-length data).  Alpha is
// dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "picture.h"

namespace tavro {

// Most bytes a picture may decode to beyond the size of its own file: a
// few bytes of run-length data or of a 1-bit picture can ask for a huge
// picture.  24- and 32-bit pictures, which take as many bytes in the file,
// are held only by kMaxPictureSide.
inline constexpr size_t kMaxExpandedBmpBytes = size_t(1) << 30;

// Decodes a BMP of any kind above into an RGB picture, rows bottom-up
// (the form of decodeBmp; for the pictures decodeBmp reads the two give the
// same pixels).  Errors:
//   kBmpData    a short header, a kind not listed above, a side over
//               kMaxPictureSide, a picture over `maxExpandedBytes` decoded
//               bytes that is larger than its file, uncompressed rows
//               missing, run-length data cut inside a code or ending
//               before its end code and the picture's last pixel
//   kBmpPalette the colour table runs past the end of the file and no
//               pixel offset says where the pixels are instead, or a
//               picture of 1, 4 or 8 bits has no table entry at all
// Colour table entries that the file does not hold (a table cut by the
// pixel offset) and indices beyond the table read as black.  Run-length
// data: pixels that it skips (line ends, deltas, an early end) take colour
// 0 of the table; runs past a row's end are clipped and codes beyond the
// top row ignored.  Never reads outside `bytes`.
PictureResult decodeAnyBmp(std::span<const uint8_t> bytes, size_t maxExpandedBytes = kMaxExpandedBmpBytes);

// Reads and decodes a BMP file of any kind; kBmpOpen when it cannot be read.
PictureResult loadAnyBmpFile(const std::string& fileName);

}  // namespace tavro
