// Little-endian reads and writes on byte strings (callers check the bounds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fardel {

inline std::uint64_t readLe(std::string_view bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}
inline std::uint16_t readU16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(readLe(b, at, 2));
}
inline std::uint32_t readU32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(readLe(b, at, 4));
}
inline std::uint64_t readU64(std::string_view b, std::size_t at)
{
    return readLe(b, at, 8);
}

inline void writeLe(std::string& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
inline void appendLe(std::string& bytes, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// True when [at, at + length) lies inside a buffer of `size` bytes (no overflow).
inline bool fits(std::uint64_t at, std::uint64_t length, std::uint64_t size)
{
    return at <= size && length <= size - at;
}

}  // namespace fardel
