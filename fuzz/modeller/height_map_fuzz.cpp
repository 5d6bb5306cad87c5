// libFuzzer target: a height-map picture of arbitrary bytes, read by the BMP
// reader (any kind: palette, run-length, 16-bit, masks, OS/2) and sampled
// for a surface and texture coordinates also taken from the input, must
// never crash or read outside the picture or the grid; a decoded picture has
// exactly the size its header promises; every height lies in 0 .. 1677 (the
// brightest 24-bit colour div 10000).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bmp_codec.h"
#include "height_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Surface size and four coordinates first, then the picture.
    if (size < 2 + 16) return 0;
    const int W = 1 + data[0] % 64, H = 1 + data[1] % 64;
    float uv[4];
    std::memcpy(uv, data + 2, sizeof uv);
    const std::span<const uint8_t> bmp{data + 18, size - 18};
    // A smaller bound on decoded bytes than the program's keeps each run fast.
    const tavro::PictureResult r = tavro::decodeBmpBounded(bmp, size_t(16) << 20);
    if (!r.ok()) return 0;
    if (r.picture.channels != 3 || r.picture.pixels.size() != r.picture.rowStride() * r.picture.height)
        std::abort();
    const tavro::HeightGrid grid(r.picture, W, H);
    for (int i = 0; i <= W; ++i)
        for (int j = 0; j <= H; ++j)
            if (grid.at(i, j) < 0 || grid.at(i, j) > 1677) std::abort();
    for (int k = 0; k < 4; ++k) {
        const int32_t h = grid.sample(uv[k], uv[(k + 1) % 4]);
        if (h < 0 || h > 1677) std::abort();
    }
    return 0;
}
