// libFuzzer target: the TGA reader on arbitrary bytes must never crash,
// hang or touch memory outside its buffers; a decoded picture must have
// exactly the size its header promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tga_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tavro::PictureResult r = tavro::decodeTga({data, size});
    if (r.ok() && r.picture.pixels.size() != r.picture.rowStride() * r.picture.height) std::abort();
    return 0;
}
