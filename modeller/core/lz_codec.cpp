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
// Room that lets the decoder take a whole group without bound checks: the
// group's longest input (32 three-byte matches) plus the fixed-size reads of
// a literal run, and its longest output plus the fixed-size writes.
constexpr size_t kFastInput = kGroupTokens * 3 + 40;
constexpr size_t kFastOutput = kGroupTokens * kMaxMatch + 32;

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
    uint8_t* const blockEnd = block + LzCompressBound(n);

    // Each slot holds a position (bits 24 and up) and the first three bytes
    // found there (low 24 bits), for the quick check.  note: an empty
    // slot's position lies "ahead" of every p, so the distance test refuses it.
    std::array<uint64_t, kSlots> slots;
    slots.fill(uint64_t(kNoPosition) << 24);

    // Tokens are chosen at the positions below `end`; the rest are literals.
    const size_t end = n >= kTailBytes ? n - kTailBytes + 1 : 0;
    size_t p = 0;
    for (;;) {
        uint8_t* const control = out;
        out += 4;
        uint32_t controlBits = 0;
        unsigned token = 0;  // tokens in this group
        while (token < kGroupTokens && p < end) {
            // Literals up to the next match, the group's end or `end`.  Every
            // position is entered; most of them (in geometry, nearly all) stay
            // literals, so this loop carries the coder's speed.
            const size_t runStart = p;
            const size_t stop = std::min(p + (kGroupTokens - token), end);
            uint32_t h = 0;
            uint64_t previous = 0;
            for (; p < stop; ++p) {
                const uint32_t x = load32(source + p) & 0xFFFFFF;
                h = slotOf(x);
                previous = slots[h];
                slots[h] = uint64_t(p) << 24 | x;
                // Match: the first three bytes agree and the source lies 3 or more bytes back.
                if (((previous ^ x) & 0xFFFFFF) == 0 && int64_t(p) - int64_t(previous >> 24) > 2) break;
            }
            const size_t run = p - runStart;
            if (runStart + kGroupTokens <= n && out + kGroupTokens <= blockEnd) {
                std::memcpy(out, source + runStart, kGroupTokens);  // the bytes past the run are rewritten
            } else {
                std::memcpy(out, source + runStart, run);
            }
            out += run;
            token += unsigned(run);
            if (p == stop) break;

            // The match at p: extend it while bytes agree.
            const size_t q = size_t(previous >> 24);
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
            ++token;
            if (length <= kShortMatch) {
                store16(out, uint16_t(h << 4 | (length - 2)));
                out += 2;
            } else {
                store16(out, uint16_t(h << 4));
                out[2] = uint8_t(length - 18);
                out += 3;
            }
            p += length;
        }
        if (p >= end) {
            // The tail: literals only.
            const size_t run = std::min(size_t(kGroupTokens - token), n - p);
            std::memcpy(out, source + p, run);
            out += run;
            p += run;
            token += unsigned(run);
        }
        store32(control, controlBits);
        // A full group is followed by another control word, also at the end.
        if (token < kGroupTokens) break;
    }
    assert(p == n);
    assert(out <= blockEnd);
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
    std::array<uint32_t, kSlots + 1> slotPosition;  // and a spare slot
    slotPosition.fill(kNoPosition);
    size_t d = 0;       // bytes decoded
    size_t hashed = 0;  // positions below this one are entered (or lie inside a match)

    // Enters the token starts from `hashed` up to and including `upTo`, whose
    // three bytes are all decoded.  At most a few positions: the loops over
    // runs of literals below take the rest.
    auto enterUpTo = [&](size_t upTo) {
        for (; hashed <= upTo; ++hashed) slotPosition[slotOf(load24(out + hashed))] = uint32_t(hashed);
    };
    // Enters the positions first .. first + count - 1 of a run of literals
    // from their copy in the input, `literals`, which holds count + 3 bytes.
    // One 8-byte load gives the windows of six positions.
    auto enterRun = [&](const uint8_t* literals, size_t first, size_t count) {
        uint32_t* const slots = slotPosition.data();
        const uint32_t base = uint32_t(first);
        size_t k = 0;
        for (; k + 6 <= count; k += 6) {
            const uint64_t x = load64(literals + k);
            const uint64_t y = x ^ (x >> 12);
            slots[y & (kSlots - 1)] = base + uint32_t(k);
            slots[(y >> 8) & (kSlots - 1)] = base + uint32_t(k) + 1;
            slots[(y >> 16) & (kSlots - 1)] = base + uint32_t(k) + 2;
            slots[(y >> 24) & (kSlots - 1)] = base + uint32_t(k) + 3;
            slots[(y >> 32) & (kSlots - 1)] = base + uint32_t(k) + 4;
            slots[(y >> 40) & (kSlots - 1)] = base + uint32_t(k) + 5;
        }
        for (; k < count; ++k) slots[slotOf(load32(literals + k))] = base + uint32_t(k);
    };

    // The same for at most 30 positions whose input holds 38 bytes, in a
    // fixed number of steps of six: the entries past `count` go to a spare
    // slot that no token names, so the run's length costs no branch.
    auto enterShortRun = [&](const uint8_t* literals, size_t first, size_t count) {
        uint32_t* const slots = slotPosition.data();
        const uint32_t base = uint32_t(first);
        for (size_t k = 0; k < count; k += 6) {
            const uint64_t x = load64(literals + k);
            const uint64_t y = x ^ (x >> 12);
            for (unsigned j = 0; j < 6; ++j) {
                const size_t slot = k + j < count ? size_t(y >> (8 * j)) & (kSlots - 1) : kSlots;
                slots[slot] = base + uint32_t(k + j);
            }
        }
    };
    // Enters the positions still pending before a run of literals that
    // starts at d (at most the two before it), up to `upTo`; their windows
    // reach into the run, whose copy in the input is `literals`.
    auto enterPending = [&](const uint8_t* literals, size_t upTo = std::numeric_limits<size_t>::max()) {
        for (; hashed < d && hashed <= upTo; ++hashed) {
            uint32_t x = 0;
            for (size_t k = 0; k < 3; ++k) {
                const size_t at = hashed + k;
                x |= uint32_t(at < d ? out[at] : literals[at - d]) << (8 * k);
            }
            slotPosition[slotOf(x)] = uint32_t(hashed);
        }
    };
    // Copies a match front to back; `length` + 15 bytes at `dst` may be
    // written.  The source lies at least 3 bytes back: a copy that overlaps
    // it repeats the pattern.
    auto copyMatch = [](uint8_t* dst, const uint8_t* src, size_t length) {
        // note: the narrowest load that covers the match, so that it rarely
        // straddles two of the stores just made (a store-forwarding stall).
        const size_t distance = size_t(dst - src);
        if (length <= 4 && distance >= 4) {
            std::memcpy(dst, src, 4);
        } else if (length <= 8 && distance >= 8) {
            std::memcpy(dst, src, 8);
        } else if (distance >= 16) {
            for (size_t k = 0; k < length; k += 16) std::memcpy(dst + k, src + k, 16);
        } else if (distance >= 8) {
            for (size_t k = 0; k < length; k += 8) std::memcpy(dst + k, src + k, 8);
        } else if (distance >= 4) {
            for (size_t k = 0; k < length; k += 4) std::memcpy(dst + k, src + k, 4);
        } else {
            for (size_t k = 0; k < length; ++k) dst[k] = src[k];
        }
    };

    for (;;) {
        // Every group starts with a control word, also the empty one after a
        // full last group.
        if (inEnd - in < 4) return LzError::Truncated;
        const uint32_t control = load32(in);
        in += 4;
        if (in == inEnd) break;
        if (size_t(inEnd - in) >= kFastInput && n - d >= kFastOutput) {
            // A whole group fits well inside both buffers: no bound checks,
            // fixed-size copies.
            if (control == 0) {
                // 32 literals: the common case in content that packs badly.
                std::memcpy(out + d, in, kGroupTokens);
                enterPending(in);
                enterRun(in, d, kGroupTokens - 2);  // its loads stay inside the 32 literals
                in += kGroupTokens;
                d += kGroupTokens;
                hashed = d - 2;
                continue;
            }
            uint32_t rest = control;
            unsigned i = 0;
            while (i < kGroupTokens) {
                if ((rest & 1) == 0) {
                    const unsigned run = rest == 0 ? kGroupTokens - i : unsigned(std::countr_zero(rest));
                    // Later tokens rewrite the bytes past the run.
                    if (run <= 8) {
                        std::memcpy(out + d, in, 8);
                    } else {
                        std::memcpy(out + d, in, kGroupTokens);
                    }
                    if (d + run >= 3) {
                        const size_t upTo = d + run - 3;
                        enterPending(in, upTo);
                        if (hashed <= upTo) {
                            enterShortRun(in + (hashed - d), hashed, upTo + 1 - hashed);
                            hashed = upTo + 1;
                        }
                    }
                    in += run;
                    d += run;
                    i += run;
                    rest = i < kGroupTokens ? rest >> run : 0;
                } else {
                    const uint16_t w = load16(in);
                    size_t length = (w & 15) + 2;
                    in += 2;
                    if (length == 2) length = size_t(*in++) + 18;
                    const uint32_t slot = w >> 4;
                    const uint32_t from = slotPosition[slot];
                    if (from == kNoPosition) return LzError::EmptySlot;
                    // note: from <= d - 3, so the match's first two bytes are
                    // those at from and from + 1, already final.
                    if (hashed < d) {
                        const uint32_t x = uint32_t(load16(out + d - 2)) | uint32_t(load16(out + from)) << 16;
                        if (hashed + 2 == d) slotPosition[slotOf(x)] = uint32_t(d - 2);
                        slotPosition[slotOf(x >> 8)] = uint32_t(d - 1);
                    }
                    copyMatch(out + d, out + from, length);
                    // The match start's three bytes are those at `from`: same slot.
                    slotPosition[slot] = uint32_t(d);
                    d += length;
                    hashed = d;
                    ++i;
                    rest >>= 1;
                }
            }
            continue;
        }
        unsigned i = 0;
        while (i < kGroupTokens) {
            const uint32_t rest = control >> i;
            if ((rest & 1) == 0) {
                // A run of literals, up to the next match bit or the group's end.
                size_t run = rest == 0 ? kGroupTokens - i : size_t(std::countr_zero(rest));
                run = std::min(run, size_t(inEnd - in));
                if (run > n - d) return LzError::Overrun;
                if (size_t(inEnd - in) >= kGroupTokens && n - d >= kGroupTokens) {
                    std::memcpy(out + d, in, kGroupTokens);  // later tokens rewrite the bytes past the run
                } else {
                    std::memcpy(out + d, in, run);
                }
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
                    if (hashed <= upTo) {
                        // Word loads stay inside the block.
                        const size_t available = size_t(inEnd - literals);
                        const size_t wordEnd =
                            std::min(upTo + 1, available >= 4 ? first + available - 3 : first);
                        if (hashed < wordEnd) {
                            enterRun(literals + (hashed - first), hashed, wordEnd - hashed);
                            hashed = wordEnd;
                        }
                        enterUpTo(upTo);
                    }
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
                const size_t distance = size_t(dst - src);
                const size_t rounded = (length + 15) & ~size_t(15);
                if (distance >= 16 && rounded <= n - d) {
                    // 16-byte steps, each wholly behind its destination; the
                    // bytes written past the match are rewritten by later tokens.
                    for (size_t k = 0; k < rounded; k += 16) std::memcpy(dst + k, src + k, 16);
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
