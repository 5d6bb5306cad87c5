// Byte-level helpers of the undo level files: a level's content described
// as pieces of the mesh's own arrays (written straight from them or gathered
// into one buffer), scratch buffers for whole contents, and whole-file reads
// and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "scene.h"
#include "undo_levels.h"

namespace tavro::undo_io {

// A stretch of a level's content: `have` bytes at `data`, then zeros up to
// `size` (an array shorter than the mesh's counts).
struct Piece {
    const uint8_t* data = nullptr;
    size_t have = 0;
    size_t size = 0;
};
using Pieces = std::vector<Piece>;

// Geometry content: F, V, positions, normals.
Pieces geometryPieces(const TGeosphera& mesh);
// Attribute content: texture coordinates, corners, marks.
Pieces attributePieces(const TGeosphera& mesh);

// Total bytes of the content.
size_t contentSize(const Pieces& pieces);
// Gathers the content into `out`, which holds contentSize bytes.
void gather(const Pieces& pieces, uint8_t* out);

// An uninitialised buffer for a whole level content.  Large ones are backed
// by huge pages where the system allows, which makes their first touch far
// cheaper than page by page.  Throws std::bad_alloc when memory runs out.
class ScratchBuffer {
public:
    explicit ScratchBuffer(size_t size);
    ~ScratchBuffer();
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    uint8_t* data() { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;  // bytes mapped, 0 when allocated with new
};

// Writes the pieces, or the bytes, as the whole content of the file at
// `path`, rewriting an existing file in place.  0 when written, else the
// system's error number (errno) of the call that failed.
int writePieces(const std::filesystem::path& path, const Pieces& pieces);
int writeBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Reads a whole regular file: Missing when it does not exist, ReadFailed
// when it cannot be read.
LevelError readFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes);

}  // namespace tavro::undo_io
