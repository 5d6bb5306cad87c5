// Reads arbitrary level files through LoadLevel.  Input: one flag byte
// (bit 0 geometry packed, bit 1 attributes packed, bit 2 quad mesh, bit 3 no
// attribute file), a 16-bit geometry file length, then the geometry file and
// the attribute file.  A refused level must leave the live mesh untouched; an
// accepted one must be consistent: every array as long as its count, every
// corner inside the mesh.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "undo_levels.h"

using namespace tavro;
namespace fs = std::filesystem;

namespace {

const fs::path& folder()
{
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "tavro-undo-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    // note: registered after `dir` exists, so it runs before `dir` is destroyed.
    static const int cleanup = std::atexit([] {
        std::error_code ec;
        fs::remove_all(folder(), ec);
    });
    (void)cleanup;
    return dir;
}

void writeFile(const fs::path& p, const uint8_t* data, size_t size)
{
    ::unlink(p.c_str());  // a fresh file: truncating one in place may flush it to disk
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A small live mesh: a square of two triangles.
TGeosphera liveMesh(bool quads)
{
    TGeosphera m;
    m.tipo = quads ? 3 : 1;
    m.vertices_num = 4;
    m.faces_num = 6;
    m.v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.vn.assign(4, {0, 0, 1});
    m.map = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.f = {0, 1, 2, 0, 2, 3};
    m.select.assign(4, 0);
    m.vertex = m.v;
    m.valencia = {2, 1, 2, 1};
    m.adj.assign(4, 6);
    return m;
}

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    size_t geometrySize = size_t(data[1]) | size_t(data[2]) << 8;
    data += 3;
    size -= 3;
    if (geometrySize > size) geometrySize = size;

    Scene scene;
    scene.SelIndex = 0;
    const std::string geometryName = LevelGeometryName(0, 3), attributeName = LevelAttributeName(0, 3);
    writeFile(folder() / geometryName, data, geometrySize);
    std::error_code ec;
    fs::remove(folder() / attributeName, ec);
    if (!(flags & 8)) writeFile(folder() / attributeName, data + geometrySize, size - geometrySize);
    scene.UndoFilePacked[geometryName] = flags & 1;
    scene.UndoFilePacked[attributeName] = flags & 2;

    const TGeosphera before = liveMesh(flags & 4);
    TGeosphera mesh = before;
    const LevelError error = LoadLevel(scene, mesh, 3, false, folder());
    if (error != LevelError::None) {
        check(mesh.vertices_num == before.vertices_num && mesh.faces_num == before.faces_num);
        check(mesh.v == before.v && mesh.vn == before.vn && mesh.f == before.f && mesh.map == before.map);
        check(mesh.select == before.select && mesh.vertex == before.vertex && mesh.adj.size() == 4);
        return 0;
    }
    const size_t V = size_t(mesh.vertices_num);
    check(mesh.vertices_num >= 0 && mesh.faces_num >= 0 && mesh.faces_num % 3 == 0);
    check(mesh.v.size() == V && mesh.vn.size() == V && mesh.map.size() == V && mesh.select.size() == V);
    check(mesh.vertex.size() == V && mesh.valencia.size() == V && mesh.adj.size() == V);
    check(mesh.f.size() == size_t(mesh.faces_num));
    for (uint32_t c : mesh.f) check(c < V);
    return 0;
}
