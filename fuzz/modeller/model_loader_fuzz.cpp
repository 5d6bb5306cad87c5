// LoadObject on arbitrary bytes, read as a model file and then as an OBJ
// file into the same scene, then Open and Import of the same bytes over the
// scene that left.  After every load each drawn element must be consistent:
// corners name vertices of their element, adjacency names corners, and
// every vertex has a position, a normal and a texture coordinate; a failed
// Open or Import must leave element 0 as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "model_loader.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const fs::path& workFolder()
{
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("model_loader_fuzz." + std::to_string(::getpid()));
        fs::create_directories(p);
        // A tiny default model, so the fallback is exercised too.
        std::ofstream(p / tavro::kDefaultModelName, std::ios::binary)
            << "#\r\n# \r\n\r\ng Principal \r\n# 3 vertices\r\n\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\n\r\n"
               "vt 0 0\r\nvt 1 0\r\nvt 0 1\r\n\r\n# 1 faces\r\n\r\nf 1 2 3\r\n\r\n# 3 adjacent\r\n\r\n"
               "a 0\r\na 1\r\na 2\r\n";
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workFolder(), ec);
        });
        return p;
    }();
    return folder;
}

// A small texture editor surface keeps the per-group pixel buffers cheap.
struct FuzzServices : tavro::SceneServices {
    void textureSurfaceSize(int& width, int& height) override { width = height = 8; }
};

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "inconsistent scene: %s\n", what);
        std::abort();
    }
}

void checkScene(const tavro::Scene& s)
{
    check(s.LastElement >= 0 && size_t(s.LastElement) < s.Geospheres.size(), "LastElement");
    check(s.TexturePixels.size() > size_t(s.LastElement), "TexturePixels");
    check(s.TexturePictures.size() == s.TexturePixels.size(), "TexturePictures");
    for (int e = 0; e <= s.LastElement; ++e) {
        const tavro::TGeosphera& m = s.live(e);
        const size_t nv = size_t(m.vertices_num);
        check(m.vertices_num >= 0 && m.faces_num >= 0 && m.faces_num % 3 == 0, "counts");
        check(m.v.size() >= nv && m.vn.size() >= nv && m.map.size() >= nv && m.vertex.size() >= nv, "arrays");
        check(m.adj.size() >= nv && m.f.size() >= size_t(m.faces_num), "sizes");
        for (int c = 0; c < m.faces_num; ++c) check(m.f[size_t(c)] < nv, "corner");
        for (size_t i = 0; i < nv; ++i) {
            for (uint32_t c : m.adj[i])
                check(c == tavro::kEmptySlot || c < uint32_t(m.faces_num), "adjacency");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path file = workFolder() / "input";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    static FuzzServices services;
    tavro::Scene scene;
    scene.services = &services;
    tavro::applyStartupValues(scene, 64, 64, 8, 8);
    tavro::LoadObject(scene, file, tavro::kLoadModelFile, workFolder());
    checkScene(scene);
    tavro::LoadObject(scene, file, tavro::kLoadObj, workFolder());
    checkScene(scene);
    for (bool open : {true, false}) {
        const tavro::Tvertices before = scene.live(0).v;
        const bool changed = open ? tavro::OpenModel(scene, file.string(), workFolder())
                                  : tavro::ImportModel(scene, file.string(), workFolder());
        checkScene(scene);
        check(changed || scene.live(0).v == before, "a failed command changed the model");
    }
    return 0;
}
