// libFuzzer target: a height-map picture of arbitrary bytes, sampled for a
// surface and texture coordinates also taken from the input, must never
// crash or read outside the picture or the grid, and every height lies in
// 0 .. 1677 (the brightest 24-bit colour div 10000).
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
    const tavro::PictureResult r = tavro::decodeBmp({data + 18, size - 18});
    if (!r.ok()) return 0;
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
