// The modeller's shared scene: mesh records, element containers and every
// global the windows, brushes, loaders and the renderer read and write.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "services.h"

namespace tavro {

using TGLCoord = std::array<float, 3>;  // x, y, z
using TGLUV = std::array<float, 2>;     // u, v
using TGLInt = std::array<int32_t, 3>;  // one edge record

struct TRGB32 {
    uint8_t B = 0, G = 0, R = 0, A = 0;
    bool operator==(const TRGB32&) const = default;
};

// vert2 was merged into vert1 (which is kept).
struct TWeld {
    int32_t vert1 = 0;
    int32_t vert2 = 0;
};

// Value of the edge-midpoint map: the midpoint's vertex index.
struct Tdados {
    int32_t n = 0;
};

using Tvertices = std::vector<TGLCoord>;
using Tuv = std::vector<TGLUV>;
using Tfaces = std::vector<uint32_t>;
using TSelect = std::vector<uint8_t>;
using AByte = std::vector<uint8_t>;

inline constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;  // an empty adjacency slot, read as -1

// Per-vertex rows of corner indices (the shape of `adj`), stored flat.
// Rows the program builds all share one width; rows read from a model file
// keep the width they had there, so each row knows its own length.
class ATFaces {
public:
    // `rows` rows of `width` slots each, every slot empty.
    void assign(size_t rows, size_t width)
    {
        cells_.assign(rows * width, kEmptySlot);
        start_.resize(rows + 1);
        for (size_t i = 0; i <= rows; ++i) start_[i] = i * width;
    }
    // Appends one row (readers of stored rows use this).
    void appendRow(std::span<const uint32_t> row)
    {
        if (start_.empty()) start_.push_back(0);
        cells_.insert(cells_.end(), row.begin(), row.end());
        start_.push_back(cells_.size());
    }
    // Reserves room for `rows` rows of `width` slots, content unchanged;
    // `onBlock(data, bytes)` sees each reserved block (for a memory hint).
    template <typename OnBlock>
    void reserve(size_t rows, size_t width, OnBlock onBlock)
    {
        cells_.reserve(rows * width);
        start_.reserve(rows + 1);
        onBlock(static_cast<const void*>(cells_.data()), cells_.capacity() * sizeof(uint32_t));
        onBlock(static_cast<const void*>(start_.data()), start_.capacity() * sizeof(size_t));
    }
    void clear()
    {
        cells_.clear();
        start_.clear();
    }
    size_t size() const { return start_.empty() ? 0 : start_.size() - 1; }
    bool empty() const { return size() == 0; }
    std::span<uint32_t> operator[](size_t i)
    {
        return {cells_.data() + start_[i], start_[i + 1] - start_[i]};
    }
    std::span<const uint32_t> operator[](size_t i) const
    {
        return {cells_.data() + start_[i], start_[i + 1] - start_[i]};
    }
    // Bytes held, for memory accounting.
    size_t byteSize() const { return cells_.size() * sizeof(uint32_t) + start_.size() * sizeof(size_t); }

private:
    std::vector<uint32_t> cells_;
    std::vector<size_t> start_;
};

// One level of one scene element: a mesh.  Field order is the record's own.
struct TGeosphera {
    std::string nome;                         // element name ("g" line of a model file)
    int32_t vertices_num = 0;                 // vertices in use
    int32_t faces_num = 0;                    // corner indices in use (three per triangle)
    int32_t tipo = 0;                         // 1 mirrored, 2 imported OBJ, 3 quad mesh
    Tvertices v;                              // positions
    Tvertices vn;                             // normals
    Tfaces f;                                 // corners: triangle t is f[3t..3t+2]
    Tuv map;                                  // one texture coordinate per vertex
    uint8_t load = 0;                         // texture source: 0 pixel buffer, 1 picture file
    int32_t subd = 0;                         // subdivision level shown in the window
    uint32_t tex = 0;                         // GL texture name
    TGLCoord centro{};                        // centre; mirror plane z = centro.z
    TGLCoord position{};                      // translation while being placed
    TGLCoord scale{};                         // per-axis scale
    uint8_t fixapos = 0;                      // placement: 0 follows mouse, 1 second stage, 2 placed
    int32_t freq = 0;                         // geosphere frequency
    float raio = 0;                           // geosphere radius
    uint32_t lat = 0;                         // reserved
    uint32_t long_ = 0;                       // reserved (`long` is a C++ keyword)
    TRGB32 cor;                               // element colour
    std::vector<TGLInt> edg;                  // edge list, three entries per triangle
    TSelect valencia;                         // incident faces per vertex
    TSelect select;                           // 1 = touched by the brush or merged by a weld
    ATFaces adj;                              // per-vertex corner rows, kEmptySlot when empty
    Tvertices vertex;                         // rest copy of the positions
    std::vector<std::vector<int32_t>> patch;  // triangle patches
    int32_t npatch = 0;                       // reserved
    std::vector<int32_t> fsubd;               // base corners of the triangles the remesh splits
};

// Rounded window position of one vertex; negative values wrap modulo 2^32.
struct ScreenPoint {
    uint32_t X = 0;
    uint32_t Y = 0;
};

// Window-position buckets of every element, rebuilt with `ScreenPoints`
// (screen_index.h); opaque here.
struct ScreenIndexCache;

// Holds a scene's search index.  A copied scene starts without one (its
// searches scan until its next refresh) so two scenes never share scratch.
struct ScreenIndexSlot {
    std::shared_ptr<ScreenIndexCache> cache;
    ScreenIndexSlot() = default;
    ScreenIndexSlot(const ScreenIndexSlot&) {}
    ScreenIndexSlot(ScreenIndexSlot&&) = default;
    ScreenIndexSlot& operator=(const ScreenIndexSlot&)
    {
        cache.reset();
        return *this;
    }
    ScreenIndexSlot& operator=(ScreenIndexSlot&&) = default;
};

struct Axis3 {
    bool x = false, y = false, z = false;
};

struct Rotation3 {
    double X = 0, Y = 0, Z = 0;
};

// Camera placement: eye, centre, up.
struct LookAtParams {
    float eyeX = 0, eyeY = 0, eyeZ = 0;
    float centerX = 0, centerY = 0, centerZ = 0;
    float upX = 0, upY = 0, upZ = 0;
};

enum BrushKindIndex : int32_t {
    kBrushAdd = 0,
    kBrushSubtract = 1,
    kBrushSnake = 2,
    kBrushMove = 3,
    kBrushPinch = 4,
    kBrushCrease = 5,
    kBrushScar = 6,
    kBrushSmooth = 7,
    kBrushClay = 8,
    kBrushFlatten = 9,
    kBrushPeak = 10,
};

inline constexpr int kSelectBufferSize = 2048;

// No undo level is taken or restored for a mesh of this many corner
// indices or more.
inline constexpr int32_t kUndoCornerLimit = 23'000'000;

inline const std::array<std::string, 9> BrushFiles = {
    "round.tga", "soft.tga", "diffuse.tga", "disform.tga", "stones.tga",
    "lines.tga", "disc.tga", "star.tga",    "circ0.bmp",
};

// Every shared global of the modeller, one instance per program run.  The
// initialisers are the values before any code runs; `applyStartupValues`
// gives what the main window's creation sets.
struct Scene {
    // Scene and selection
    std::vector<std::vector<TGeosphera>> Geospheres;
    int32_t ElementCount = 1;
    int32_t LastElement = 0;
    int32_t SelIndex = 0;
    int32_t HalfVertexCount = 0;
    std::vector<std::vector<ScreenPoint>> ScreenPoints;
    // Search index over `ScreenPoints`; checked against them before each use.
    ScreenIndexSlot ScreenIndex;
    int32_t AdjWidth = 6;
    bool Switching = false;
    bool PositionMode = false;

