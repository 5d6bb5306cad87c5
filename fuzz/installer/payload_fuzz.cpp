// Block lookup and deletion on arbitrary images: the indexed image must agree
// with the plain scan, and nothing may read outside the image.
// Input: one byte n, then a name of n % 24 bytes, then the image.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t nameLength = std::min<std::size_t>(data[0] % 24, size - 1);
    const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    std::string plain(reinterpret_cast<const char*>(data + 1 + nameLength), size - 1 - nameLength);

    fardel::PayloadImage image;
    image.assign(plain);
    for (int round = 0; round < 3; ++round) {
        const auto expected = fardel::findBlockIn(plain, name);
        const auto got = image.findBlock(name);
        if (expected.has_value() != got.has_value()) std::abort();
        if (expected && (expected->blockBegin != got->blockBegin || expected->dataEnd != got->dataEnd ||
                         expected->endMarkerAt != got->endMarkerAt || expected->dataEnd > plain.size() ||
                         expected->dataBegin > expected->dataEnd))
            std::abort();
        fardel::DeleteBlock(name, plain);
        fardel::DeleteBlock(name, image);
        if (image.bytes() != plain) std::abort();
        fardel::AppendBlock(name, "x", plain);
        fardel::AppendBlock(name, "x", image);
    }
    return 0;
}
