#include "model_loader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "mesh_utils.h"
#include "model_line_reader.h"
#include "numeric.h"

namespace tavro {

namespace {

// Any failure of a load that takes the "Error 57" path.
struct LoadFailure {};

[[noreturn]] void fail()
{
    throw LoadFailure{};
}

// Lines are classified by the first two characters of one line buffer that
// every line overwrites only as far as it reaches: an empty line keeps the
// kind of the line before it (and is then a line of that kind without
// content), a one-character line keeps the second character.
struct LineKind {
    char c0 = 0, c1 = 0;
    void take(std::string_view line)
    {
        if (!line.empty()) c0 = line[0];
        if (line.size() > 1) c1 = line[1];
    }
};

// Counts of one group from the counting pass.
struct GroupCount {
    int64_t Cv = 0, Ct = 0, Cn = 0, Cf = 0;
    int64_t off = 0;  // subtracted from the group's face numbers
};

struct Counts {
    std::vector<GroupCount> groups{1};  // a file without "g" lines is one group
    int gLines = 0;
    bool unknownFormat = false;
};

// Blanks of a face line, leaving out a blank that ends the line.
int64_t faceBlanks(std::string_view line)
{
    int64_t n = std::count(line.begin(), line.end(), ' ');
    if (!line.empty() && line.back() == ' ') --n;
    return n;
}

Counts countPass(ModelLineReader& in, LineKind& kind)
{
    Counts c;
    int64_t vertexLines = 0;
    std::string_view line;
    while (in.next(line)) {
        kind.take(line);
        GroupCount& g = c.groups.back();
        switch (kind.c0) {
            case 'f': {
                const int64_t blanks = faceBlanks(line);
                if (blanks > 2) g.Cf += blanks - 2;
                break;
            }
            case 'g':
                if (++c.gLines > 1) {
                    if (c.gLines > kMaxGroups) fail();
                    GroupCount next;
                    next.off = vertexLines - (c.gLines - 1);
                    c.groups.push_back(next);
                }
                break;
            case 'v':
                if (kind.c1 == ' ') {
                    ++g.Cv;
                    ++vertexLines;
                } else if (kind.c1 == 'n') {
                    ++g.Cn;
                } else if (kind.c1 == 't') {
                    ++g.Ct;
                } else {
                    c.unknownFormat = true;
                    return c;
                }
                break;
            default:
                break;
        }
    }
    return c;
}

// Element slots for `gLines` "g" lines: every line after the first adds a
// slot, and then every element keeps exactly three levels.
void growSlots(Scene& scene, int gLines, int groups)
{
    if (gLines > 1) {
        scene.ElementCount += gLines - 1;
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

// What one group's lines give, held apart from the scene until the whole
// file has been read.
struct Staged {
    TGeosphera mesh;  // v, vn, f, map, select, adj and the counts
    bool named = false;
    std::string nome;
    int cor[4] = {-1, -1, -1, -1};  // R, G, B, A read, -1 for none
    bool hasCentre = false;
    TGLCoord centre{};
    size_t vi = 0, ti = 0, ni = 0, fi = 0;
    // Adjacency rows read from "a" lines go straight into mesh.adj; a row
    // whose line ended with a blank stays open (the next "a" line rewrites
    // it) and is appended when it closes or the file ends.
    std::vector<uint32_t> openRow;
    bool hasOpenRow = false;
    size_t rowsRead() const { return mesh.adj.size() + (hasOpenRow ? 1 : 0); }
    void closeOpenRow()
    {
        if (hasOpenRow) mesh.adj.appendRow(openRow);
        hasOpenRow = false;
        openRow = {};
    }
};

bool parseFloat(const char* first, const char* last, float& out)
{
    if (first < last && *first == '+') ++first;
    auto res = std::from_chars(first, last, out, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Out of float range: the nearest Single, as the double converts.
        double d;
        auto r2 = std::from_chars(first, last, d, std::chars_format::general);
        if (r2.ptr != last || first == last) return false;
        out = float(d);
        return true;
    }
    return first < last && res.ec == std::errc() && res.ptr == last;
}

bool parseInt64(const char* first, const char* last, int64_t& out)
{
    if (first < last && *first == '+') ++first;
    auto res = std::from_chars(first, last, out);
    return first < last && res.ec == std::errc() && res.ptr == last;
}

// Reads up to `want` numbers separated by single blanks from the start of
// `text`; what follows them is not looked at.  Returns how many were read.
int parseReals(std::string_view text, float* out, int want)
{
    const char* p = text.data();
    const char* end = p + text.size();
    int n = 0;
    while (p < end && n < want) {
        const char* q = static_cast<const char*>(std::memchr(p, ' ', size_t(end - p)));
        if (q == nullptr) q = end;
        if (!parseFloat(p, q, out[n])) fail();
        ++n;
        p = q + 1;
    }
    return n;
}

// The text after `skip` characters and one more blank, if there is one.
std::string_view after(std::string_view line, size_t skip)
{
    if (line.size() > skip && line[skip] == ' ') ++skip;
    return line.size() > skip ? line.substr(skip) : std::string_view();
}

// A vertex-like line ("v", "vn", "ce"): three numbers, or none at all.
bool readPoint(std::string_view text, TGLCoord& out)
{
    float xyz[3];
    const int n = parseReals(text, xyz, 3);
    if (n == 0) return false;
    if (n < 3) fail();
    out = {xyz[0], xyz[1], xyz[2]};
    return true;
}

void readFace(std::string_view line, Staged& s, int64_t readVertices)
{
    if (line.size() < 2) return;
    const int64_t blanks = faceBlanks(line);
    const int64_t counted = blanks > 2 ? blanks - 2 : 0;
    // Corners after "f ", single blanks apart; a closing blank is allowed.
    std::string_view text = line.substr(2);
    if (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    uint32_t corner[ModelLineReader::kLineMax];
    int64_t n = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (!text.empty()) {
        const char* q = static_cast<const char*>(std::memchr(p, ' ', size_t(end - p)));
        if (q == nullptr) q = end;
        // Only the vertex number is used: the part before the first '/'.
        const char* slash = static_cast<const char*>(std::memchr(p, '/', size_t(q - p)));
        int64_t number;
        if (!parseInt64(p, slash != nullptr ? slash : q, number)) fail();
        if (number < 0) number += readVertices + 1;  // relative to the last vertex read
        if (number < 1 || number > std::numeric_limits<int32_t>::max()) fail();
        corner[n++] = uint32_t(number - 1);
        if (q == end) break;
        p = q + 1;
    }
    const int64_t triangles = n >= 3 ? n - 2 : 0;
    if (triangles != counted) fail();  // corners not single-blank separated
    if (s.fi + size_t(3 * triangles) > s.mesh.f.size() - 1) fail();
    for (int64_t k = 2; k < n; ++k) {
        s.mesh.f[s.fi++] = corner[0];
        s.mesh.f[s.fi++] = corner[k - 1];
        s.mesh.f[s.fi++] = corner[k];
    }
}

void readAdjacency(std::string_view line, Staged& s, size_t rowLimit, int adjWidth)
{
    if (line.size() <= 2) return;
    std::string_view text = line.substr(2);
    const bool open = text.back() == ' ';  // no number at the end: the row stays current
    if (open) text.remove_suffix(1);
    if (s.mesh.adj.size() >= rowLimit) fail();  // more "a" lines than counted vertices
    if (s.mesh.adj.empty() && !s.hasOpenRow)
        s.mesh.adj.reserve(rowLimit, size_t(std::max(1, adjWidth)), [](const void*, size_t) {});
    uint32_t row[ModelLineReader::kLineMax];
    size_t n = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* q = static_cast<const char*>(std::memchr(p, ' ', size_t(end - p)));
        if (q == nullptr) q = end;
        int64_t value;
        if (!parseInt64(p, q, value) || value < -1 || value > std::numeric_limits<int32_t>::max()) fail();
        row[n++] = value < 0 ? kEmptySlot : uint32_t(value);
        p = q + 1;
    }
    if (!text.empty() && text.back() == ' ') fail();
    if (open) {
        s.openRow.assign(row, row + n);
        s.hasOpenRow = true;
    } else {
        s.hasOpenRow = false;
        s.mesh.adj.appendRow(std::span<const uint32_t>(row, n));
    }
}

void readColour(std::string_view line, char which, Staged& s)
{
    const std::string_view text = line.size() > 3 ? line.substr(3) : std::string_view();
    if (text.empty()) return;
    int64_t value;
    if (!parseInt64(text.data(), text.data() + text.size(), value) ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        fail();
    const int channel = which == 'r' ? 0 : which == 'g' ? 1 : which == 'b' ? 2 : 3;
    s.cor[channel] = int(uint32_t(value) & 0xFF);  // the low eight bits
}

void readPass(ModelLineReader& in, LineKind& kind, const Counts& counts, std::vector<Staged>& staged,
              int adjWidth)
{
    const int groups = int(staged.size());
    int cur = 0;           // lines before the first "g" belong to group 0, as counted
    bool started = false;  // a "g" line was seen
    int64_t readVertices = 0;
    std::string_view line;
    while (in.next(line)) {
        kind.take(line);
        switch (kind.c0) {
            case 'g': {
                if (started && ++cur >= groups) fail();
                started = true;
                Staged& s = staged[size_t(cur)];
                s.named = true;
                s.nome = line.size() > 2 ? std::string(line.substr(2)) : std::string();
                // The writer ends the name with one blank; it is not part of it.
                if (!s.nome.empty() && s.nome.back() == ' ') s.nome.pop_back();
                break;
            }
            case 'c': {
                Staged& s = staged[size_t(cur)];
                if (kind.c1 == 'r' || kind.c1 == 'g' || kind.c1 == 'b' || kind.c1 == 'a') {
                    readColour(line, kind.c1, s);
                } else if (kind.c1 == 'e') {
                    if (readPoint(after(line, 2), s.centre)) s.hasCentre = true;
                }
                break;
            }
            case 'v': {
                Staged& s = staged[size_t(cur)];
                if (kind.c1 == ' ') {
                    TGLCoord p;
                    if (!readPoint(after(line, 1), p)) break;
                    if (s.vi >= s.mesh.v.size()) fail();
                    s.mesh.v[s.vi++] = p;
                    ++readVertices;
                } else if (kind.c1 == 'n') {
                    TGLCoord p;
                    if (!readPoint(after(line, 2), p)) break;
                    if (s.ni >= s.mesh.vn.size()) fail();
                    s.mesh.vn[s.ni++] = p;
                } else if (kind.c1 == 't') {
                    float uv[2];
                    if (parseReals(after(line, 2), uv, 2) < 2) break;
                    if (s.ti >= s.mesh.map.size()) fail();
                    s.mesh.map[s.ti++] = {uv[0], uv[1]};
                }
                break;
            }
            case 'f':
                readFace(line, staged[size_t(cur)], readVertices);
                break;
            case 'a':
                readAdjacency(line, staged[size_t(cur)], size_t(counts.groups[size_t(cur)].Cv), adjWidth);
                break;
            default:
                break;
        }
    }
    if (cur != groups - 1) fail();
    for (Staged& s : staged) s.closeOpenRow();
}

// Sizes each group's arrays from its counts (every entry zero).
std::vector<Staged> stage(const Counts& counts, bool hasG, int kind)
{
    std::vector<Staged> staged(counts.groups.size());
    for (size_t g = 0; g < staged.size(); ++g) {
        const GroupCount& c = counts.groups[g];
        const int64_t vertices = kind == kLoadModelFile ? c.Cv - 1 : c.Cv;
        if (vertices < 0) fail();  // a model-file element without vertex lines
        if (vertices > std::numeric_limits<int32_t>::max() / 8 ||
            3 * c.Cf > std::numeric_limits<int32_t>::max() - 1)
            fail();
        TGeosphera& m = staged[g].mesh;
        m.vertices_num = int32_t(vertices);
        m.faces_num = int32_t(3 * c.Cf);
        m.f.assign(size_t(3 * c.Cf + 1), 0);
        m.v.assign(size_t(hasG ? c.Cv : c.Cv + 1), TGLCoord{});
        m.select.assign(size_t(std::max<int64_t>(hasG ? 6 * (c.Cv - 1) + 1 : 6 * c.Cv + 1, vertices)), 0);
        m.map.assign(size_t(hasG || c.Ct == 0 ? c.Ct : c.Ct + 1), TGLUV{});
        m.vn.assign(size_t(hasG ? c.Cn : c.Cn + 1), TGLCoord{});
    }
    return staged;
}

// Face numbers to element-local vertex indices; every corner must name a
// vertex of its own element.
void localizeCorners(const Counts& counts, std::vector<Staged>& staged)
{
    for (size_t g = 0; g < staged.size(); ++g) {
        TGeosphera& m = staged[g].mesh;
        const int64_t off = g == 0 ? 0 : counts.groups[g].off;
        for (int32_t c = 0; c < m.faces_num; ++c) {
            const int64_t local = int64_t(m.f[size_t(c)]) - off;
            if (local < 0 || local >= m.vertices_num) fail();
            m.f[size_t(c)] = uint32_t(local);
        }
    }
}

// Adjacency: rows from the "a" lines when the last group had them, rebuilt
// otherwise.  A group whose rows do not cover its vertices is rebuilt too.
void finishAdjacency(Scene& scene, int kind, std::vector<Staged>& staged)
{
    const bool lastRead = staged.back().rowsRead() > 0;
    if (!lastRead && kind != kLoadModelFile) scene.AdjWidth = 15;
    for (Staged& s : staged) {
        TGeosphera& m = s.mesh;
        if (lastRead && s.rowsRead() >= size_t(m.vertices_num)) {
            for (size_t r = 0; r < m.adj.size(); ++r) {
                for (uint32_t corner : m.adj[r]) {
                    if (corner != kEmptySlot && corner >= uint32_t(m.faces_num)) fail();
                }
            }
            // note: rows counted but not read (the empty line after the
            // vertex block) stay empty.
            while (m.adj.size() < m.v.size()) m.adj.appendRow({});
        } else {
            BuildCornerAdjacency(m, std::max(1, scene.AdjWidth));
        }
    }
}

// Moves the staged groups into the scene and finishes every element.
void commit(Scene& scene, int kind, const std::filesystem::path& programFolder, std::vector<Staged>& staged)
{
    const int groups = int(staged.size());
    if (groups > 1) scene.TexturePixels.resize(size_t(groups));
    if (scene.TexturePixels.size() < size_t(groups)) scene.TexturePixels.resize(size_t(groups));

    for (int g = 0; g < groups; ++g) {
        Staged& s = staged[size_t(g)];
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
            scene.TextureFileName = "circ" + std::to_string(g) + ".bmp";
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

enum class LoadStatus { Read, UnknownFormat, Failed };

}  // namespace

// Everything of one load that needs no scene: the counts and the staged
// groups, or how far the reading got before it failed.
struct ModelReading {
    std::filesystem::path fileName;
    int kind = kLoadModelFile;
    bool counted = false;  // the counting pass finished: the scene's slots grow
    LoadStatus status = LoadStatus::Failed;
    Counts counts;
    std::vector<Staged> staged;
};

void ModelReadingDeleter::operator()(ModelReading* r) const
{
    delete r;
}

PreparedModel ReadModelFile(const std::filesystem::path& fileName, int kind, int adjWidth)
{
    PreparedModel r(new ModelReading);
    r->fileName = fileName;
    r->kind = kind;
    try {
        ModelLineReader in(fileName);
        LineKind lineKind;
        r->counts = countPass(in, lineKind);
        r->counted = true;
        if (r->counts.unknownFormat) {
            r->status = LoadStatus::UnknownFormat;
            return r;
        }
        r->staged = stage(r->counts, r->counts.gLines > 0, kind);
        in.rewind();
        readPass(in, lineKind, r->counts, r->staged, adjWidth);
        localizeCorners(r->counts, r->staged);
        r->status = LoadStatus::Read;
    } catch (const LoadFailure&) {
    } catch (const std::exception&) {
    }
    if (r->status != LoadStatus::Read) r->staged.clear();
    return r;
}

namespace {

// Puts a reading into the scene: the slots grow as soon as the file was
// counted (also when the reading failed after that), the meshes change only
// when the whole file was read.
LoadStatus applyReading(Scene& scene, ModelReading& r, const std::filesystem::path& programFolder)
{
    try {
        if (r.counted) growSlots(scene, r.counts.gLines, int(r.counts.groups.size()));
        if (r.status != LoadStatus::Read) return r.status;
        finishAdjacency(scene, r.kind, r.staged);
        commit(scene, r.kind, programFolder, r.staged);
        return LoadStatus::Read;
    } catch (const LoadFailure&) {
    } catch (const std::exception&) {
    }
    return LoadStatus::Failed;
}

LoadStatus loadOnce(Scene& scene, const std::filesystem::path& fileName, int kind,
                    const std::filesystem::path& programFolder)
{
    const PreparedModel r = ReadModelFile(fileName, kind, scene.AdjWidth);
    return applyReading(scene, *r, programFolder);
}

// The first failure falls back to the default model, read once.
int loadWithFallback(Scene& scene, PreparedModel first, const std::filesystem::path& programFolder)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const LoadStatus status =
            attempt == 0 ? applyReading(scene, *first, programFolder)
                         : loadOnce(scene, programFolder / kDefaultModelName, kLoadModelFile, programFolder);
        if (status == LoadStatus::Read) return attempt == 0 ? 1 : 0;
        if (status == LoadStatus::UnknownFormat) {
            scene.services->showErrorDialog(kUnknownFormatMessage, DialogButton::Cancel);
            return 0;
        }
        scene.services->showErrorDialog(kLoadErrorMessage, DialogButton::Ok);
    }
    return 0;
}

}  // namespace

int LoadObject(Scene& scene, const std::filesystem::path& fileName, int kind,
               const std::filesystem::path& programFolder)
{
    return loadWithFallback(scene, ReadModelFile(fileName, kind, scene.AdjWidth), programFolder);
}

int LoadObject(Scene& scene, PreparedModel prepared, const std::filesystem::path& programFolder)
{
    if (!prepared)
        prepared = ReadModelFile(programFolder / kDefaultModelName, kLoadModelFile, scene.AdjWidth);
    return loadWithFallback(scene, std::move(prepared), programFolder);
}

namespace {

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
    scene.LevelCount = 3;
    if (!scene.Geospheres.empty()) scene.Geospheres[0].resize(3);
    LoadObject(scene, chosen, kLoadModelFile, programFolder);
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

bool ImportModel(Scene& scene, const std::string& chosen, const std::filesystem::path& programFolder)
{
    if (chosen.empty()) return false;
    scene.SymmetryOn = false;
    LoadObject(scene, chosen, kLoadObj, programFolder);
    keepSelectionValid(scene);
    setHalfVertexCount(scene);
    scene.TexPanelFresh = true;
    return true;
}

}  // namespace tavro
