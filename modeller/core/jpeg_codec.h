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
// header declares a side over kMaxPictureSide, or when the memory a picture
// takes goes past `maxExpandedBytes` while being more than the JPEG's own
// bytes (expandsPastBound).  That memory is the decoded picture (four bytes
// a pixel) and, for a picture coded in more than one scan (progressive
// ones, and sequential ones that code each channel on its own), libjpeg's
// buffer of every block's coefficients (128 bytes an 8 x 8 block of each
// channel: 6 bytes a pixel for colour at full resolution, 3 at 4:2:0).  A
// picture is refused on its headers, before the decoder or we allocate for it.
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

// How the encoder splits the coded data into scans.
enum class JpegScans {
    kOne,          // one scan holding every channel (baseline)
    kProgressive,  // a series of scans, each refining the whole picture
    kPerChannel,   // one whole scan for each channel in turn (sequential)
};

struct JpegLayout {
    JpegScans scans = JpegScans::kOne;
    bool fullChroma = false;  // colour kept at every pixel (4:4:4), not every second one both ways (4:2:0)
};

// Encodes an RGB or RGBA picture (alpha dropped; for kCmyk an RGBA picture
// whose channels hold C, M, Y, K) at quality 1..100.
std::string encodeJpeg(const Picture& picture, int quality, JpegColour colour = JpegColour::kColour,
                       JpegLayout layout = {});

}  // namespace tavro
