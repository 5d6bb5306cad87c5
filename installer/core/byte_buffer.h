// A growable byte buffer for executable images of hundreds of megabytes:
// it grows by remapping (no copy of what it holds) and asks for huge pages,
// so filling it costs few page faults.
#pragma once

#include <cstddef>
#include <string_view>

namespace fardel {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    const char* data() const { return data_; }
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }

    // Makes room for `capacity` bytes.  Throws std::bad_alloc.
    void reserve(std::size_t capacity);
    // Appends `count` bytes and returns where they start (contents unspecified).
    char* grow(std::size_t count);
    void append(std::string_view bytes);
    // Keeps the first `size` bytes (size <= size()).
    void truncate(std::size_t size) { size_ = size; }
    // Removes [pos, pos + count).
    void erase(std::size_t pos, std::size_t count);
    // Frees everything.
    void clear();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace fardel
