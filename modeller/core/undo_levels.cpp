#include "undo_levels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "lz_codec.h"
#include "undo_level_io.h"

namespace tavro {

static_assert(std::endian::native == std::endian::little, "level files hold the arrays' own bytes");
static_assert(sizeof(TGLCoord) == 12 && sizeof(TGLUV) == 8, "level records are packed Singles");

namespace {

namespace fs = std::filesystem;

int32_t load32(const uint8_t* p)
{
    int32_t x;
    std::memcpy(&x, p, 4);
    return x;
}

// Fills `a` with `count` entries from the raw bytes at `bytes`.
template <class T>
void readArray(std::vector<T>& a, const uint8_t* bytes, size_t count)
{
    a.resize(count);
    if (count) std::memcpy(a.data(), bytes, count * sizeof(T));
}

size_t countOf(int32_t n)
{
    return n > 0 ? size_t(n) : 0;
}

// Level number of the ring's spare files while it shifts ("0temp_0.dat"):
// level 0 is never a level of its own.
constexpr int32_t kSpareLevel = 0;

std::vector<uint8_t> gathered(const undo_io::Pieces& pieces)
{
    std::vector<uint8_t> out(undo_io::contentSize(pieces));
    undo_io::gather(pieces, out.data());
    return out;
}

// Writes one level file in the asked form and records that form.  Plain
// files go straight from the mesh's arrays; packed ones are gathered first.
// 0, or the system's error number.
int writeLevelFile(Scene& scene, const fs::path& path, const undo_io::Pieces& content, bool pack)
{
    int error;
    if (pack) {
        const size_t size = undo_io::contentSize(content);
        undo_io::ScratchBuffer plain(size);
        undo_io::gather(content, plain.data());
        undo_io::ScratchBuffer packed(4 + LzCompressBound(size));
        const size_t blockSize = LzCompress(plain.data(), size, packed.data() + 4);
        const int32_t P = int32_t(blockSize);
        std::memcpy(packed.data(), &P, 4);
        error = undo_io::writeBytes(path, {packed.data(), 4 + blockSize});
    } else {
        error = undo_io::writePieces(path, content);
    }
    scene.UndoFilePacked[path.filename().string()] = pack;
    return error;
}

void removeLevelFile(Scene& scene, const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    fs::remove(folder / name, ec);
    scene.UndoFilePacked.erase(name);
}

// Renames a level file; a failed rename is ignored.  The recorded form moves
// with the file.
bool renameLevelFile(Scene& scene, const fs::path& folder, const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::rename(folder / from, folder / to, ec);
    if (ec) return false;
    auto it = scene.UndoFilePacked.find(from);
    if (it == scene.UndoFilePacked.end()) {
        scene.UndoFilePacked.erase(to);
    } else {
        scene.UndoFilePacked[to] = it->second;
        scene.UndoFilePacked.erase(from);
    }
    return true;
}

// The form to read a level file in: as written in this run, else `fallback`.
bool packedForm(const Scene& scene, const std::string& name, bool fallback)
{
    auto it = scene.UndoFilePacked.find(name);
    return it == scene.UndoFilePacked.end() ? fallback : it->second;
}

// Counts each vertex's faces: by quads (corners a, b, c and d of a, b, c,
// a, c, d) for a quad mesh, by triangles otherwise.  Counters wrap at 256.
void countValences(TGeosphera& mesh)
{
    const size_t corners = countOf(mesh.faces_num);
    mesh.valencia.assign(countOf(mesh.vertices_num), 0);
    if (mesh.tipo == 3) {
        for (size_t q = 0; q + 6 <= corners; q += 6) {
            for (size_t k : {0, 1, 2, 5}) ++mesh.valencia[mesh.f[q + k]];
        }
    } else {
        for (size_t c = 0; c < corners; ++c) ++mesh.valencia[mesh.f[c]];
    }
}

}  // namespace

const char* LevelErrorText(LevelError error)
{
    switch (error) {
        case LevelError::None:
            return "no error";
        case LevelError::Missing:
            return "undo level file missing";
        case LevelError::NoAttributes:
            return "undo level attribute file missing";
        case LevelError::ReadFailed:
            return "undo level file unreadable";
        case LevelError::Unpack:
            return "undo level file not validly packed";
        case LevelError::Short:
            return "undo level file shorter than its counts";
        case LevelError::BadCounts:
            return "undo level counts invalid";
        case LevelError::BadCorner:
            return "undo level corner outside the mesh";
        case LevelError::WriteFailed:
            return "undo level file could not be written";
    }
    return "unknown error";
}

std::string LevelGeometryName(int32_t element, int32_t level)
{
    return std::to_string(element) + "temp_" + std::to_string(level) + ".dat";
}

std::string LevelAttributeName(int32_t element, int32_t level)
{
    return std::to_string(element) + "temp" + std::to_string(level) + ".dat";
}

std::vector<uint8_t> LevelGeometryContent(const TGeosphera& mesh)
{
    return gathered(undo_io::geometryPieces(mesh));
}

std::vector<uint8_t> LevelAttributeContent(const TGeosphera& mesh)
{
    return gathered(undo_io::attributePieces(mesh));
}

LevelError SaveLevel(Scene& scene, const TGeosphera& mesh, int32_t N, bool Pack, const fs::path& folder,
                     int* writeError)
{
    const std::string geometryName = LevelGeometryName(scene.SelIndex, N);
    const std::string attributeName = LevelAttributeName(scene.SelIndex, N);
    int error = writeLevelFile(scene, folder / geometryName, undo_io::geometryPieces(mesh), Pack);
    if (error == 0)
        error = writeLevelFile(scene, folder / attributeName, undo_io::attributePieces(mesh), Pack);
    if (writeError) *writeError = error;
    if (error == 0) return LevelError::None;
    // note: a half-written level would read as a damaged one; leave none.
    removeLevelFile(scene, folder, geometryName);
    removeLevelFile(scene, folder, attributeName);
    return LevelError::WriteFailed;
}

LevelError RestoreLevel(TGeosphera& mesh, std::span<const uint8_t> geometryFile, bool geometryPacked,
                        std::span<const uint8_t> attributeFile, bool attributePacked, int32_t adjWidth)
{
    std::vector<uint8_t> unpackedGeometry, unpackedAttributes;
    std::span<const uint8_t> geometry = geometryFile;
    std::span<const uint8_t> attributes = attributeFile;
    if (geometryPacked) {
        if (DecompressStream(geometryFile, unpackedGeometry) != LzError::None) return LevelError::Unpack;
        geometry = unpackedGeometry;
    }
    if (attributePacked) {
        if (DecompressStream(attributeFile, unpackedAttributes) != LzError::None) return LevelError::Unpack;
        attributes = unpackedAttributes;
    }

    // Counts, then every size against them (64-bit: counts come from the file).
    if (geometry.size() < 8) return LevelError::Short;
    const int32_t F = load32(geometry.data());
    const int32_t V = load32(geometry.data() + 4);
    if (F < 0 || V < 0 || F % 3 != 0) return LevelError::BadCounts;
    if (mesh.tipo == 3 && F % 6 != 0) return LevelError::BadCounts;
    const uint64_t vertices = uint64_t(V), corners = uint64_t(F);
    if (geometry.size() < 8 + 24 * vertices) return LevelError::Short;
    if (attributes.size() < 9 * vertices + 4 * corners) return LevelError::Short;

    // Read into a spare record; the mesh changes only once all is well.
    TGeosphera level;
    readArray(level.v, geometry.data() + 8, vertices);
    readArray(level.vn, geometry.data() + 8 + 12 * vertices, vertices);
    readArray(level.map, attributes.data(), vertices);
    readArray(level.f, attributes.data() + 8 * vertices, corners);
    readArray(level.select, attributes.data() + 8 * vertices + 4 * corners, vertices);
    for (uint32_t c : level.f) {
        if (c >= uint32_t(V)) return LevelError::BadCorner;
    }

    const bool resized = V != mesh.vertices_num;
    mesh.faces_num = F;
    mesh.vertices_num = V;
    mesh.v.swap(level.v);
    mesh.vn.swap(level.vn);
    mesh.map.swap(level.map);
    mesh.f.swap(level.f);
    mesh.select.swap(level.select);
    mesh.adj.assign(vertices, size_t(std::max(adjWidth, 0)));
    if (resized) {
        // The arrays a level does not hold must still match the vertex count.
        mesh.vertex = mesh.v;
        countValences(mesh);
    }
    return LevelError::None;
}

LevelError LoadLevel(Scene& scene, TGeosphera& mesh, int32_t N, bool Pack, const fs::path& folder)
{
    const std::string geometryName = LevelGeometryName(scene.SelIndex, N);
    const std::string attributeName = LevelAttributeName(scene.SelIndex, N);
    std::vector<uint8_t> geometry, attributes;
    if (LevelError e = undo_io::readFile(folder / geometryName, geometry); e != LevelError::None) return e;
    if (LevelError e = undo_io::readFile(folder / attributeName, attributes); e != LevelError::None) {
        return e == LevelError::Missing ? LevelError::NoAttributes : e;
    }
    return RestoreLevel(mesh, geometry, packedForm(scene, geometryName, Pack), attributes,
                        packedForm(scene, attributeName, Pack), scene.AdjWidth);
}

TakeResult TakeUndoLevel(Scene& scene, const fs::path& folder, std::optional<int32_t> mouseDownVertex,
                         int* writeError)
{
    const int32_t e = scene.SelIndex;
    if (e < 0 || size_t(e) >= scene.Geospheres.size() || scene.Geospheres[e].size() < 2) {
        return TakeResult::Skipped;
    }
    if (scene.live(e).faces_num >= kUndoCornerLimit) return TakeResult::Skipped;
    const bool pack = PackLevels(scene);

    if (scene.MaxLevels > scene.LevelCount) {
        // Room left: the mesh becomes level LevelCount.
        auto& levels = scene.Geospheres[e];
        const size_t before = levels.size();
        levels.resize(size_t(scene.LevelCount) + 1);  // note: may move the records; fetch the mesh after
        if (SaveLevel(scene, scene.live(e), scene.LevelCount, pack, folder, writeError) != LevelError::None) {
            levels.resize(before);
            return TakeResult::Failed;
        }
        ++scene.LevelCount;
    } else {
        // Ring full: drop level 3, move the others one down, write the newest on top.
        if (mouseDownVertex && *mouseDownVertex >= scene.live(e).vertices_num) return TakeResult::Skipped;
        const int32_t top = scene.LevelCount - 1;
        // note: the dropped level's files are kept aside and rewritten as the
        // new top level, which spares the file system freeing and allocating
        // a whole level per stroke; any that cannot be kept is deleted.
        // With level 3 itself on top it is simply rewritten.
        const bool shifts = top > kFirstUndoLevel;
        for (auto name : {LevelGeometryName, LevelAttributeName}) {
            if (top == kFirstUndoLevel) break;
            if (!shifts || !renameLevelFile(scene, folder, name(e, kFirstUndoLevel), name(e, kSpareLevel))) {
                removeLevelFile(scene, folder, name(e, kFirstUndoLevel));
            }
        }
        for (int32_t k = kFirstUndoLevel; k < top; ++k) {
            renameLevelFile(scene, folder, LevelGeometryName(e, k + 1), LevelGeometryName(e, k));
            renameLevelFile(scene, folder, LevelAttributeName(e, k + 1), LevelAttributeName(e, k));
        }
        if (shifts) {
            for (auto name : {LevelGeometryName, LevelAttributeName}) {
                if (!renameLevelFile(scene, folder, name(e, kSpareLevel), name(e, top))) {
                    removeLevelFile(scene, folder, name(e, kSpareLevel));
                }
            }
        }
        if (SaveLevel(scene, scene.live(e), top, pack, folder, writeError) != LevelError::None) {
            // The oldest level is gone and the newest could not be written:
            // the ring holds one level less, so Undo goes straight to the
            // level before rather than to a missing one.
            scene.LevelCount = top;
            auto& levels = scene.Geospheres[e];
            if (levels.size() > size_t(top)) levels.resize(size_t(top));
            return TakeResult::Failed;
        }
    }
    scene.PendingUndoVertex = -1;
    return TakeResult::Written;
}

void ApplyUndoSetting(Scene& scene, int setting)
{
    scene.MaxLevels = std::clamp(setting, kUndoSettingMin, kUndoSettingMax) + kFirstUndoLevel;
}

}  // namespace tavro