    // Undo
    int32_t LevelCount = 3;
    int32_t MaxLevels = 18;
    int32_t PendingUndoVertex = -1;
    // Form of every undo level file written this run, by file name (true =
    // packed), so a level is read in the form it was written even after the
    // undo setting crossed the packing limit; kept through the ring's renames.
    std::map<std::string, bool> UndoFilePacked;

    // Modes and view switches
    bool SymmetryOn = false;
    bool PaintMode = false;
    bool TextureView = false;
    bool ShowLines = false;
    bool ShowGrid = true;
    bool ShowPoints = false;
    bool CullFaces = true;
    bool DimensionMode = false;
    bool SpaceToggle = false;
    int32_t MapType = 0;  // 0 cylindrical, 1 spherical, 2 planar
    Axis3 MapAxis;

    // View
    float ViewZoom = 0;
    float PanX = 0, PanY = 0;
    Rotation3 ViewRotation;
    LookAtParams LookAt;
    double FrustumHeight = 0;
    double FrustumWidth = 0;
    float FarPlane = 0;
    float GridHalfSize = 5.2f;
    int32_t CircleSegments = 20;
    float CircleStep = 0;
    std::array<int32_t, 4> Viewport{};
    std::array<double, 16> ModelviewMatrix{};
    std::array<double, 16> ProjectionMatrix{};

