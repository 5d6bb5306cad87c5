// libFuzzer target: the JPEG reader (libjpeg-turbo underneath) on arbitrary
// bytes must never crash, hang or touch memory outside its buffers.
// Pictures that take over 4 MB (a million pixels decoded; fewer when coded
// in several scans, whose coefficients count too) are refused here, far
// below the reader's own bound, so each run stays fast.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tavro::PictureResult r = tavro::decodeJpeg({data, size}, size_t(4) << 20);
    if (r.ok() && r.picture.pixels.size() != size_t(r.picture.width) * r.picture.height * 4) std::abort();
    return 0;
}
