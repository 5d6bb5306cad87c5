/*
 * Runs plain procedures on one TGeosphera record: vector helpers that work in double and round to
 * float, corner adjacency rows built from `f`, vertex normals averaged over the triangles those
 * rows name, mirror copies, appends with their welds, and the standard rebuild. Normals are read
 * through `adj`, so BuildCornerAdjacency has to follow any change to `f` or vertices_num before
 * the normals are computed. Counts are clamped against the array lengths before indexing in most
 * places. ComputeVertexNormals and MirrorMesh turn a bad_alloc into a failure result.
 */
#include "mesh_utils.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "large_buffers.h"
#include "numeric.h"

namespace tavro {

// ---- Vector operations -------------------------------------------------
// note: arithmetic runs in double and is rounded to float wherever a value is
// stored as a Single; a single float operation (x / len, a - b) rounds the
// same either way.

float Distance(const TGLCoord& a, const TGLCoord& b)
{
    const double dx = double(a[0]) - b[0], dy = double(a[1]) - b[1], dz = double(a[2]) - b[2];
    return float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float SqrtSingle(float x)
{
    return std::sqrt(x);
}

TGLCoord NormalizeVector(const TGLCoord& p)
{
    const double x = p[0], y = p[1], z = p[2];
    float len = float(std::sqrt(x * x + y * y + z * z));
    // Only a zero or NaN length is replaced by 1, which hands the vector back unchanged; for
    // example (3, 4, 0) has length 5 and gives (0.6, 0.8, 0).
    if (len == 0 || std::isnan(len)) len = 1;
    return {p[0] / len, p[1] / len, p[2] / len};
}

TGLCoord NormalizeXYZ(float x, float y, float z)
{
    // The squares are summed in double but rounded to float before a float square root, unlike
    // NormalizeVector. A NaN length is not replaced here and spreads into all three components.
    const float squares = float(double(x) * x + double(y) * y + double(z) * z);
    float len = SqrtSingle(squares);
    if (len == 0) len = 1;
    return {x / len, y / len, z / len};
}

TGLCoord TriangleNormal(const TGLCoord& a, const TGLCoord& b, const TGLCoord& c)
{
    // d1 = a - b and d2 = b - c, and the normal is d1 x d2. For example, a (1,0,0), b (0,0,0), c
    // (0,1,0) give d1 (1,0,0), d2 (0,-1,0) and normal (0,0,-1).
    const float d1x = a[0] - b[0], d1y = a[1] - b[1], d1z = a[2] - b[2];
    const float d2x = b[0] - c[0], d2y = b[1] - c[1], d2z = b[2] - c[2];
    return NormalizeXYZ(float(double(d1y) * d2z - double(d1z) * d2y),
                        float(double(d1z) * d2x - double(d1x) * d2z),
                        float(double(d1x) * d2y - double(d1y) * d2x));
}

void SetVertexAndNormal(Scene& scene, int level, int index, float x, float y, float z, float nx, float ny,
                        float nz)
{
    // A negative index is ignored; otherwise the arrays only grow and vertices_num only rises,
    // never falls.
    if (index < 0) return;
    TGeosphera& mesh = scene.Geospheres[scene.SelIndex][level];
    const size_t need = size_t(index) + 1;
    if (mesh.v.size() < need) mesh.v.resize(need);
    if (mesh.vn.size() < need) mesh.vn.resize(need);
    mesh.v[index] = {x, y, z};
    mesh.vn[index] = {nx, ny, nz};
    mesh.vertices_num = std::max(mesh.vertices_num, index + 1);
}

std::vector<TGLCoord> InterpolateEdge(int n, const TGLCoord& a, const TGLCoord& b)
{
    const TGLCoord pa = NormalizeVector(a), pb = NormalizeVector(b);
    // Holds n + 2 points, for k = 0 .. n + 1; for example n = 1 gives t = 0, 0.5, 1: a', the
    // chord's midpoint, then b'.
    std::vector<TGLCoord> points(size_t(std::max(n, -1) + 2));
    for (int k = 0; k <= n + 1; ++k) {
        const double t = double(k) / (n + 1);
        for (int axis = 0; axis < 3; ++axis) points[k][axis] = float(t * pb[axis] + (1 - t) * pa[axis]);
    }
    return points;
}

// ---- Adjacency and normals ---------------------------------------------

void BuildCornerAdjacency(TGeosphera& mesh, int adjWidth)
{
    // A new table replaces `adj` whole, so no row from an earlier build survives; with width 0 it
    // holds `rows` empty rows.
    const size_t rows = size_t(std::max(mesh.vertices_num, 0));
    const size_t width = size_t(std::max(adjWidth, 0));
    ATFaces fresh;
    fresh.reserve(rows, width, adviseHugePages);
    fresh.assign(rows, width);
    mesh.adj = std::move(fresh);
    if (width == 0) return;
    // Limited by both faces_num and the length of `f`, so the spare corner past faces_num is never
    // entered and a short `f` is not overrun.
    const size_t corners = std::min(size_t(std::max(mesh.faces_num, 0)), mesh.f.size());
    for (size_t c = 0; c < corners; ++c) {
        const uint32_t vertex = mesh.f[c];
        if (vertex >= rows) continue;
        std::span<uint32_t> row = mesh.adj[vertex];
        // Corners arrive in increasing order, so each row stays sorted, and a full row drops later
        // corners. For example, a vertex used by corners 2, 7 and 11 at width 2 gets the row {2,
        // 7}.
        for (uint32_t& slot : row) {
            if (slot == kEmptySlot) {
                slot = uint32_t(c);
                break;
            }
        }
    }
}

namespace {

// The usable triangles of `mesh`: those whose three corners lie within both
// faces_num and `f`.
size_t triangleCount(const TGeosphera& mesh)
{
    // For example, faces_num 10 with 12 entries in `f` gives min 10, so 3 triangles; the tenth
    // corner is not part of a whole triangle.
    return std::min(size_t(std::max(mesh.faces_num, 0)), mesh.f.size()) / 3;
}

// Normal of triangle t, or nothing when one of its corners names a vertex
// outside the mesh.
bool triangleNormalAt(const TGeosphera& mesh, size_t t, size_t vertexCount, TGLCoord& normal)
{
    // The caller keeps t below triangleCount, so 3t + 2 lies inside `f`.
    const uint32_t a = mesh.f[3 * t], b = mesh.f[3 * t + 1], c = mesh.f[3 * t + 2];
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) return false;
    normal = TriangleNormal(mesh.v[a], mesh.v[b], mesh.v[c]);
    return true;
}

// The normal of every usable triangle, each computed once, in fresh room
// that is written without being cleared first.  Empty when a triangle names
// a vertex outside the mesh: the caller then takes the corner-by-corner way,
// which stops at the first such triangle it meets.
std::unique_ptr<TGLCoord[]> faceNormalTable(const TGeosphera& mesh, size_t triangles, size_t vertexCount)
{
    std::unique_ptr<TGLCoord[]> table(new TGLCoord[std::max<size_t>(triangles, 1)]);
    adviseHugePages(table.get(), triangles * sizeof(TGLCoord));
    for (size_t t = 0; t < triangles; ++t) {
        // The first broken triangle ends the build, and the partly filled table is freed as the
        // null pointer is returned.
        if (!triangleNormalAt(mesh, t, vertexCount, table[t])) return nullptr;
    }
    return table;
}

}  // namespace

int ComputeVertexNormals(TGeosphera& mesh)
{
    const size_t n = size_t(std::max(mesh.vertices_num, 0));
    try {
        if (mesh.v.size() < n) mesh.v.resize(n);
        if (mesh.vn.size() < n) resizeLarge(mesh.vn, n);
        // A short `adj` fails before any normal is written.
        if (mesh.adj.size() < n) return -1;

        // Each vertex averages the normals of the triangles its row names,
        // summed in row order.  A table computes each triangle's normal
        // once; a mesh with a broken triangle takes them corner by corner,
        // so the normals written before the failure are the same.
        const size_t triangles = triangleCount(mesh);
        const std::unique_ptr<TGLCoord[]> table = faceNormalTable(mesh, triangles, n);
        for (size_t i = 0; i < n; ++i) {
            float sx = 0, sy = 0, sz = 0;
            int count = 0;
            for (const uint32_t corner : mesh.adj[i]) {
                if (corner == kEmptySlot) continue;
                TGLCoord normal;
                // Checked before either path, so a corner past the usable triangles fails whether
                // or not the table exists.
                if (corner / 3 >= triangles) return -1;
                if (table)
                    normal = table[corner / 3];
                else if (!triangleNormalAt(mesh, corner / 3, n, normal))
                    return -1;
                sx += normal[0];
                sy += normal[1];
                sz += normal[2];
                ++count;
            }
            // The divisor is at least 1, so an empty row gives NormalizeXYZ(0, 0, 0) = (0, 0, 0).
            // For example, two triangle normals (0,0,1) and (1,0,0) average to (0.5, 0, 0.5),
            // which normalizes to about (0.707, 0, 0.707).
            const float divisor = float(std::max(count, 1));
            mesh.vn[i] = NormalizeXYZ(sx / divisor, sy / divisor, sz / divisor);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int ComputeVertexNormals(TGeosphera& mesh, SceneServices& services)
{
    const int result = ComputeVertexNormals(mesh);
    // The message is shown only on failure; the result is passed back as it came.
    if (result != 0) services.showMessage(kVertexNormalError, kMeshMessageCaption);
    return result;
}

namespace {

// Shared body of both UpdateBrushedNormals forms; `failed` tells whether it
// stopped on an index outside the mesh.
int updateBrushedNormals(TGeosphera& mesh, std::span<const int32_t> brushed, bool& failed)
{
    failed = false;
    // Taking the smallest of the count, `v` and `adj` keeps every row index and position lookup
    // inside the arrays.
    const size_t n = std::min({size_t(std::max(mesh.vertices_num, 0)), mesh.v.size(), mesh.adj.size()});
    const size_t triangles = triangleCount(mesh);
    if (mesh.vn.size() < n) mesh.vn.resize(n);
    // A vertex past the end of `select` counts as unmarked.
    auto marked = [&](uint32_t vertex) { return vertex < mesh.select.size() && mesh.select[vertex] > 0; };
    int used = 0;
    for (const int32_t entry : brushed) {
        // Stopping here keeps the normals already written for earlier entries, and `used` counts
        // only their triangles.
        if (entry < 0 || size_t(entry) >= n) {
            failed = true;
            return used;
        }
        float sx = 0, sy = 0, sz = 0;
        int count = 0;
        for (const uint32_t corner : mesh.adj[size_t(entry)]) {
            if (corner == kEmptySlot) continue;
            const size_t t = corner / 3;
            TGLCoord normal;
            // The triangle is checked before its marks, so a broken triangle stops the run even if
            // it would have been skipped as unmarked.
            if (t >= triangles || !triangleNormalAt(mesh, t, n, normal)) {
                failed = true;
                return used;
            }
            // A triangle counts when any one of its three corners is marked.
            if (!marked(mesh.f[3 * t]) && !marked(mesh.f[3 * t + 1]) && !marked(mesh.f[3 * t + 2])) continue;
            sx += normal[0];
            sy += normal[1];
            sz += normal[2];
            ++count;
        }
        if (count > 0) {
            const float divisor = float(count);
            mesh.vn[size_t(entry)] = NormalizeXYZ(sx / divisor, sy / divisor, sz / divisor);
        }
        // A triangle shared by two listed vertices is counted once for each. For example, entries
        // {4, 9} with 3 and 2 counted triangles return 5.
        used += count;
    }
    return used;
}

}  // namespace

int UpdateBrushedNormals(TGeosphera& mesh, std::span<const int32_t> brushedVertices)
{
    bool failed = false;
    // The stop flag is dropped here; only the count comes back.
    return updateBrushedNormals(mesh, brushedVertices, failed);
}

int UpdateBrushedNormals(TGeosphera& mesh, std::span<const int32_t> brushedVertices, SceneServices& services)
{
    bool failed = false;
    const int used = updateBrushedNormals(mesh, brushedVertices, failed);
    if (failed) services.showMessage(kBrushedNormalError, kMeshMessageCaption);
    return used;
}

// ---- Mirror and append ---------------------------------------------------

bool MirrorMesh(const TGeosphera& source, TGeosphera& dest, int axis, Axis3& mapAxis)
{
    // Set before any check, so it changes even when the copy is refused.
    mapAxis = {false, true, false};
    const size_t n = size_t(std::max(source.vertices_num, 0));
    const size_t corners = size_t(std::max(source.faces_num, 0));
    const size_t triangles = size_t(Round(corners / 3.0));
    // Round can give more whole triangles than the corners hold (8 corners round to 3 triangles),
    // so source `f` is checked against the larger figure.
    if (source.v.size() < n || source.f.size() < std::max(corners, 3 * triangles)) return false;
    const bool full = axis == 1;
    // Only the full z mirror reads `map` and `valencia`, so only it needs them to cover n.
    if (full && (source.map.size() < n || source.valencia.size() < n)) return false;
    try {
        // Build into fresh arrays so a failure leaves dest as it was.
        Tvertices v(n), vertex;
        Tuv map;
        TSelect valencia;
        if (full) {
            vertex.resize(n);
            map.assign(source.map.begin(), source.map.begin() + ptrdiff_t(n));
            valencia.assign(source.valencia.begin(), source.valencia.begin() + ptrdiff_t(n));
        }
        // Axis 0 mirrors x (component 0), axis 2 mirrors y (component 1), and any other value, 1
        // included, mirrors z.
        const int mirrored = axis == 0 ? 0 : axis == 2 ? 1 : 2;
        // Each coordinate becomes 2c - p; for example, centro.z 1 and z 3 give -1.
        const double plane2 = 2.0 * source.centro[mirrored];
        for (size_t i = 0; i < n; ++i) {
            TGLCoord p = source.v[i];
            p[mirrored] = float(plane2 - p[mirrored]);
            v[i] = p;
            if (full) vertex[i] = p;
        }
        Tfaces f(corners);
        for (size_t t = 0; t < triangles; ++t) {
            // Reflection reverses each triangle's orientation; swapping its first and third
            // corners restores it, so TriangleNormal of the copy faces the mirrored way.
            f[3 * t] = source.f[3 * t + 2];
            f[3 * t + 1] = source.f[3 * t + 1];
            f[3 * t + 2] = source.f[3 * t];
        }
        dest.v = std::move(v);
        if (full) {
            dest.vertex = std::move(vertex);
            dest.map = std::move(map);
            dest.valencia = std::move(valencia);
        }
        dest.f = std::move(f);
        dest.vertices_num = source.vertices_num;
        dest.faces_num = source.faces_num;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

namespace {

// Resizes `array` to `size` and copies `from`'s first `count` entries (as far
// as it has them) to index `at`; the rest of the new room is zero.
template <typename T>
void growAndCopy(std::vector<T>& array, size_t size, const std::vector<T>& from, size_t at, size_t count)
{
    array.resize(size);
    const size_t have = std::min(count, from.size());
    std::copy_n(from.begin(), have, array.begin() + ptrdiff_t(at));
    // Where `from` lacks entries the rest of the block is zeroed; for example, count 5 with 3
    // available copies 3 and zeroes 2.
    std::fill(array.begin() + ptrdiff_t(at + have), array.begin() + ptrdiff_t(at + count), T{});
}

void weldAfterJoin(TGeosphera& mesh)
{
    // tipo 1 takes the seam weld; every other tipo welds by a distance of 1e-5.
    if (mesh.tipo == 1) {
        WeldMirrorSeam(mesh);
    } else {
        WeldByDistance(mesh, 1e-5);
    }
}

}  // namespace

void AppendMesh(TGeosphera& a, TGeosphera& b, int adjWidth)
{
    const size_t nA = size_t(std::max(a.vertices_num, 0)), nB = size_t(std::max(b.vertices_num, 0));
    const size_t fA = size_t(std::max(a.faces_num, 0)), fB = size_t(std::max(b.faces_num, 0));
    const size_t n = nA + nB;
    growAndCopy(a.v, n, b.v, nA, nB);
    growAndCopy(a.valencia, n, b.valencia, nA, nB);
    growAndCopy(a.vn, n, b.vn, nA, nB);
    growAndCopy(a.select, n, b.select, nA, nB);
    growAndCopy(a.vertex, n, b.vertex, nA, nB);
    growAndCopy(a.map, n, b.map, nA, nB);
    b.v = {}, b.valencia = {}, b.vn = {}, b.select = {}, b.vertex = {}, b.map = {};

    a.f.resize(fA + fB + 1);
    const size_t haveB = std::min(fB, b.f.size());
    // b's corners are shifted by a's vertex count so they name b's vertices in their new place;
    // for example, nA 100 turns corner 7 into 107.
    for (size_t t = 0; t < haveB; ++t) a.f[fA + t] = b.f[t] + uint32_t(nA);
    // Zeroes any corners `b.f` lacked, along with the one spare corner.
    std::fill(a.f.begin() + ptrdiff_t(fA + haveB), a.f.end(), 0u);
    b.f = {};
    a.faces_num = int32_t(fA + fB);
    a.vertices_num = int32_t(n);

    // The weld moves corners, so it runs before adjacency is rebuilt from the welded `f`.
    weldAfterJoin(a);
    b.adj.clear();
    BuildCornerAdjacency(a, adjWidth);
}

void JoinMirrorHalf(TGeosphera& mesh, Axis3& mapAxis, int adjWidth)
{
    // The same result as: Q := copy of mesh; MirrorMesh(mesh, Q, 1);
    // AppendMesh(mesh, Q) -- without the copy.
    mapAxis = {false, true, false};
    const size_t h = size_t(std::max(mesh.vertices_num, 0));
    const size_t corners = size_t(std::max(mesh.faces_num, 0));
    // Also clamped to the length of `f`, so the loop below never reads past the first half's
    // corners.
    const size_t triangles = std::min(size_t(Round(corners / 3.0)), mesh.f.size() / 3);
    const size_t n = 2 * h;
    // Each array keeps its first h entries and repeats them as the second
    // half; an empty one stays empty (its owner fills it later).
    auto duplicate = [h, n](auto& array) {
        if (array.empty()) return;
        // Cut to h before growing, so entries past h from an earlier state are dropped rather than
        // kept in the second half.
        array.resize(std::min(array.size(), h));
        resizeLarge(array, n);
        std::copy_n(array.begin(), h, array.begin() + ptrdiff_t(h));
    };
    duplicate(mesh.valencia);
    duplicate(mesh.vn);
    duplicate(mesh.select);
    duplicate(mesh.map);
    // `v` is doubled even when empty; the loop below writes all h mirror positions.
    mesh.v.resize(h);
    resizeLarge(mesh.v, n);
    const bool restCopy = !mesh.vertex.empty();
    if (restCopy) {
        mesh.vertex.resize(std::min(mesh.vertex.size(), h));
        resizeLarge(mesh.vertex, n);
    }
    const double plane2 = 2.0 * mesh.centro[2];
    for (size_t i = 0; i < h; ++i) {
        const TGLCoord& p = mesh.v[i];
        mesh.v[h + i] = {p[0], p[1], float(plane2 - p[2])};
    }
    // The rest copy's second half takes the mirrored positions; its first half keeps what it held.
    if (restCopy) std::copy_n(mesh.v.begin() + ptrdiff_t(h), h, mesh.vertex.begin() + ptrdiff_t(h));
    // Two copies of the corners plus one spare.
    resizeLarge(mesh.f, 2 * corners + 1);
    for (size_t t = 0; t < triangles; ++t) {
        mesh.f[corners + 3 * t] = mesh.f[3 * t + 2] + uint32_t(h);
        mesh.f[corners + 3 * t + 1] = mesh.f[3 * t + 1] + uint32_t(h);
        mesh.f[corners + 3 * t + 2] = mesh.f[3 * t] + uint32_t(h);
    }
    // Zeroes the corners the loop left unwritten, the spare one included.
    std::fill(mesh.f.begin() + ptrdiff_t(corners + 3 * triangles), mesh.f.end(), 0u);
    mesh.faces_num = int32_t(2 * corners);
    mesh.vertices_num = int32_t(n);

    weldAfterJoin(mesh);
    // With adjWidth <= 0, `adj` is left as it was before the join.
    if (adjWidth > 0) BuildCornerAdjacency(mesh, adjWidth);
}

// ---- Standard rebuild ----------------------------------------------------

void RenewUVAndRestCopy(TGeosphera& mesh, int32_t kind, Axis3& mapAxis)
{
    mapAxis = {false, true, false};
    const size_t n = size_t(std::max(mesh.vertices_num, 0));
    if (mesh.v.size() < n) mesh.v.resize(n);
    if (mesh.map.size() < n) mesh.map.resize(n);
    if (mesh.vertex.size() < n) mesh.vertex.resize(n);
    const TGLCoord centre{0, 0, 0}, size{10, 10, 10};
    for (size_t i = 0; i < n; ++i) {
        // The fixed y axis, centre 0 and size 10 match the mapAxis set above.
        mesh.map[i] = ComputeUV(kind, false, true, centre, size, mesh.v[i], 1.0, 1.0);
        mesh.vertex[i] = mesh.v[i];
    }
}

void StandardRebuild(Scene& scene, TGeosphera& mesh)
{
    // Normals read `adj`, so adjacency comes first.
    BuildCornerAdjacency(mesh, scene.AdjWidth);
    // A failure here shows its message but does not stop the rebuild; UV and binding still run.
    ComputeVertexNormals(mesh, *scene.services);
    RenewUVAndRestCopy(mesh, scene.MapType, scene.MapAxis);
    // Binding comes last, after every array has reached its final size.
    scene.services->bindMeshArrays(mesh);
}

}  // namespace tavro
