#include "marker_scan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fardel {

bool scanMarkers(std::string_view image, std::size_t from, std::size_t to, std::vector<std::uint64_t>& starts,
                 std::vector<std::uint64_t>& ends, std::size_t limit)
{
    const auto* d = reinterpret_cast<const unsigned char*>(image.data());
    const std::size_t n = image.size();
    if (n < 4) return true;
    // note: a marker at p needs p + 4 <= n.
    const std::size_t last = std::min(to, n - 3);
    std::size_t p = from;

    // Records position q when "?O!#" there starts with 'S' or 'E'.
    auto record = [&](std::size_t q) {
        if (d[q + 1] != 'O' || d[q + 2] != '!' || d[q + 3] != '#') return true;
        if (d[q] == 'S') {
            starts.push_back(q);
        } else if (d[q] == 'E') {
            ends.push_back(q);
        } else {
            return true;
        }
        return starts.size() + ends.size() <= limit;
    };

#if defined(__SSE2__)
    // Sixteen candidate positions at a time: lane b stands for p + b and tests
    // the three shared bytes "O!#" behind it.
    const __m128i kO = _mm_set1_epi8('O');
    const __m128i kBang = _mm_set1_epi8('!');
    const __m128i kHash = _mm_set1_epi8('#');
    while (p + 16 <= last) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 2));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 3));
        const __m128i hit = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, kO), _mm_cmpeq_epi8(b, kBang)),
                                          _mm_cmpeq_epi8(c, kHash));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask != 0) {
            if (!record(p + static_cast<std::size_t>(__builtin_ctz(mask)))) return false;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p < last; ++p) {
        if (!record(p)) return false;
    }
    return true;
}

}  // namespace fardel
