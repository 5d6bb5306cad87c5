#include "lz_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace tavro {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes compress(const Bytes& in)
{
    Bytes block;
    LzCompress(in, block);
    return block;
}

Bytes randomBytes(size_t n, uint32_t seed, int alphabet = 256)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, alphabet - 1);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(byte(rng));
    return b;
}

void expectRoundTrip(const Bytes& in)
{
    const Bytes block = compress(in);
    ASSERT_LE(block.size(), LzCompressBound(in.size()));
    Bytes out;
    ASSERT_EQ(LzDecompress(block, out), LzError::None);
    ASSERT_EQ(out, in);
}

// Straightforward coder and decoder written from the format's rules, one
// position and one token at a time, to pin the fast ones to.
namespace reference {

uint32_t slotOf(const uint8_t* p)
{
    return ((p[0] | p[1] << 8 | p[2] << 16) ^ (p[1] >> 4 | p[2] << 4)) & 0xFFF;
}

Bytes compress(const Bytes& in)
{
    const size_t n = in.size();
    Bytes out;
    auto put16 = [&](uint32_t w) {
        out.push_back(uint8_t(w));
        out.push_back(uint8_t(w >> 8));
    };
    if (n < 0x8000) {
        put16(uint32_t(n));
        if (n == 0) return out;
    } else {
        put16((n & 0x7FFF) | 0x8000);
        put16(uint32_t(n >> 15));
    }
    std::vector<int64_t> slot(4096, -1);
    size_t control = out.size(), token = 0;
    uint32_t bits = 0;
    out.resize(out.size() + 4);
    auto closeToken = [&] {
        if (++token < 32) return;
        for (int k = 0; k < 4; ++k) out[control + k] = uint8_t(bits >> 8 * k);
        control = out.size();
        out.resize(out.size() + 4);
        bits = 0;
        token = 0;
    };
    size_t p = 0;
    while (p + 11 <= n) {
        const uint32_t h = slotOf(&in[p]);
        const int64_t q = slot[h];
        slot[h] = int64_t(p);
        if (q >= 0 && int64_t(p) - q > 2 && std::equal(&in[p], &in[p] + 3, &in[size_t(q)])) {
            size_t length = 3;
            while (length < 273 && length < n - p - 1 && in[size_t(q) + length] == in[p + length]) ++length;
            bits |= 1u << token;
            if (length <= 17) {
                put16(h << 4 | uint32_t(length - 2));
            } else {
                put16(h << 4);
                out.push_back(uint8_t(length - 18));
            }
            p += length;
        } else {
            out.push_back(in[p++]);
        }
        closeToken();
    }
    while (p < n) {
        out.push_back(in[p++]);
        closeToken();
    }
    for (int k = 0; k < 4; ++k) out[control + k] = uint8_t(bits >> 8 * k);
    return out;
}

// Decodes a well-formed block.
Bytes decompress(const Bytes& block)
{
    size_t n = block[0] | block[1] << 8, at = 2;
    if (n & 0x8000) {
        n = (n & 0x7FFF) | size_t(block[2] | block[3] << 8) << 15;
        at = 4;
    }
    Bytes out;
    std::vector<int64_t> slot(4096, -1);
    std::vector<size_t> pending;  // token starts not yet entered
    auto enterReady = [&](size_t upTo) {
        while (!pending.empty() && pending.front() <= upTo) {
            slot[slotOf(&out[pending.front()])] = int64_t(pending.front());
            pending.erase(pending.begin());
        }
    };
    while (at < block.size()) {
        const uint32_t bits =
            block[at] | block[at + 1] << 8 | block[at + 2] << 16 | uint32_t(block[at + 3]) << 24;
        at += 4;
        for (int i = 0; i < 32 && at < block.size(); ++i) {
            if ((bits >> i & 1) == 0) {
                pending.push_back(out.size());
                out.push_back(block[at++]);
                if (out.size() >= 3) enterReady(out.size() - 3);
            } else {
                const uint32_t w = block[at] | block[at + 1] << 8;
                size_t length = (w & 15) + 2;
                at += 2;
                if (length == 2) length = block[at++] + 18;
                const size_t from = size_t(slot[w >> 4]), start = out.size();
                for (size_t k = 0; k < length; ++k) out.push_back(out[from + k]);
                pending.push_back(start);
                enterReady(start);
            }
        }
    }
    EXPECT_EQ(out.size(), n);
    return out;
}

}  // namespace reference

