// JPEG pictures through libjpeg-turbo: the reader behind JPEG textures and
// the writer our tools use for the splash and About pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picture.h"

namespace tavro {

// Decodes a JPEG held in memory at full size into an RGBA picture (alpha
// 255), rows flipped to bottom-up.  Grey-scale, colour and CMYK/YCCK
// pictures, baseline or progressive, are read.  Data that ends early
// decodes as far as it goes (the rest grey), as libjpeg does.  Fails with
// kJpegRead when the decoder gives up, after 1000 scans, when the frame
// header declares a side over kMaxPictureSide, or a picture whose decoded
// bytes (four a pixel) go past `maxExpandedBytes` while being more than
// the JPEG's own bytes (expandsPastBound); a picture is refused on its
// header, before its pixels are allocated.
// `reuse`: storage whose memory the pixels may take over (content ignored).
PictureResult decodeJpeg(std::span<const uint8_t> bytes, size_t maxExpandedBytes = kMaxExpandedPictureBytes,
                         std::vector<uint8_t> reuse = {});

// Reads and decodes a JPEG file within kMaxExpandedPictureBytes; kJpegRead
// when it cannot be read or decoded.
PictureResult loadJpegFile(const std::string& fileName);

enum class JpegColour {
    kColour,  // YCbCr from the picture's RGB
    kGrey,    // one grey channel from the picture's RGB
    kCmyk,    // the picture's four channels stored as Adobe (inverted) CMYK
};

// Encodes an RGB or RGBA picture (alpha dropped; for kCmyk an RGBA picture
// whose channels hold C, M, Y, K) at quality 1..100.
std::string encodeJpeg(const Picture& picture, int quality, JpegColour colour = JpegColour::kColour);

}  // namespace tavro
