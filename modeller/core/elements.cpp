#include "elements.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

#include "geosphere.h"
#include "undo_files.h"
#include "work_folder.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

bool hasLive(const Scene& scene, int e)
{
    return e >= 0 && size_t(e) < scene.Geospheres.size() && scene.Geospheres[size_t(e)].size() > 1;
}

// Splits an undo level file name into its element number and the rest
// ("temp_5.dat"); false for any other name.
bool splitUndoName(const std::string& name, int& element, std::string& rest)
{
    if (!isUndoLevelFileName(name)) return false;
    size_t n = 0;
    while (n < name.size() && name[n] >= '0' && name[n] <= '9') ++n;
    if (n > 9) return false;  // beyond any element number
    element = std::stoi(name.substr(0, n));
    rest = name.substr(n);
    return true;
}

// Deletes element `removed`'s undo level files and gives those of every later
// element the number one lower, keeping each file's recorded packing.
void renumberUndoFiles(Scene& scene, const fs::path& folder, int removed)
{
    // Every level file of the run, known or found on disk, by element.
    std::multimap<int, std::string> byElement;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        int e = 0;
        std::string rest;
        const std::string name = it->path().filename().string();
        if (splitUndoName(name, e, rest) && e >= removed) byElement.emplace(e, name);
    }
    std::map<std::string, bool> packed;
    for (auto& [name, isPacked] : scene.UndoFilePacked) {
        int e = 0;
        std::string rest;
        if (!splitUndoName(name, e, rest) || e < removed)
            packed.emplace(name, isPacked);
        else if (e > removed)
            packed.emplace(std::to_string(e - 1) + rest, isPacked);
    }
    scene.UndoFilePacked = std::move(packed);

    // Ascending: element e - 1's names are free by the time e moves down.
    for (auto& [e, name] : byElement) {
        std::error_code fileEc;
        if (e == removed) {
            fs::remove(folder / name, fileEc);
            continue;
        }
        int parsed = 0;
        std::string rest;
        splitUndoName(name, parsed, rest);
        fs::rename(folder / name, folder / (std::to_string(e - 1) + rest), fileEc);
    }
}

// A name as a model file can hold it: on one line ("g " + name), so line
// breaks become blanks.
std::string oneLine(std::string name)
{
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return name;
}

template <typename T>
void eraseSlot(std::vector<T>& store, int e)
{
    if (size_t(e) < store.size()) store.erase(store.begin() + e);
}

}  // namespace

std::string ProposedElementName(const Scene& scene)
{
    return "Sphere" + std::to_string(scene.LastElement + 1);
}

std::vector<std::string> ElementNames(const Scene& scene)
{
    std::vector<std::string> names;
    for (int e = 0; e <= scene.LastElement; ++e) names.push_back(hasLive(scene, e) ? scene.live(e).nome : "");
    return names;
}

