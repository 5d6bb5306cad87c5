// libFuzzer target: the BMP reader (textures and height maps alike) on
// arbitrary bytes must never crash, hang or touch memory outside its
// buffers; a decoded picture must have exactly the size its header promises,
// and decoding into storage left from another picture gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bmp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A smaller bound on decoded bytes than the program's keeps each run fast.
    constexpr size_t kBound = size_t(16) << 20;
    const tavro::PictureResult r = tavro::decodeBmpBounded({data, size}, kBound);
    if (!r.ok()) return 0;
    if (r.picture.channels != 3 || r.picture.pixels.size() != r.picture.rowStride() * r.picture.height)
        std::abort();
    const tavro::PictureResult again =
        tavro::decodeBmpBounded({data, size}, kBound, std::vector<uint8_t>(size % 97 + 1, 0xA5));
    if (!again.ok() || again.picture.pixels != r.picture.pixels) std::abort();
    return 0;
}