// Golden blocks worked out by hand from the coder's rules.
//
// "abcabc..." (18 bytes): three literals; at p = 3 the slot of "abc"
// (hash 0x457) holds 0, so a match runs with its source 3 bytes back,
// overlapping itself, up to n - p - 1 = 14 bytes; the last byte is past
// n - 11 and stays a literal.  Tokens: a b c M14 c, control word 0b1000.
//
// "abcdefgh" x 40 (320 bytes): eight literals, then a 273-byte match on
// slot 0x457 (length byte 255), then at p = 281 a match on the slot of
// "bcd" (0x524) cut to n - p - 1 = 38 bytes (length byte 20), then 'h'.
//
// 40 distinct bytes: no match; the 32nd literal closes the first group.
TEST(LzCodec, GoldenBlocks)
{
    std::string period8;
    for (int i = 0; i < 40; ++i) period8 += "abcdefgh";
    Bytes distinct(40);
    for (int i = 0; i < 40; ++i) distinct[i] = uint8_t(i);
    Bytes distinctBlock = {0x28, 0x00, 0, 0, 0, 0};
    for (int i = 0; i < 32; ++i) distinctBlock.push_back(uint8_t(i));
    for (int v : {0, 0, 0, 0}) distinctBlock.push_back(uint8_t(v));
    for (int i = 32; i < 40; ++i) distinctBlock.push_back(uint8_t(i));

    struct Case {
        const char* name;
        Bytes in;
        Bytes block;
    } cases[] = {
        {"empty", {}, {0x00, 0x00}},
        {"one byte", {0x41}, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41}},
        {"period 3",
         bytesOf("abcabcabcabcabcabc"),
         {0x12, 0x00, 0x08, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0x7C, 0x45, 'c'}},
        {"period 8", bytesOf(period8), {0x40, 0x01, 0x00, 0x03, 0x00, 0x00, 'a',  'b',  'c',  'd', 'e',
                                        'f',  'g',  'h',  0x70, 0x45, 0xFF, 0x40, 0x52, 0x14, 'h'}},
        {"two groups", distinct, distinctBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compress(c.in), c.block);
        Bytes out;
        EXPECT_EQ(LzDecompress(c.block, out), LzError::None);
        EXPECT_EQ(out, c.in);
    }
}

// The fast coder and decoder agree with the reference ones byte for byte on
// contents of every kind: random, few symbols, runs, float arrays (like
// mesh positions) and index arrays (like corner lists), of lengths around
// the group, tail and header boundaries.
TEST(LzCodec, MatchesReferenceCoder)
{
    std::mt19937 rng(2024);
    auto sample = [&](size_t n, int kind) {
        Bytes b(n);
        switch (kind) {
            case 0:
                return randomBytes(n, rng());
            case 1:
                return randomBytes(n, rng(), 1 + int(rng() % 6));
            case 2:  // runs of repeated short patterns with noise
                for (size_t i = 0; i < n; ++i)
                    b[i] = uint8_t(rng() % 16 == 0 ? rng() : (i / (1 + rng() % 4)) % 7);
                return b;
            case 3:  // floats on a sphere
                for (size_t i = 0; i + 4 <= n; i += 4) {
                    const float f = std::sin(float(i) * 0.001f) * 5.0f;
                    std::memcpy(&b[i], &f, 4);
                }
                return b;
            default:  // corner indices of a strip
                for (size_t i = 0; i + 4 <= n; i += 4) {
                    const uint32_t v = uint32_t(i / 12 + (i / 4) % 3 + (rng() % 8 == 0 ? rng() % 100 : 0));
                    std::memcpy(&b[i], &v, 4);
                }
                return b;
        }
    };
    std::vector<size_t> lengths = {1,  2,  3,  10, 11,  12,   13,   31,    32,
                                   33, 43, 44, 45, 100, 1000, 4099, 32767, 32768};
    for (int i = 0; i < 12; ++i) lengths.push_back(rng() % 300000);
    for (size_t n : lengths) {
        for (int kind = 0; kind < 5; ++kind) {
            SCOPED_TRACE(testing::Message() << "length " << n << ", kind " << kind);
            const Bytes in = sample(n, kind);
            const Bytes expected = reference::compress(in);
            ASSERT_EQ(compress(in), expected);
            Bytes out;
            ASSERT_EQ(LzDecompress(expected, out), LzError::None);
            ASSERT_EQ(out, in);
            ASSERT_EQ(reference::decompress(expected), in);
        }
    }
}

