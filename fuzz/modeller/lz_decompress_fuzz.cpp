// Feeds arbitrary bytes to the LZ stream and block decoders; whatever they
// accept must pack and unpack again to the same content, and any input must
// also survive a round trip through the encoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lz_codec.h"

using namespace tavro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> input(data, size);

    std::vector<uint8_t> content;
    if (DecompressStream(input, content) == LzError::None) {
        std::vector<uint8_t> again, back;
        CompressStream(content, again);
        if (DecompressStream(again, back) != LzError::None || back != content) __builtin_trap();
    } else if (!content.empty()) {
        __builtin_trap();  // a refused stream leaves the destination alone
    }

    std::vector<uint8_t> block;
    (void)LzDecompress(input, block);

    // The same bytes as the body of a block that states a long content, so
    // that the decoder takes its unchecked whole-group path far from the end.
    if (size >= 100) {
        const size_t length = std::min<size_t>(size * 90, 1 << 20);
        std::vector<uint8_t> body = {uint8_t(length), uint8_t((length & 0x7FFF) >> 8 | 0x80),
                                     uint8_t(length >> 15), uint8_t(length >> 23)};
        body.insert(body.end(), data, data + size);
        std::vector<uint8_t> content;
        (void)LzDecompress(body, content);
    }

    // The encoder on the raw bytes.
    std::vector<uint8_t> packed, unpacked;
    LzCompress(input, packed);
    if (packed.size() > LzCompressBound(size)) __builtin_trap();
    if (LzDecompress(packed, unpacked) != LzError::None || unpacked.size() != size) __builtin_trap();
    for (size_t i = 0; i < size; ++i) {
        if (unpacked[i] != data[i]) __builtin_trap();
    }
    return 0;
}
