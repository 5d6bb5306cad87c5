// TGA pictures: the reader behind TGA textures and the writer of the
// brush pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture.h"

namespace tavro {

// Decodes a true-colour TGA held in memory: image type 2 (uncompressed) or
// 10 (run-length packets, which may cross row ends), 24 or 32 bits a pixel.
// The image ID field is skipped and the colour map fields are not read; the
// origin bits of the image descriptor are honoured, so top-left and
// right-origin pictures come out upright and unmirrored (rows bottom-up,
// left to right); anything after the pixel data (extension area, footer) is
// ignored.  Gives RGB for 24
// bits and RGBA for 32 bits.  Fails with kTgaType, kTgaColorMapped or
// kTgaDepth for pictures of another kind, and with kTgaData when the header
// or the pixel data is short, run-length packets would run past the last
// pixel, or a run-length picture would decode to more than
// kMaxExpandedPictureBytes and more than its file (refused before its
// pixels are allocated).  Never reads or writes outside its buffers.
// `reuse`: storage whose memory the pixels may take over (content ignored).
PictureResult decodeTga(std::span<const uint8_t> bytes, std::vector<uint8_t> reuse = {});

// Reads and decodes a TGA file: kTgaNotFound when no such file exists,
// kTgaData when it exists but cannot be read.
PictureResult loadTgaFile(const std::string& fileName);

struct TgaWriteOptions {
    bool runLength = false;    // image type 10 instead of 2
    std::string_view imageId;  // the image ID field (at most 255 bytes)
    bool footer = true;        // the 26-byte TGA 2.0 footer with no extension area
};

// A TGA of an RGB (24-bit) or RGBA (32-bit, 8 alpha bits) picture, rows
// bottom-up (origin lower left).
std::string encodeTga(const Picture& picture, const TgaWriteOptions& options = {});

}  // namespace tavro