// A run of one byte never matches: its slot always holds the position just before.
TEST(LzCodec, SingleByteRunStaysLiteral)
{
    const Bytes in(40, 'a');
    const Bytes block = compress(in);
    EXPECT_EQ(block.size(), 2 + 4 + 32 + 4 + 8u);
    expectRoundTrip(in);
}

TEST(LzCodec, HeaderOfLongContent)
{
    const Bytes block = compress(Bytes(40000, 7));
    ASSERT_GE(block.size(), 4u);
    EXPECT_EQ(block[0] | block[1] << 8, 0x9C40);
    EXPECT_EQ(block[2] | block[3] << 8, 0x0001);
    size_t n = 0, header = 0;
    EXPECT_EQ(LzBlockLength(block, n, header), LzError::None);
    EXPECT_EQ(n, 40000u);
    EXPECT_EQ(header, 4u);
    // 32767 still fits one word, 32768 needs two.
    EXPECT_EQ(compress(Bytes(32767, 1))[1], 0x7F);
    EXPECT_EQ(compress(Bytes(32768, 1))[1], 0x80);
}

TEST(LzCodec, RoundTripsEveryShortLength)
{
    for (size_t n = 0; n <= 64; ++n) {
        SCOPED_TRACE(n);
        expectRoundTrip(randomBytes(n, uint32_t(n)));
        expectRoundTrip(randomBytes(n, uint32_t(n), 3));  // small alphabet: many matches
        Bytes pattern(n);
        for (size_t i = 0; i < n; ++i) pattern[i] = uint8_t("xyz"[i % 3]);
        expectRoundTrip(pattern);
    }
}

TEST(LzCodec, RoundTripsLargeContent)
{
    struct Case {
        const char* name;
        Bytes in;
    } cases[] = {
        {"random 3 MB", randomBytes(3 << 20, 1)},
        {"two letters 1 MB", randomBytes(1 << 20, 2, 2)},
        {"zeros 2 MB", Bytes(2 << 20, 0)},
        {"period 5, 1 MB", {}},
        {"ramp 600 kB", {}},
        {"around 32 kB", randomBytes(32768 + 5, 3, 4)},
    };
    cases[3].in.resize(1 << 20);
    for (size_t i = 0; i < cases[3].in.size(); ++i) cases[3].in[i] = uint8_t(i % 5 * 37);
    cases[4].in.resize(600000);
    for (size_t i = 0; i < cases[4].in.size(); ++i) cases[4].in[i] = uint8_t(i / 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRoundTrip(c.in);
    }
    // Highly repetitive data packs well (long matches of 273 bytes).
    Bytes period;
    for (int i = 0; i < 100000; ++i) period.push_back(uint8_t("0123456789"[i % 10]));
    EXPECT_LT(compress(period).size(), period.size() / 50);
}