    // Brush and stroke
    int32_t BrushKind = 0;
    int32_t BrushDirection = 1;
    float BrushStrength = 0;
    float BrushRadius = 0;
    float BrushRadiusPx = 0.5f;
    float DragStrength = 0.07f;
    std::vector<int32_t> BrushedVertices;
    int32_t SavedBrushKind = 0;
    float SavedBrushStrength = 0;
    int32_t SavedBrushDirection = 0;
    int32_t MouseState = 0;  // 0 none, 1 left, 2 middle, 3 right
    int32_t LastMouseX = 0, LastMouseY = 0;
    int32_t PickedVertex = 0;
    int32_t AnchorVertex = 0;
    TGLCoord AnchorLastPos{};
    int32_t MoveStopped = 0;
    TGLCoord DragStart{};
    TGLCoord DragDelta{};
    TGLCoord BrushCircleCenter{};
    TGLCoord MirrorCircleCenter{};
    int32_t TrianglesDrawn = 0;
    int32_t BrushSize = 10;

    // Picking
    std::array<uint32_t, kSelectBufferSize> SelectBuffer{};
    int32_t LastPickHit = 0;
    uint32_t HitDepth = 0;

    // Texture state
    std::vector<std::vector<AByte>> TexturePixels;
    // Per element slot, beside `TexturePixels`: the picture file the texture
    // editor shows for the element while its `load` is 1 (ElementPicture).
    std::vector<std::string> TexturePictures;
    std::string TextureFileName;
    int32_t CurrentTex = 0;
    bool TexPanelFresh = true;
    float DisplaceIntensity = 0.0001f;
    int32_t DisplaceLastPos = 0;
    uint32_t EditTexture = 0;
    int32_t BrushIndex = 0;
    bool UseDoubleBuffer = true;
    bool UseColorIndex = false;

    // Lighting and material
    std::array<float, 4> LightAmbient{0, 0, 0, 1};
    std::array<float, 4> LightDiffuse{1, 1, 1, 1};
    std::array<float, 4> LightSpecular{1, 1, 1, 0.2f};
    std::array<float, 4> LightPosition{0, 3, 7.5f, 0};
    std::array<float, 4> MaterialSpecular{0.45f, 0.45f, 0.45f, 1};
    std::array<float, 4> MaterialColor{0.1f, 0.5f, 0.8f, 1};
    std::array<float, 4> MaterialEmission{0, 0, 0, 0};
    int32_t LocalViewer = 0;

    // Drawing
    uint32_t FontBase = 0;
    int32_t ArrayVertexCount = 0;

    // Subdivision scratch
    int32_t NextVertex = 0;
    std::string EdgeKey;

    // Window and GL services the algorithms call (never null).
    SceneServices* services = &silentServices();

    // The live mesh (level 1) of element e.
    TGeosphera& live(int e) { return Geospheres[e][1]; }
    const TGeosphera& live(int e) const { return Geospheres[e][1]; }
    TGeosphera& selected() { return live(SelIndex); }
};

// Element `e` shows the picture file `name` from now on while its `load` is
// 1 (a picture was loaded for it, or its blank picture was made): its slot
// of `TexturePictures` (made when missing) and `TextureFileName`, which
// holds the picture named last, whichever element it belongs to.
void SetElementPicture(Scene& s, int e, const std::string& name);

// The picture file the texture editor shows for element `e` while its
// `load` is 1: the one it was given, or `TextureFileName` for an element
// given none.
const std::string& ElementPicture(const Scene& s, int e);

// Sizes the scene for one element and sets the start-up values of every
// global the main window's creation sets (the view box width needs the 3D
// view's size; the texture buffer the editor surface's size).
void applyStartupValues(Scene& s, int viewWidth, int viewHeight, int texWidth, int texHeight,
                        int sizeSliderPosition = 10);

}  // namespace tavro
