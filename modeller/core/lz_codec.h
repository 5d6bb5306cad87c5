// The LZ block codec of the packed undo level files: a one-pass coder with a
// fixed 4096-slot table, and the stream form that puts the block's length
// in front of it.
//
// Block layout (little-endian words):
//
//   header   n < 32768:  u16 n
//            otherwise:  u16 (n & 0x7FFF) | 0x8000, u16 n >> 15
//   body     groups of [u32 control word][up to 32 tokens]; bit i of the
//            control word: 0 = token i is one literal byte, 1 = a match
//            token  u16 w (slot = w >> 4, c = w & 15), length c + 2, or
//            for c = 0 one more byte b and length b + 18 (3 .. 273 bytes).
//            A fresh control word follows every 32nd token, even at the end.
//
// Both sides keep the same table of output positions, indexed by the hash
// of the three bytes at a position, so a match names a slot, not an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavro {

// Why a packed block or stream was refused.
enum class LzError : uint8_t {
    None = 0,
    ShortHeader,  // fewer bytes than the length fields need
    BadLength,    // packed length negative or beyond the bytes at hand
    TooLong,      // the header states more bytes than the block can produce
    Truncated,    // the block ends inside a token or before its output is whole
    EmptySlot,    // a match names a slot that holds no position yet
    Overrun,      // a token writes past the length the header states
};

// Short English text for an error, for messages and test output.
const char* LzErrorText(LzError error);

// Largest unpacked length a block header can state (31 bits).
inline constexpr size_t kLzMaxLength = 0x7FFFFFFF;

// Room the encoder needs for `n` input bytes: n + n div 8 + 16.
constexpr size_t LzCompressBound(size_t n)
{
    return n + n / 8 + 16;
}

// Packs source[0 .. n) into `block`, which must hold LzCompressBound(n)
// bytes; returns the block's length.  Precondition: n <= kLzMaxLength.
size_t LzCompress(const uint8_t* source, size_t n, uint8_t* block);

// Packs `source` into one block appended to `block`.
void LzCompress(std::span<const uint8_t> source, std::vector<uint8_t>& block);

// Reads the unpacked length stated by a block's header.  Sets `headerSize`
// to 2 or 4.  Fails with ShortHeader when the header is cut off.
LzError LzBlockLength(std::span<const uint8_t> block, size_t& length, size_t& headerSize);

// Unpacks a whole block into `out`, which must be exactly as long as the
// block's header states.  Accepts every well-formed block (all that
// LzCompress writes) and fails cleanly on anything else: a cut-off token or
// control word (including the one owed after a full last group), output
// left short, a match on an empty slot, a token past the stated length or
// bytes after the end.  Never reads outside `block` nor writes outside `out`.
LzError LzDecompress(std::span<const uint8_t> block, std::span<uint8_t> out);

// Unpacks a whole block, appending its content to `out`.  On failure `out`
// is left as it was.  A header stating more than the block could possibly
// produce is refused (TooLong) before anything is allocated.
LzError LzDecompress(std::span<const uint8_t> block, std::vector<uint8_t>& out);

// The stream form: appends the block's length P as a little-endian Int32 and
// then the block packed from the whole of `source`.
void CompressStream(std::span<const uint8_t> source, std::vector<uint8_t>& destination);

// Reads P and the P-byte block at the start of `source` (bytes after the
// block are ignored) and appends the unpacked content to `destination`.
// Fails on a negative P, a P beyond the bytes at hand, or a bad block; on
// failure `destination` is left as it was.
LzError DecompressStream(std::span<const uint8_t> source, std::vector<uint8_t>& destination);

}  // namespace tavro
