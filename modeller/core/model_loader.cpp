#include "model_loader.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "large_buffers.h"
#include "mesh_utils.h"
#include "model_reading.h"
#include "numeric.h"

namespace tavro {

namespace {

// Element slots for a file of `groups` elements: beyond the first, each
// adds a slot, and then every element keeps exactly three levels.
void growSlots(Scene& scene, int groups)
{
    if (groups > 1) {
        scene.ElementCount += groups - 1;
        scene.Geospheres.resize(size_t(std::max(scene.ElementCount, groups)));
        for (auto& levels : scene.Geospheres) levels.resize(3);
        scene.ScreenPoints.resize(size_t(scene.ElementCount));
    }
    // A bare scene still needs the slots it is about to fill.
    if (scene.Geospheres.size() < size_t(groups)) scene.Geospheres.resize(size_t(groups));
    for (int g = 0; g < groups; ++g) {
        if (scene.Geospheres[size_t(g)].size() < 3) scene.Geospheres[size_t(g)].resize(3);
    }
    if (scene.ScreenPoints.size() < size_t(groups)) scene.ScreenPoints.resize(size_t(groups));
}

// Adjacency: rows from the "a" lines when the last group had them, rebuilt
// otherwise.  A group whose rows do not cover its vertices is rebuilt too.
void finishAdjacency(Scene& scene, int kind, FileReading& r)
{
    const bool lastRead = !r.sharedVertices && r.groups.back().rowsRead() > 0;
    if (!lastRead && kind != kLoadModelFile) scene.AdjWidth = 15;
    for (GroupReading& g : r.groups) {
        TGeosphera& m = g.mesh;
        if (lastRead && g.rowsRead() >= size_t(m.vertices_num)) {
            // Rows counted but not read (the empty line after the vertex
            // block) stay empty.
            while (m.adj.size() < m.v.size()) m.adj.appendRow({});
        } else {
            BuildCornerAdjacency(m, std::max(1, scene.AdjWidth));
        }
    }
}

// Moves the groups read into the scene and finishes every element.
void commit(Scene& scene, int kind, const std::filesystem::path& programFolder, FileReading& r)
{
    const int groups = int(r.groups.size());
    if (groups > 1) scene.TexturePixels.resize(size_t(groups));
    if (scene.TexturePixels.size() < size_t(groups)) scene.TexturePixels.resize(size_t(groups));
    scene.TexturePictures.resize(scene.TexturePixels.size());

    for (int g = 0; g < groups; ++g) {
        GroupReading& s = r.groups[size_t(g)];
        TGeosphera& src = s.mesh;
        // One texture coordinate per vertex; missing ones are (0, 0).
        if (src.map.size() < size_t(src.vertices_num)) src.map.resize(size_t(src.vertices_num), TGLUV{});
        if (src.vn.size() < size_t(src.vertices_num)) src.vn.resize(size_t(src.vertices_num), TGLCoord{});
        ComputeVertexNormals(src, *scene.services);

        TGeosphera& dst = scene.live(g);
        if (s.named) dst.nome = std::move(s.nome);
        if (s.cor[0] >= 0) dst.cor.R = uint8_t(s.cor[0]);
        if (s.cor[1] >= 0) dst.cor.G = uint8_t(s.cor[1]);
        if (s.cor[2] >= 0) dst.cor.B = uint8_t(s.cor[2]);
        if (s.cor[3] >= 0) dst.cor.A = uint8_t(s.cor[3]);
        if (s.hasCentre) dst.centro = s.centre;
        dst.vertices_num = src.vertices_num;
        dst.faces_num = src.faces_num;
        dst.v = std::move(src.v);
        dst.vn = std::move(src.vn);
        dst.f = std::move(src.f);
        dst.map = std::move(src.map);
        dst.select = std::move(src.select);
        dst.adj = std::move(src.adj);
        reserveLarge(dst.vertex, size_t(dst.vertices_num));
        dst.vertex.assign(dst.v.begin(), dst.v.begin() + dst.vertices_num);

        if (g == 0) {
            dst.tex = 7;
        } else {
            int w = 0, h = 0;
            scene.services->textureSurfaceSize(w, h);
            auto& buffers = scene.TexturePixels[size_t(g)];
            if (buffers.empty()) buffers.resize(1);
            buffers[0].assign(size_t(std::max(0, w)) * size_t(std::max(0, h)) * 3, 255);
            scene.services->createBlankTexture(scene, g);
            SetElementPicture(scene, g, "circ" + std::to_string(g) + ".bmp");
            scene.services->loadTexture(scene, scene.services->blankTexturePath(programFolder, g),
                                        scene.EditTexture);
            scene.services->bindTexture(scene, scene.EditTexture);
            scene.CurrentTex = int32_t(scene.EditTexture);
            dst.tex = scene.EditTexture;
        }
    }
    for (int g = 0; g < groups; ++g) {
        TGeosphera& dst = scene.live(g);
        scene.services->bindMeshArrays(dst);
        dst.tipo = kind;
        dst.scale = {1, 1, 1};
    }
    scene.TrianglesDrawn = 0;
    scene.LastElement = groups - 1;
}

}  // namespace

// A file read by ReadModelFile, not yet put into a scene.
struct ModelReading {
    std::filesystem::path fileName;
    int kind = kLoadModelFile;
    FileReading file;
};

void ModelReadingDeleter::operator()(ModelReading* r) const
{
    delete r;
}

PreparedModel ReadModelFile(const std::filesystem::path& fileName, int kind)
{
    PreparedModel r(new ModelReading);
    r->fileName = fileName;
    r->kind = kind;
    r->file = ReadFileGroups(fileName, kind);
    return r;
}

bool HasUsableModel(const Scene& scene)
{
    if (scene.Geospheres.empty() || scene.Geospheres[0].size() < 2) return false;
    const TGeosphera& m = scene.live(0);
    return m.vertices_num > 0 && m.faces_num > 0;
}

namespace {

// Puts a whole reading into the scene; nothing changes for a failed one.
ReadStatus applyReading(Scene& scene, ModelReading& r, const std::filesystem::path& programFolder)
{
    if (r.file.status != ReadStatus::Read) return r.file.status;
    try {
        growSlots(scene, int(r.file.groups.size()));
        finishAdjacency(scene, r.kind, r.file);
        commit(scene, r.kind, programFolder, r.file);
        return ReadStatus::Read;
    } catch (const std::exception&) {
    }
    return ReadStatus::Failed;
}

void reportFailure(Scene& scene, ReadStatus status)
{
    if (status == ReadStatus::UnknownFormat)
        scene.services->showErrorDialog(kUnknownFormatMessage, DialogButton::Cancel);
    else
        scene.services->showErrorDialog(kLoadErrorMessage, DialogButton::Ok);
}

// The first failure falls back to the default model, read once; "Unknown
// Format" reads nothing.
int loadWithFallback(Scene& scene, PreparedModel first, const std::filesystem::path& programFolder)
{
    ReadStatus status = applyReading(scene, *first, programFolder);
    if (status == ReadStatus::Read) return 1;
    reportFailure(scene, status);
    if (status == ReadStatus::UnknownFormat) return 0;
    const PreparedModel fallback = ReadModelFile(programFolder / kDefaultModelName, kLoadModelFile);
    status = applyReading(scene, *fallback, programFolder);
    if (status != ReadStatus::Read) reportFailure(scene, ReadStatus::Failed);
    return 0;
}

}  // namespace

int LoadObject(Scene& scene, const std::filesystem::path& fileName, int kind,
               const std::filesystem::path& programFolder)
{
    return loadWithFallback(scene, ReadModelFile(fileName, kind), programFolder);
}

int LoadObject(Scene& scene, PreparedModel prepared, const std::filesystem::path& programFolder)
{
    if (!prepared) prepared = ReadModelFile(programFolder / kDefaultModelName, kLoadModelFile);
    return loadWithFallback(scene, std::move(prepared), programFolder);
}

namespace {

// Reads the file of a command.  A failure is reported and, while the scene
// holds a usable model, changes nothing (false).  Otherwise `beforeChange`
// runs and the file, or in its failure the default model, goes into the
// scene (true).
bool loadForCommand(Scene& scene, const std::string& fileName, int kind,
                    const std::filesystem::path& programFolder, const std::function<void()>& beforeChange)
{
    PreparedModel read = ReadModelFile(fileName, kind);
    if (read->file.status != ReadStatus::Read && HasUsableModel(scene)) {
        reportFailure(scene, read->file.status);
        return false;
    }
    if (beforeChange) beforeChange();
    loadWithFallback(scene, std::move(read), programFolder);
    return true;
}

// Element `SelIndex` when it lies beyond the elements read: select element 0.
void keepSelectionValid(Scene& scene)
{
    if (scene.SelIndex < 0 || scene.SelIndex > scene.LastElement) scene.SelIndex = 0;
}

void setHalfVertexCount(Scene& scene)
{
    if (size_t(scene.SelIndex) < scene.Geospheres.size() &&
        scene.Geospheres[size_t(scene.SelIndex)].size() > 1)
        scene.HalfVertexCount = int32_t(Round(scene.selected().vertices_num / 2.0));
}

}  // namespace

bool OpenModel(Scene& scene, const std::string& chosen, const std::filesystem::path& programFolder)
{
    if (chosen.empty()) return false;
    const auto dropUndoLevels = [&scene] {
        scene.LevelCount = 3;
        if (!scene.Geospheres.empty()) scene.Geospheres[0].resize(3);
    };
    if (!loadForCommand(scene, chosen, kLoadModelFile, programFolder, dropUndoLevels)) return false;
    keepSelectionValid(scene);
    setHalfVertexCount(scene);
    for (int e = 0; e <= scene.LastElement && size_t(e) < scene.Geospheres.size(); ++e) {
        if (scene.Geospheres[size_t(e)].size() > 1) scene.live(e).fixapos = 2;
    }
    scene.SymmetryOn = true;
    scene.TexPanelFresh = true;
    if (size_t(scene.SelIndex) < scene.Geospheres.size() &&
        scene.Geospheres[size_t(scene.SelIndex)].size() > 1)
        scene.selected().tex = 7;
    return true;
}

bool ImportModel(Scene& scene, const std::string& chosen, const std::filesystem::path& programFolder,
                 const std::function<void()>& beforeChange)
{
    if (chosen.empty()) return false;
    const auto symmetryOff = [&] {
        scene.SymmetryOn = false;
        if (beforeChange) beforeChange();
    };
    if (!loadForCommand(scene, chosen, kLoadObj, programFolder, symmetryOff)) return false;
    keepSelectionValid(scene);
    setHalfVertexCount(scene);
    scene.TexPanelFresh = true;
    return true;
}

}  // namespace tavro
