#include "undo_levels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lz_codec.h"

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

// Appends the first `count` entries of `a` as raw bytes, zeros for entries
// the array lacks.
template <class T>
void appendArray(std::vector<uint8_t>& out, const std::vector<T>& a, size_t count)
{
    const size_t have = std::min(a.size(), count);
    const auto* bytes = reinterpret_cast<const uint8_t*>(a.data());
    out.insert(out.end(), bytes, bytes + have * sizeof(T));
    out.resize(out.size() + (count - have) * sizeof(T), 0);
}

// Fills `a` with `count` entries from the raw bytes at `bytes`.
template <class T>
void readArray(std::vector<T>& a, const uint8_t* bytes, size_t count)
{
    a.resize(count);
    if (count) std::memcpy(a.data(), bytes, count * sizeof(T));
}

size_t countOf(int32_t n) { return n > 0 ? size_t(n) : 0; }

// Reads a whole regular file.  Missing when it does not exist.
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
            if (got <= 0) break;
            done += size_t(got);
        }
        bytes.resize(done);  // a file that shrank meanwhile is read as it is now
    }
    ::close(fd);
    return result;
}

// Writes `bytes` as the whole content of `path`.
bool writeFile(const fs::path& path, std::span<const uint8_t> bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return (std::fclose(file) == 0) && written;
}

// Writes one level file in the asked form and records that form.
bool writeLevelFile(Scene& scene, const fs::path& folder, const std::string& name,
                    const std::vector<uint8_t>& content, bool pack)
{
    bool ok;
    if (pack) {
        std::vector<uint8_t> packed;
        packed.reserve(4 + LzCompressBound(content.size()));
        CompressStream(content, packed);
        ok = writeFile(folder / name, packed);
    } else {
        ok = writeFile(folder / name, content);
    }
    scene.UndoFilePacked[name] = pack;
    return ok;
}

void removeLevelFile(Scene& scene, const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    fs::remove(folder / name, ec);
    scene.UndoFilePacked.erase(name);
}

// Renames a level file; a failed rename is ignored.  The recorded form moves
// with the file.
void renameLevelFile(Scene& scene, const fs::path& folder, const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::rename(folder / from, folder / to, ec);
    if (ec) return;
    auto it = scene.UndoFilePacked.find(from);
    if (it == scene.UndoFilePacked.end()) {
        scene.UndoFilePacked.erase(to);
    } else {
        scene.UndoFilePacked[to] = it->second;
        scene.UndoFilePacked.erase(from);
    }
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
        case LevelError::None: return "no error";
        case LevelError::Missing: return "undo level file missing";
        case LevelError::NoAttributes: return "undo level attribute file missing";
        case LevelError::ReadFailed: return "undo level file unreadable";
        case LevelError::Unpack: return "undo level file not validly packed";
        case LevelError::Short: return "undo level file shorter than its counts";
        case LevelError::BadCounts: return "undo level counts invalid";
        case LevelError::BadCorner: return "undo level corner outside the mesh";
        case LevelError::WriteFailed: return "undo level file could not be written";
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
    const size_t V = countOf(mesh.vertices_num);
    std::vector<uint8_t> out;
    out.reserve(8 + 24 * V);
    out.resize(8);
    std::memcpy(out.data(), &mesh.faces_num, 4);
    std::memcpy(out.data() + 4, &mesh.vertices_num, 4);
    appendArray(out, mesh.v, V);
    appendArray(out, mesh.vn, V);
    return out;
}

std::vector<uint8_t> LevelAttributeContent(const TGeosphera& mesh)
{
    const size_t V = countOf(mesh.vertices_num);
    const size_t F = countOf(mesh.faces_num);
    std::vector<uint8_t> out;
    out.reserve(9 * V + 4 * F);
    appendArray(out, mesh.map, V);
    appendArray(out, mesh.f, F);
    appendArray(out, mesh.select, V);
    return out;
}

LevelError SaveLevel(Scene& scene, const TGeosphera& mesh, int32_t N, bool Pack, const fs::path& folder)
{
    const std::string geometryName = LevelGeometryName(scene.SelIndex, N);
    const std::string attributeName = LevelAttributeName(scene.SelIndex, N);
    bool ok = writeLevelFile(scene, folder, geometryName, LevelGeometryContent(mesh), Pack);
    ok = ok && writeLevelFile(scene, folder, attributeName, LevelAttributeContent(mesh), Pack);
    if (ok) return LevelError::None;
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
    if (LevelError e = readFile(folder / geometryName, geometry); e != LevelError::None) return e;
    if (LevelError e = readFile(folder / attributeName, attributes); e != LevelError::None) {
        return e == LevelError::Missing ? LevelError::NoAttributes : e;
    }
    return RestoreLevel(mesh, geometry, packedForm(scene, geometryName, Pack), attributes,
                        packedForm(scene, attributeName, Pack), scene.AdjWidth);
}

TakeResult TakeUndoLevel(Scene& scene, const fs::path& folder, std::optional<int32_t> mouseDownVertex)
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
        if (SaveLevel(scene, scene.live(e), scene.LevelCount, pack, folder) != LevelError::None) {
            levels.resize(before);
            return TakeResult::Failed;
        }
        ++scene.LevelCount;
    } else {
        // Ring full: drop level 3, move the others one down, write the newest on top.
        if (mouseDownVertex && *mouseDownVertex >= scene.live(e).vertices_num) return TakeResult::Skipped;
        removeLevelFile(scene, folder, LevelGeometryName(e, kFirstUndoLevel));
        removeLevelFile(scene, folder, LevelAttributeName(e, kFirstUndoLevel));
        for (int32_t k = kFirstUndoLevel; k <= scene.LevelCount - 2; ++k) {
            renameLevelFile(scene, folder, LevelGeometryName(e, k + 1), LevelGeometryName(e, k));
            renameLevelFile(scene, folder, LevelAttributeName(e, k + 1), LevelAttributeName(e, k));
        }
        if (SaveLevel(scene, scene.live(e), scene.LevelCount - 1, pack, folder) != LevelError::None) {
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