TEST(LzCodec, StreamCarriesPackedLength)
{
    const Bytes in = randomBytes(5000, 9, 8);
    Bytes stream = {0xEE};  // written at the destination's current position
    CompressStream(in, stream);
    const Bytes block = compress(in);
    ASSERT_EQ(stream.size(), 1 + 4 + block.size());
    EXPECT_EQ(stream[1] | stream[2] << 8 | stream[3] << 16 | stream[4] << 24, int(block.size()));

    Bytes out = {0x55};
    const std::span<const uint8_t> source(stream.data() + 1, stream.size() - 1);
    ASSERT_EQ(DecompressStream(source, out), LzError::None);
    EXPECT_EQ(out.size(), 1 + in.size());
    EXPECT_EQ(Bytes(out.begin() + 1, out.end()), in);

    // Bytes after the block are ignored.
    Bytes padded(source.begin(), source.end());
    padded.insert(padded.end(), {1, 2, 3});
    out.clear();
    EXPECT_EQ(DecompressStream(padded, out), LzError::None);
    EXPECT_EQ(out, in);

    // An empty source packs to P = 2 and the lone header word.
    Bytes empty;
    CompressStream({}, empty);
    EXPECT_EQ(empty, (Bytes{2, 0, 0, 0, 0, 0}));
    out.clear();
    EXPECT_EQ(DecompressStream(empty, out), LzError::None);
    EXPECT_TRUE(out.empty());
}

// Every cut of a block, at the block and at the stream level, fails cleanly.
TEST(LzCodec, RejectsEveryTruncation)
{
    std::string text;
    for (int i = 0; i < 30; ++i) text += "the quick brown fox " + std::to_string(i * 7919) + " ";
    for (const Bytes& in : {bytesOf(text), randomBytes(700, 4, 4), Bytes(64, 'q'), randomBytes(40, 5)}) {
        Bytes stream;
        CompressStream(in, stream);
        const std::span<const uint8_t> block(stream.data() + 4, stream.size() - 4);
        for (size_t cut = 0; cut < block.size(); ++cut) {
            SCOPED_TRACE(cut);
            Bytes out = {9};
            EXPECT_NE(LzDecompress(block.first(cut), out), LzError::None);
            EXPECT_EQ(out, Bytes{9});  // untouched on failure
            // The stream's P claims more than the cut stream holds.
            const Bytes cutStream(stream.begin(), stream.begin() + 4 + std::ptrdiff_t(cut));
            EXPECT_NE(DecompressStream(cutStream, out), LzError::None);
        }
    }
}

TEST(LzCodec, RejectsMalformedBlocks)
{
    struct Case {
        const char* name;
        Bytes block;
        LzError error;
    } cases[] = {
        {"no header", {0x05}, LzError::ShortHeader},
        {"half long header", {0x00, 0x80, 0x01}, LzError::ShortHeader},
        {"match on an empty slot", {0x06, 0x00, 0x01, 0, 0, 0, 0x13, 0x00}, LzError::EmptySlot},
        {"literal past the length", {0x01, 0x00, 0, 0, 0, 0, 'a', 'b'}, LzError::Overrun},
        // "abc" enters slot 0x457; a 17-byte match then passes the stated 10.
        {"match past the length", {0x0A, 0x00, 0x08, 0, 0, 0, 'a', 'b', 'c', 0x7F, 0x45}, LzError::Overrun},
        {"long match cut before its length byte",
         {0x20, 0x00, 0x08, 0, 0, 0, 'a', 'b', 'c', 0x70, 0x45},
         LzError::Truncated},
        {"bytes after an empty content", {0x00, 0x00, 0x00}, LzError::Overrun},
        {"output left short", {0x05, 0x00, 0, 0, 0, 0, 'a', 'b'}, LzError::Truncated},
        {"claims 2 GB from 10 bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 'a', 'b'}, LzError::TooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_EQ(LzDecompress(c.block, out), c.error);
        EXPECT_TRUE(out.empty());
    }

    Bytes out;
    EXPECT_EQ(DecompressStream(Bytes{1, 0, 0}, out), LzError::ShortHeader);
    EXPECT_EQ(DecompressStream(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, out), LzError::BadLength);
    EXPECT_EQ(DecompressStream(Bytes{3, 0, 0, 0, 0, 0}, out), LzError::BadLength);
}

}  // namespace
}  // namespace tavro