MeshResult AddElement(Scene& scene, const AddElementParams& params)
{
    const int e = scene.LastElement + 1;
    const int count = scene.ElementCount + 1;

    // The new slot is made first (the generator builds into the selected
    // element); what it replaces comes back if the build is refused.
    const size_t oldGeospheres = scene.Geospheres.size();
    const size_t oldScreenPoints = scene.ScreenPoints.size();
    const int oldSelIndex = scene.SelIndex;
    const int32_t oldHalf = scene.HalfVertexCount;
    scene.Geospheres.resize(std::max(scene.Geospheres.size(), size_t(std::max(count, e + 1))));
    scene.ScreenPoints.resize(std::max(scene.ScreenPoints.size(), size_t(std::max(count, e + 1))));
    std::vector<TGeosphera> previous = std::exchange(scene.Geospheres[size_t(e)], std::vector<TGeosphera>(3));
    scene.SelIndex = e;

    const MeshResult built =
        CreateGeosphere(scene, std::min(params.frequency, kMaxGeosphereFrequency), params.radius);
    if (!built.ok()) {
        scene.Geospheres[size_t(e)] = std::move(previous);
        scene.Geospheres.resize(oldGeospheres);
        scene.ScreenPoints.resize(oldScreenPoints);
        scene.SelIndex = oldSelIndex;
        scene.HalfVertexCount = oldHalf;
        return built;
    }
    // One element is placed at a time: one still following the mouse stays
    // where it is (its vertices would otherwise never get its translation).
    if (scene.PositionMode) EndPlacement(scene);
    scene.ElementCount = count;
    scene.LastElement = e;
    scene.ScreenPoints[size_t(e)].clear();

    TGeosphera& mesh = scene.live(e);
    mesh.nome = oneLine(params.name);
    mesh.fixapos = 0;
    mesh.position = {0, 0, 0};
    mesh.subd = 0;
    mesh.f.resize(size_t(mesh.faces_num) + 1);
    scene.PositionMode = true;
    scene.BrushedVertices.clear();

    // A white pixel buffer and the texture of the element's blank picture.
    const size_t slots = size_t(std::max(count, e + 1));
    if (scene.TexturePixels.size() < slots) scene.TexturePixels.resize(slots);
    if (scene.TexturePictures.size() < slots) scene.TexturePictures.resize(slots);
    scene.TexturePixels[size_t(e)].assign(
        1, AByte(size_t(std::max(params.texWidth, 0)) * size_t(std::max(params.texHeight, 0)) * 3, 255));
    SceneServices& services = *scene.services;
    services.createBlankTexture(scene, e);
    SetElementPicture(scene, e, BlankTextureName(e));
    services.loadTexture(scene, services.blankTexturePath(params.programFolder, e), scene.EditTexture);
    services.bindTexture(scene, scene.EditTexture);
    scene.CurrentTex = int32_t(scene.EditTexture);
    scene.live(e).tex = scene.EditTexture;
    return built;
}

bool DeleteElement(Scene& scene, const fs::path& undoFolder)
{
    const int e = scene.SelIndex;
    if (e <= 0 || e > scene.LastElement) return false;
    // note: placement acts on the selected element, which becomes element 0
    // here; element 0 must never be placed.
    if (scene.PositionMode) EndPlacement(scene);
    eraseSlot(scene.Geospheres, e);
    eraseSlot(scene.ScreenPoints, e);
    eraseSlot(scene.TexturePixels, e);
    eraseSlot(scene.TexturePictures, e);
    renumberUndoFiles(scene, undoFolder, e);
    scene.ElementCount = std::max(1, scene.ElementCount - 1);
    --scene.LastElement;
    scene.SelIndex = 0;
    return true;
}

void RenameElement(Scene& scene, int element, const std::string& name)
{
    if (element <= scene.LastElement && hasLive(scene, element)) scene.live(element).nome = oneLine(name);
}

TRGB32 ElementColor(uint32_t bgr)
{
    TRGB32 c;
    c.R = uint8_t(bgr % 256);
    c.G = uint8_t((bgr / 256) % 256);
    c.B = uint8_t((bgr / 65536) % 256);
    c.A = 178;
    return c;
}

void BakePlacement(TGeosphera& mesh)
{
    const TGLCoord t = mesh.position;
    const size_t n = std::min(size_t(std::max(mesh.vertices_num, 0)), mesh.v.size());
    for (size_t j = 0; j < n; ++j)
        for (int a = 0; a < 3; ++a) mesh.v[j][a] += t[a];
    // note: the centre moves with the vertices, so the mirror plane
    // z = centro.z of a placed element still halves it.
    for (int a = 0; a < 3; ++a) mesh.centro[a] += t[a];
    mesh.position = {0, 0, 0};
    mesh.fixapos = 2;
}

void EndPlacement(Scene& scene)
{
    for (int e = 0; e <= scene.LastElement; ++e)
        if (hasLive(scene, e) && scene.live(e).fixapos != 2) BakePlacement(scene.live(e));
    scene.PositionMode = false;
}

}  // namespace tavro
