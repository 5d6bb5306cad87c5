// Shared pieces of the model-file, loader and OBJ tests: recording services,
// a start-up scene and tiny meshes.
#pragma once

#include <string>
#include <vector>

#include "scene.h"
#include "services.h"

namespace tavro::test {

// Records every message and texture request of a load or write.
struct ModelFileServices : SceneServices {
    std::vector<std::string> messages;  // plain boxes and error dialogs, in order
    std::vector<DialogButton> buttons;  // the button of each error dialog
    std::vector<int> blankTextures;
    std::vector<std::string> loadedTextures;
    int bound = 0;
    uint32_t nextTexture = 10;

    void showMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
    void showErrorDialog(const std::string& text, DialogButton button) override
    {
        messages.push_back(text);
        buttons.push_back(button);
    }
    void createBlankTexture(Scene&, int element) override { blankTextures.push_back(element); }
    void loadTexture(Scene&, const std::string& path, uint32_t& texture) override
    {
        loadedTextures.push_back(path);
        texture = nextTexture++;
    }
    void bindMeshArrays(TGeosphera&) override { ++bound; }
};

// A one-triangle model file in the writer's layout, the stand-in for the
// default model of the fallback.
inline constexpr const char* kTinyDefault =
    "#\n# \n\ng Principal \n# 3 vertices\n\nv 0 0 0\nv 1 0 0\nv 0 1 0\n\n"
    "vt 0 0\nvt 1 0\nvt 0 1\n\n# 1 faces\n\nf 1 2 3\n\n# 3 adjacent\n\na 0\na 1\na 2\n";

// The scene as the main window's creation leaves it, with `services`.
inline Scene modelStartupScene(SceneServices& services)
{
    Scene s;
    s.services = &services;
    applyStartupValues(s, 800, 600, 672, 273);
    return s;
}

// A tetrahedron as element e's live mesh, adjacency rows of width 6:
//
//        3
//       /|\        triangles (0 2 1) (0 1 3) (1 2 3) (2 0 3)
//      0-+-2
//       \|/
//        1
inline void putTetrahedron(Scene& s, int e, const std::string& name, float shift = 0)
{
    if (s.Geospheres.size() <= size_t(e)) s.Geospheres.resize(size_t(e) + 1, std::vector<TGeosphera>(3));
    TGeosphera& m = s.Geospheres[size_t(e)][1];
    m.nome = name;
    m.v = {{0 + shift, 0, 0}, {1 + shift, 0, 0.25f}, {0 + shift, 1, -0.5f}, {0.125f + shift, 0.5f, 1}};
    m.map = {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.75f}};
    m.f = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3};
    m.vertices_num = 4;
    m.faces_num = 12;
    m.adj.assign(4, 6);
    for (uint32_t c = 0; c < 12; ++c) {
        for (auto& slot : m.adj[m.f[c]]) {
            if (slot == kEmptySlot) {
                slot = c;
                break;
            }
        }
    }
    m.cor = TRGB32{10, 20, 30, 40};
    s.LastElement = std::max(s.LastElement, e);
    s.ElementCount = std::max(s.ElementCount, e + 1);
}

// Adjacency rows as plain vectors, for comparisons.
inline std::vector<std::vector<uint32_t>> adjRows(const ATFaces& adj, size_t count)
{
    std::vector<std::vector<uint32_t>> out;
    for (size_t i = 0; i < count && i < adj.size(); ++i) out.emplace_back(adj[i].begin(), adj[i].end());
    return out;
}

}  // namespace tavro::test
