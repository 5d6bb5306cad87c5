// The word sum of the executable checksum: little-endian 16-bit words added
// up, fast.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A straight sum has no branch worth exploring: fuzzing builds leave it
// without coverage callbacks, which would cost one call per word.
#if defined(__clang__)
#define FARDEL_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define FARDEL_NO_COVERAGE
#endif

namespace fardel {

// The sum of the `words` little-endian 16-bit words at `d`, not folded.
FARDEL_NO_COVERAGE inline std::uint64_t sumWordsLe(const unsigned char* d, std::size_t words)
{
    constexpr std::uint64_t kLanes = 0x0000FFFF0000FFFFull;
    std::uint64_t total = 0;
    std::size_t i = 0;
    // Four words per step in two 32-bit lanes; the lanes are emptied before
    // they can carry into each other.
    while (words - i >= 4) {
        std::uint64_t lanes = 0;
        const std::size_t stop = i + std::min<std::size_t>((words - i) & ~std::size_t{3}, 4 * 16384);
        for (; i < stop; i += 4) {
            std::uint64_t x;
            std::memcpy(&x, d + 2 * i, 8);
            lanes += (x & kLanes) + ((x >> 16) & kLanes);
        }
        total += (lanes & 0xFFFFFFFF) + (lanes >> 32);
    }
    for (; i < words; ++i) total += d[2 * i] | (d[2 * i + 1] << 8);
    return total;
}

}  // namespace fardel
