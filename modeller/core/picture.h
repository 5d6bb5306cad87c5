// Decoded pictures as the texture code hands them to GL, the named errors
// of the picture readers and the message each error is shown with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavro {

// A decoded picture: 8 bits a channel, RGB (3 bytes a pixel) or RGBA (4),
// rows from the bottom of the picture up, each row starting at a multiple
// of 4 bytes (GL's default unpack alignment; pad bytes are zero).
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;  // 3 or 4
    std::vector<uint8_t> pixels;

    // Bytes from one row to the next: width x channels rounded up to 4.
    size_t rowStride() const { return paddedRowSize(width, channels); }
    // Row size of `width` pixels of `channels` bytes padded to a multiple of 4.
    static size_t paddedRowSize(size_t width, size_t channels) { return (width * channels + 3) & ~size_t(3); }
};

// Largest width and height a texture can take (its sizes are 16-bit).
inline constexpr uint32_t kMaxPictureSide = 65535;

// Most bytes a picture may decode to beyond the size of its own file: a
// few bytes of compressed data (run-length codes, a 1-bit picture, a JPEG
// frame header) can ask for a picture of many gigabytes.  Readers refuse
// such a picture before they allocate anything.
inline constexpr size_t kMaxExpandedPictureBytes = size_t(1) << 30;

// Whether a picture of `decodedBytes` read from a file of `fileBytes` goes
// past `maxExpandedBytes` (kMaxExpandedPictureBytes unless a caller such as
// a fuzz target asks for less).  note: a picture no larger than its file
// passes: its bytes are in memory already.
inline bool expandsPastBound(uint64_t decodedBytes, uint64_t fileBytes, uint64_t maxExpandedBytes)
{
    return decodedBytes > maxExpandedBytes && decodedBytes > fileBytes;
}

// Why a picture could not be read.  Each maps to one message text and caption.
enum class PictureError {
    kNone,
    kBmpOpen,         // the BMP file cannot be opened
    kBmpPalette,      // the colour table is short
    kBmpData,         // the pixel data is short, or the BMP is of a kind we do not read
    kJpegRead,        // the JPEG file cannot be read or decoded
    kTgaNotFound,     // the TGA file does not exist
    kTgaType,         // image type other than 2 and 10
    kTgaColorMapped,  // colour map type other than 0
    kTgaDepth,        // depth other than 24 and 32 bits
    kTgaData,         // the pixel data is short, overruns or the file cannot be read
};

// A picture or the reason there is none.
struct PictureResult {
    Picture picture;
    PictureError error = PictureError::kNone;
    std::string detail;  // the decoder's own words, when it has any (not shown to the user)

    bool ok() const { return error == PictureError::kNone; }

    // A refused picture with the decoder's own words.
    static PictureResult failure(PictureError error, const char* detail)
    {
        PictureResult r;
        r.error = error;
        r.detail = detail;
        return r;
    }
};

struct PictureMessage {
    std::string text;
    std::string caption;
};

// The message box text and caption that report `error` for the file named
// `fileName` (the name as the user or the caller gave it).
PictureMessage pictureErrorMessage(PictureError error, const std::string& fileName);

// The whole content of a file; false when it cannot be opened or read.
bool readWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes);

// Copies `count` pixels of `bytesPerPixel` (3 or 4) bytes from `src` to
// `dst`, exchanging the first and third byte of each (BGR(A) <-> RGB(A)).
// `src` and `dst` may be the same buffer, but must not overlap otherwise.
void swapRedBlue(const uint8_t* src, uint8_t* dst, size_t count, int bytesPerPixel);

// Little-endian readers for header fields; `p` must hold the bytes.
inline uint16_t readLE16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace tavro
