#include "undo_level_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace tavro::undo_io {

namespace {

namespace fs = std::filesystem;

size_t countOf(int32_t n)
{
    return n > 0 ? size_t(n) : 0;
}

template <class T>
Piece arrayPiece(const std::vector<T>& a, size_t count)
{
    return {reinterpret_cast<const uint8_t*>(a.data()), std::min(a.size(), count) * sizeof(T),
            count * sizeof(T)};
}

Piece valuePiece(const int32_t& value)
{
    return {reinterpret_cast<const uint8_t*>(&value), 4, 4};
}

constexpr size_t kHugePage = size_t(2) << 20;

// Writes all of `bytes` to `fd`: 0, or the error number.
int writeAll(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, std::min(size, size_t(1) << 30));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return ENOSPC;  // nothing taken and no reason given: the disk is full
        bytes += put;
        size -= size_t(put);
    }
    return 0;
}

// Opens a file for rewriting from its start; writers cut it to length at
// the end.  note: an existing file is neither truncated to zero (which some
// file systems answer by flushing the new content to disk on close) nor
// removed: its cached pages are simply overwritten.
int openForRewrite(const fs::path& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
}

}  // namespace

Pieces geometryPieces(const TGeosphera& mesh)
{
    const size_t V = countOf(mesh.vertices_num);
    return {valuePiece(mesh.faces_num), valuePiece(mesh.vertices_num), arrayPiece(mesh.v, V),
            arrayPiece(mesh.vn, V)};
}

Pieces attributePieces(const TGeosphera& mesh)
{
    const size_t V = countOf(mesh.vertices_num);
    return {arrayPiece(mesh.map, V), arrayPiece(mesh.f, countOf(mesh.faces_num)), arrayPiece(mesh.select, V)};
}

size_t contentSize(const Pieces& pieces)
{
    size_t total = 0;
    for (const Piece& p : pieces) total += p.size;
    return total;
}

void gather(const Pieces& pieces, uint8_t* out)
{
    for (const Piece& p : pieces) {
        if (p.have) std::memcpy(out, p.data, p.have);
        std::memset(out + p.have, 0, p.size - p.have);
        out += p.size;
    }
}

ScratchBuffer::ScratchBuffer(size_t size) : size_(size)
{
    if (size >= kHugePage) {
        const size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        ::madvise(p, length, MADV_HUGEPAGE);  // a hint: ignored where huge pages are off
        data_ = static_cast<uint8_t*>(p);
        mapped_ = length;
    } else {
        data_ = new uint8_t[std::max<size_t>(size, 1)];
    }
}

ScratchBuffer::~ScratchBuffer()
{
    if (mapped_) {
        ::munmap(data_, mapped_);
    } else {
        delete[] data_;
    }
}

int writePieces(const fs::path& path, const Pieces& pieces)
{
    static const uint8_t zeros[4096] = {};
    const int fd = openForRewrite(path);
    if (fd < 0) return errno;
    int error = 0;
    for (const Piece& p : pieces) {
        if (error == 0) error = writeAll(fd, p.data, p.have);
        for (size_t left = p.size - p.have; error == 0 && left > 0;) {
            const size_t chunk = std::min(left, sizeof zeros);
            error = writeAll(fd, zeros, chunk);
            left -= chunk;
        }
    }
    if (error == 0 && ::ftruncate(fd, off_t(contentSize(pieces))) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

int writeBytes(const fs::path& path, std::span<const uint8_t> bytes)
{
    return writePieces(path, {Piece{bytes.data(), bytes.size(), bytes.size()}});
}

LevelError readFile(const fs::path& path, std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LevelError::Missing : LevelError::ReadFailed;
    struct stat st {};
    LevelError result = LevelError::None;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = LevelError::ReadFailed;
    } else {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) result = LevelError::ReadFailed;
            if (got <= 0) break;
            done += size_t(got);
        }
        bytes.resize(done);  // a file that shrank meanwhile is read as it is now
    }
    ::close(fd);
    return result;
}

}  // namespace tavro::undo_io
