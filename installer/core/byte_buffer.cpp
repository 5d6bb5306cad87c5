/*
 * Backs the buffer with one of two stores chosen at build time: under AddressSanitizer, a heap
 * block realloc'd to exactly each request; otherwise, an anonymous private mapping grown with
 * mremap and advised for huge pages. clear frees whichever store is in use and zeroes all three
 * fields, and both the destructor and move assignment rely on it. A move hands over the pointer
 * and leaves the source empty.
 */
#include "byte_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// Sanitizer builds keep the buffer on the instrumented heap, exactly sized,
// so a read past the end is caught.
#if defined(__SANITIZE_ADDRESS__)
#define FARDEL_HEAP_BUFFER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FARDEL_HEAP_BUFFER 1
#endif
#endif

namespace fardel {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

ByteBuffer::~ByteBuffer()
{
    clear();
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    // A self-move would otherwise clear the data before taking it.
    if (this != &other) {
        clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void ByteBuffer::clear()
{
#ifdef FARDEL_HEAP_BUFFER
    std::free(data_);
#else
    if (data_ != nullptr) ::munmap(data_, capacity_);
#endif
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void ByteBuffer::reserve(std::size_t capacity)
{
    if (capacity <= capacity_) return;
#ifdef FARDEL_HEAP_BUFFER
    void* p = std::realloc(data_, capacity);
    if (p == nullptr) throw std::bad_alloc();
#else
    // Double at least, in whole huge pages.
    capacity = std::max(capacity, capacity_ * 2);
    // Rounds up to a multiple of kHugePage: 3 MiB on an empty buffer becomes 4 MiB, and a 4 MiB
    // buffer asked for 5 MiB goes to max(5, 8) = 8 MiB.
    capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
    void* p = data_ == nullptr
                  ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                  : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, capacity, MADV_HUGEPAGE);
#endif
    data_ = static_cast<char*>(p);
    capacity_ = capacity;
}

char* ByteBuffer::grow(std::size_t count)
{
    reserve(size_ + count);
    // This reads data_ after reserve, because reserve may move the block.
    char* at = data_ + size_;
    size_ += count;
    return at;
}

void ByteBuffer::append(std::string_view bytes)
{
    if (bytes.empty()) return;
    std::memcpy(grow(bytes.size()), bytes.data(), bytes.size());
}

void ByteBuffer::erase(std::size_t pos, std::size_t count)
{
    if (count == 0) return;
    // Needs pos + count <= size_; the bytes after the removed range slide down over it.
    std::memmove(data_ + pos, data_ + pos + count, size_ - pos - count);
    size_ -= count;
}

}  // namespace fardel
