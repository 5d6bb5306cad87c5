#include "geosphere.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "memory_budget.h"
#include "numeric.h"
#include "subdivision.h"

namespace tavro {

namespace {

// Unit half octahedron: vertices and faces in table order.
constexpr std::array<TGLCoord, 5> kBaseVertices = {{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}};
constexpr std::array<std::array<int, 3>, 4> kBaseFaces = {{{0, 4, 2}, {1, 2, 4}, {0, 3, 4}, {1, 4, 3}}};

// Highest frequency whose counts still fit the mesh's 32-bit fields.
constexpr int kMaxCountableFrequency = 12;

}  // namespace

int64_t GeosphereVertexCount(int frequency)
{
    const int64_t m = int64_t(1) << (std::clamp(frequency, 0, 30) + 1);
    return 4 * m * m + 4 * m + 2;
}

int64_t GeosphereTriangleCount(int frequency)
{
    const int64_t m = int64_t(1) << (std::clamp(frequency, 0, 30) + 1);
    return 8 * m * m;
}

TGeosphera BuildBaseSolid(const TGLCoord& centre, float radius, int n, int32_t mapType, Axis3& mapAxis,
                          int adjWidth)
{
    n = std::max(n, 0);
    TGeosphera mesh;
    mesh.centro = centre;
    const size_t bound = size_t(4 * n * n + 6 * n + 7);
    mesh.v.reserve(bound);
    mesh.vn.reserve(bound);

    // One corner at point p: normalized, scaled and moved, then matched
    // against the vertices so far, newest first.
    auto emit = [&](const TGLCoord& p) {
        const TGLCoord unit = NormalizeXYZ(p[0], p[1], p[2]);
        TGLCoord q;
        for (int k = 0; k < 3; ++k) q[k] = float(double(radius) * unit[k] + centre[k]);
        for (size_t k = mesh.v.size(); k-- > 0;) {
            const TGLCoord& w = mesh.v[k];
            if (std::fabs(double(w[0]) - q[0]) <= 1e-5 && std::fabs(double(w[1]) - q[1]) <= 1e-5 &&
                std::fabs(double(w[2]) - q[2]) <= 1e-5) {
                mesh.f.push_back(uint32_t(k));
                return;
            }
        }
        mesh.f.push_back(uint32_t(mesh.v.size()));
        mesh.v.push_back(q);
        mesh.vn.push_back(unit);
    };
    for (const auto& [a, b, c] : kBaseFaces) {
        const std::vector<TGLCoord> rowA = InterpolateEdge(n, kBaseVertices[a], kBaseVertices[c]);
        const std::vector<TGLCoord> rowB = InterpolateEdge(n, kBaseVertices[a], kBaseVertices[b]);
        std::vector<TGLCoord> previous{rowA[0]};
        for (int r = 0; r <= n; ++r) {
            const std::vector<TGLCoord> current = InterpolateEdge(r, rowA[r + 1], rowB[r + 1]);
            for (int j = 0; j <= r; ++j) {
                emit(current[j]), emit(current[j + 1]), emit(previous[j]);
                if (j < r) emit(current[j + 1]), emit(previous[j + 1]), emit(previous[j]);
            }
            previous = current;
        }
    }

    mesh.vertices_num = int32_t(mesh.v.size());
    mesh.faces_num = int32_t(mesh.f.size());
    mesh.select.assign(mesh.v.size(), 0);
    CountTriangleValences(mesh);
    BuildCornerAdjacency(mesh, adjWidth);
    ComputeVertexNormals(mesh);
    RenewUVAndRestCopy(mesh, mapType, mapAxis);
    mesh.tipo = 1;
    return mesh;
}

namespace {

// Every vertex of the mesh pushed out onto the sphere of `radius` about the origin.
void projectOntoSphere(TGeosphera& mesh, float radius)
{
    for (size_t i = 0; i < size_t(mesh.vertices_num); ++i) {
        const TGLCoord unit = NormalizeVector(mesh.v[i]);
        for (int k = 0; k < 3; ++k) mesh.v[i][k] = unit[k] * radius;
    }
}

// Keeps the first half of the mirrored layout (both counts halved).
void keepFirstHalf(TGeosphera& mesh)
{
    mesh.faces_num = int32_t(Round(mesh.faces_num / 2.0));
    mesh.vertices_num = int32_t(Round(mesh.vertices_num / 2.0));
}

// The whole build into `sphere`; false when a split refuses the size.
bool buildInto(Scene& scene, TGeosphera& sphere, TGLCoord centre, int levels, float radius,
               TGeosphera* baseHalf)
{
    SceneServices& services = *scene.services;
    // The z >= 0 half and its mirror image joined: the frequency-0 sphere,
    // first half z <= 0.
    TGeosphera upper = BuildBaseSolid(centre, radius, 1, scene.MapType, scene.MapAxis, scene.AdjWidth);
    sphere = upper;
    if (!MirrorMesh(upper, sphere, 1, scene.MapAxis)) throw std::bad_alloc();
    if (baseHalf) *baseHalf = upper;
    AppendMesh(sphere, upper, scene.AdjWidth);

    // Normals, rest copy and texture coordinates are renewed at the end (the
    // last split's coordinates survive), so the levels leave them empty.
    if (levels > 0) sphere.vn = {}, sphere.vertex = {}, sphere.map = {};
    for (int level = 0; level < levels; ++level) {
        keepFirstHalf(sphere);
        if (!SplitByKind(scene, sphere)) return false;
        // Texture coordinates come from the last split, before projection;
        // earlier levels' would be overwritten, so only the last computes them.
        if (level == levels - 1) RenewUVAndRestCopy(sphere, scene.MapType, scene.MapAxis);
        projectOntoSphere(sphere, radius);
        JoinMirrorHalf(sphere, scene.MapAxis, 0);
        SmoothTriangles(sphere, sphere.vertices_num, int32_t(Round(sphere.faces_num / 3.0)));
        services.progressStep();
    }

    // Final symmetrization: the seam vertices of the first half read valence
    // 2 or 3 again, so the join snaps them onto the mirror plane.
    keepFirstHalf(sphere);
    CountTriangleValences(sphere);
    JoinMirrorHalf(sphere, scene.MapAxis, scene.AdjWidth);
    services.progressStep();
    // note: the rest copy follows the finished positions, as after every rebuild.
    sphere.vertex.assign(sphere.v.begin(), sphere.v.begin() + sphere.vertices_num);
    ComputeVertexNormals(sphere, services);
    return true;
}

}  // namespace

MeshResult BuildGeosphere(Scene& scene, TGeosphera& mesh, TGLCoord centre, int levels, float radius,
                          TGeosphera* baseHalf)
{
    levels = std::max(levels, 0);
    if (levels > kMaxCountableFrequency) return MeshResult::failure(kGeosphereMemoryError);
    const int64_t vertices = GeosphereVertexCount(levels), corners = 3 * GeosphereTriangleCount(levels);
    if (vertices > INT32_MAX || corners + 1 > INT32_MAX) return MeshResult::failure(kGeosphereMemoryError);
    // The build holds the finished arrays and about one more mesh of scratch.
    if (!memoryMayHold(
            uint64_t(2.5 * double(meshArrayBytes(uint64_t(vertices), uint64_t(corners), scene.AdjWidth))))) {
        return MeshResult::failure(kGeosphereMemoryError);
    }

    SceneServices& services = *scene.services;
    services.progressStart(kGeosphereProgressCaption, levels + 1);
    bool built = false;
    try {
        TGeosphera sphere;
        built = buildInto(scene, sphere, centre, levels, radius, baseHalf);
        if (built) {
            mesh.tipo = 1;
            mesh.centro = centre;
            mesh.vertices_num = sphere.vertices_num;
            mesh.faces_num = sphere.faces_num;
            mesh.v = std::move(sphere.v);
            mesh.vn = std::move(sphere.vn);
            mesh.f = std::move(sphere.f);
            mesh.map = std::move(sphere.map);
            mesh.valencia = std::move(sphere.valencia);
            mesh.select = std::move(sphere.select);
            mesh.adj = std::move(sphere.adj);
            mesh.vertex = std::move(sphere.vertex);
        }
    } catch (const std::bad_alloc&) {
        built = false;
    }
    services.progressEnd();
    return built ? MeshResult::done() : MeshResult::failure(kGeosphereMemoryError);
}

namespace {

// The defaults both geosphere commands give the target mesh.
void applyGeosphereDefaults(TGeosphera& mesh, int frequency, float radius)
{
    mesh.tipo = 1;
    mesh.tex = 7;
    mesh.scale = {1, 1, 1};
    mesh.cor = TRGB32{127, 127, 153, 178};  // B, G, R, A
    mesh.freq = std::max(frequency, 0);
    mesh.raio = radius;
    mesh.centro = {0, 0, 0};
}

}  // namespace

MeshResult CreateGeosphere(Scene& scene, int frequency, float radius)
{
    if (scene.SelIndex < 0) return MeshResult::failure(kNoElementError);
    if (size_t(scene.SelIndex) >= scene.Geospheres.size())
        scene.Geospheres.resize(size_t(scene.SelIndex) + 1);
    auto& levels = scene.Geospheres[size_t(scene.SelIndex)];
    if (levels.size() < 3) levels.resize(3);
    TGeosphera base;
    TGeosphera& target = levels[1];
    const MeshResult result = BuildGeosphere(scene, target, {0, 0, 0}, frequency, radius, &base);
    if (!result.ok()) return result;
    scene.TrianglesDrawn = 0;
    applyGeosphereDefaults(target, frequency, radius);
    levels[2] = std::move(base);
    scene.services->bindMeshArrays(target);
    scene.HalfVertexCount = int32_t(Round(target.vertices_num / 2.0));
    return result;
}

MeshResult RebuildMainGeosphere(Scene& scene, int frequency)
{
    frequency = std::min(frequency, kMaxGeosphereFrequency);
    TGeosphera fresh, base;
    const MeshResult result = BuildGeosphere(scene, fresh, {0, 0, 0}, frequency, kMainGeosphereRadius, &base);
    if (!result.ok()) return result;

    fresh.nome = "Principal";
    applyGeosphereDefaults(fresh, frequency, kMainGeosphereRadius);
    if (scene.Geospheres.empty()) scene.Geospheres.resize(1);
    // The undo history goes with the old levels.
    auto& element = scene.Geospheres[0];
    element.clear();
    element.resize(3);
    element[1] = std::move(fresh);
    element[2] = std::move(base);
    scene.LevelCount = 3;
    scene.SelIndex = 0;
    scene.SymmetryOn = true;
    scene.TrianglesDrawn = 0;
    scene.services->bindMeshArrays(element[1]);
    scene.HalfVertexCount = int32_t(Round(element[1].vertices_num / 2.0));
    return result;
}

}  // namespace tavro
