// Large per-vertex and per-corner arrays: room reserved ahead and backed by
// huge pages where the system offers them.  First touches of fresh memory
// dominate the cost of building million-vertex meshes; with huge pages a
// fault brings in 2 MiB instead of 4 KiB.  Reserved but untouched room costs
// address space only, not resident memory.
#pragma once

#include <cstddef>
#include <vector>

namespace tavro {

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes)
// with huge pages.  A hint: ignored where unsupported.
void adviseHugePages(const void* data, size_t bytes);

// Gives `array` room for at least `count` entries.  A new block is advised
// before the old entries are copied into it.
template <typename T>
void reserveLarge(std::vector<T>& array, size_t count)
{
    if (array.capacity() >= count) return;
    std::vector<T> fresh;
    fresh.reserve(count);
    adviseHugePages(fresh.data(), count * sizeof(T));
    fresh.insert(fresh.end(), array.begin(), array.end());
    array.swap(fresh);
}

// resize(count) after reserveLarge(room), room at least count.
template <typename T>
void resizeLarge(std::vector<T>& array, size_t count, size_t room = 0)
{
    reserveLarge(array, room > count ? room : count);
    array.resize(count);
}

// assign(count, value) after reserveLarge(count).
template <typename T>
void assignLarge(std::vector<T>& array, size_t count, const T& value)
{
    reserveLarge(array, count);
    array.assign(count, value);
}

// A fresh array of `count` value-initialised entries.
template <typename T>
std::vector<T> makeLarge(size_t count, size_t room = 0)
{
    std::vector<T> array;
    resizeLarge(array, count, room);
    return array;
}

}  // namespace tavro
