#include "lz_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>

namespace tavro {

static_assert(std::endian::native == std::endian::little, "the codec reads words in place");

namespace {

constexpr size_t kSlots = 4096;
constexpr uint32_t kNoPosition = std::numeric_limits<uint32_t>::max();
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 273;   // 255 + 18
constexpr size_t kShortMatch = 17;  // longest length the 4-bit field holds (15 + 2)
constexpr size_t kTailBytes = 11;   // the last bytes are always literals
constexpr size_t kGroupTokens = 32;
// A 3-byte match token yields at most 273 bytes: no block expands further.
constexpr size_t kMaxExpansion = kMaxMatch / 3;

inline uint32_t load32(const uint8_t* p)
{
    uint32_t x;
    std::memcpy(&x, p, 4);
    return x;
}
inline uint16_t load16(const uint8_t* p)
{
    uint16_t x;
    std::memcpy(&x, p, 2);
    return x;
}
inline uint64_t load64(const uint8_t* p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}
inline void store32(uint8_t* p, uint32_t x)
{
    std::memcpy(p, &x, 4);
}
inline void store16(uint8_t* p, uint16_t x)
{
    std::memcpy(p, &x, 2);
}

// Slot of a position: depends on the low 24 bits (the first three bytes) only.
inline uint32_t slotOf(uint32_t x)
{
    return ((x >> 12) ^ x) & (kSlots - 1);
}

// The three bytes at p as the low 24 bits of a word, without reading p[3].
inline uint32_t load24(const uint8_t* p)
{
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

}  // namespace

const char* LzErrorText(LzError error)
{
    switch (error) {
        case LzError::None:
            return "no error";
        case LzError::ShortHeader:
            return "packed data too short for its length fields";
        case LzError::BadLength:
            return "packed length outside the data";
        case LzError::TooLong:
            return "stated length beyond what the block can hold";
        case LzError::Truncated:
            return "packed block cut off";
        case LzError::EmptySlot:
            return "match refers to no earlier output";
        case LzError::Overrun:
            return "packed block runs past its stated length";
    }
    return "unknown error";
}

size_t LzCompress(const uint8_t* source, size_t n, uint8_t* block)
{
    assert(n <= kLzMaxLength);
    uint8_t* out = block;
    if (n < 0x8000) {
        store16(out, uint16_t(n));
        out += 2;
        if (n == 0) return 2;
    } else {
        store16(out, uint16_t((n & 0x7FFF) | 0x8000));
        store16(out + 2, uint16_t(n >> 15));
        out += 4;
    }

    // Each slot holds a position (low half) and the four bytes found there
    // (high half), for the quick check.  note: positions fit 32 bits because
    // n < 2^31; an empty slot's position lies "ahead" of every p, so the
    // distance test refuses it.
    std::array<uint64_t, kSlots> slots;
    slots.fill(kNoPosition);

    uint8_t* control = out;  // the open group's control word
    uint32_t controlBits = 0;
    unsigned token = 0;  // tokens in the open group
    out += 4;
    // Closes a token: opens a new group after the 32nd.
    auto nextToken = [&] {
        if (++token == kGroupTokens) {
            store32(control, controlBits);
            control = out;
            controlBits = 0;
            token = 0;
            out += 4;
        }
    };

    size_t p = 0;
    if (n >= kTailBytes) {
        const size_t last = n - kTailBytes;
        while (p <= last) {
            const uint32_t x = load32(source + p);
            const uint32_t h = slotOf(x);
            const uint64_t previous = slots[h];
            slots[h] = uint64_t(x) << 32 | p;
            const uint32_t previousValue = uint32_t(previous >> 32);
            const uint32_t q32 = uint32_t(previous);
            if (((previousValue ^ x) & 0xFFFFFF) == 0 && int64_t(p) - int64_t(q32) > 2) {
                // Match: the first three bytes agree; extend while bytes agree.
                const size_t q = q32;
                const size_t maxLength = std::min(kMaxMatch, n - p - 1);
                size_t length = kMinMatch;
                for (;;) {
                    if (length + 8 <= maxLength) {
                        const uint64_t diff = load64(source + q + length) ^ load64(source + p + length);
                        if (diff == 0) {
                            length += 8;
                            continue;
                        }
                        length += size_t(std::countr_zero(diff)) / 8;
                        break;
                    }
                    while (length < maxLength && source[q + length] == source[p + length]) ++length;
                    break;
                }
                controlBits |= 1u << token;
                if (length <= kShortMatch) {
                    store16(out, uint16_t(h << 4 | (length - 2)));
                    out += 2;
                } else {
                    store16(out, uint16_t(h << 4));
                    out[2] = uint8_t(length - 18);
                    out += 3;
                }
                p += length;
            } else {
                *out++ = uint8_t(x);  // the byte at p
                ++p;
            }
            nextToken();
        }
    }
    // The tail: literals only.
    while (p < n) {
        *out++ = source[p++];
        nextToken();
    }
    store32(control, controlBits);
    assert(size_t(out - block) <= LzCompressBound(n));
    return size_t(out - block);
}

void LzCompress(std::span<const uint8_t> source, std::vector<uint8_t>& block)
{
    const size_t start = block.size();
    block.resize(start + LzCompressBound(source.size()));
    const size_t length = LzCompress(source.data(), source.size(), block.data() + start);
    block.resize(start + length);
}

LzError LzBlockLength(std::span<const uint8_t> block, size_t& length, size_t& headerSize)
{
    if (block.size() < 2) return LzError::ShortHeader;
    const uint16_t first = load16(block.data());
    if ((first & 0x8000) == 0) {
        length = first;
        headerSize = 2;
        return LzError::None;
    }
    if (block.size() < 4) return LzError::ShortHeader;
    length = size_t(first & 0x7FFF) | size_t(load16(block.data() + 2)) << 15;
    headerSize = 4;
    return LzError::None;
}

LzError LzDecompress(std::span<const uint8_t> block, std::span<uint8_t> output)
{
    size_t n = 0, headerSize = 0;
    if (LzError e = LzBlockLength(block, n, headerSize); e != LzError::None) return e;
    if (n != output.size()) return LzError::Overrun;
    const uint8_t* in = block.data() + headerSize;
    const uint8_t* const inEnd = block.data() + block.size();
    if (n == 0) return in == inEnd ? LzError::None : LzError::Overrun;
    if (n > size_t(inEnd - in) * kMaxExpansion) return LzError::TooLong;

    uint8_t* const out = output.data();
    std::array<uint32_t, kSlots> slotPosition;
    slotPosition.fill(kNoPosition);
    size_t d = 0;       // bytes decoded
    size_t hashed = 0;  // positions below this one are entered (or lie inside a match)

    // Enters the token starts from `hashed` up to and including `upTo`;
    // each needs its three bytes decoded.
    // note: a word load at p reads p[3] too, which the hash ignores; it is
    // used while p[3] lies inside the output.
    const size_t wordEnd = n >= 4 ? n - 3 : 0;  // positions below this can load a word
    auto enterUpTo = [&](size_t upTo) {
        const size_t fastEnd = std::min(upTo + 1, wordEnd);
        for (; hashed < fastEnd; ++hashed) slotPosition[slotOf(load32(out + hashed))] = uint32_t(hashed);
        for (; hashed <= upTo; ++hashed) slotPosition[slotOf(load24(out + hashed))] = uint32_t(hashed);
    };

    for (;;) {
        // Every group starts with a control word, also the empty one after a
        // full last group.
        if (inEnd - in < 4) return LzError::Truncated;
        const uint32_t control = load32(in);
        in += 4;
        if (in == inEnd) break;
        unsigned i = 0;
        while (i < kGroupTokens) {
            const uint32_t rest = control >> i;
            if ((rest & 1) == 0) {
                // A run of literals, up to the next match bit or the group's end.
                size_t run = rest == 0 ? kGroupTokens - i : size_t(std::countr_zero(rest));
                run = std::min(run, size_t(inEnd - in));
                if (run > n - d) return LzError::Overrun;
                std::memcpy(out + d, in, run);
                const uint8_t* const literals = in;
                const size_t first = d;
                in += run;
                d += run;
                i += unsigned(run);
                // A literal's position is entered once the two bytes after it
                // exist.  Positions inside the run hash their bytes from the
                // input, where they were not just stored.
                if (d >= 3) {
                    const size_t upTo = d - 3;
                    if (hashed < first) enterUpTo(std::min(upTo, first - 1));
                    // Word loads stay inside the block.
                    const size_t available = size_t(inEnd - literals);
                    const size_t fastEnd = std::min(upTo + 1, available >= 4 ? first + available - 3 : first);
                    for (; hashed < fastEnd; ++hashed) {
                        slotPosition[slotOf(load32(literals + (hashed - first)))] = uint32_t(hashed);
                    }
                    enterUpTo(upTo);
                }
            } else {
                if (inEnd - in < 2) return LzError::Truncated;
                const uint16_t w = load16(in);
                in += 2;
                size_t length = (w & 15) + 2;
                if (length == 2) {
                    if (in == inEnd) return LzError::Truncated;
                    length = size_t(*in++) + 18;
                }
                const uint32_t from = slotPosition[w >> 4];
                if (from == kNoPosition) return LzError::EmptySlot;
                if (length > n - d) return LzError::Overrun;
                // note: table entries lie at least 3 bytes back, so a copy
                // that overlaps its source repeats the pattern front to back.
                uint8_t* dst = out + d;
                const uint8_t* src = out + from;
                if (size_t(dst - src) >= length) {
                    std::memcpy(dst, src, length);
                } else {
                    for (size_t k = 0; k < length; ++k) dst[k] = src[k];
                }
                enterUpTo(d);
                d += length;
                hashed = d;  // positions inside the match are never entered
                ++i;
            }
            if (in == inEnd) {
                // The input is used up; a full group still owes its successor's control word.
                if (i == kGroupTokens) return LzError::Truncated;
                return d == n ? LzError::None : LzError::Truncated;
            }
        }
    }
    return d == n ? LzError::None : LzError::Truncated;
}

LzError LzDecompress(std::span<const uint8_t> block, std::vector<uint8_t>& out)
{
    size_t n = 0, headerSize = 0;
    if (LzError e = LzBlockLength(block, n, headerSize); e != LzError::None) return e;
    if (n > (block.size() - headerSize) * kMaxExpansion) return LzError::TooLong;
    const size_t start = out.size();
    out.resize(start + n);
    const LzError e = LzDecompress(block, std::span<uint8_t>(out.data() + start, n));
    if (e != LzError::None) out.resize(start);
    return e;
}

void CompressStream(std::span<const uint8_t> source, std::vector<uint8_t>& destination)
{
    const size_t start = destination.size();
    destination.resize(start + 4);
    LzCompress(source, destination);
    store32(destination.data() + start, uint32_t(destination.size() - start - 4));
}

LzError DecompressStream(std::span<const uint8_t> source, std::vector<uint8_t>& destination)
{
    if (source.size() < 4) return LzError::ShortHeader;
    const int32_t packed = int32_t(load32(source.data()));
    if (packed < 0 || size_t(packed) > source.size() - 4) return LzError::BadLength;
    return LzDecompress(source.subspan(4, size_t(packed)), destination);
}

}  // namespace tavro
