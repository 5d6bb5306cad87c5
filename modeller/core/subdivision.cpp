// Edge midpoints, the three splits, valence counts and the two smoothing
// rules.  The commands built from them live in subdivide_commands.cpp.
#include "subdivision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "large_buffers.h"
#include "numeric.h"

namespace tavro {

namespace {

// Largest element or vertex count a split will produce, since faces_num and vertices_num are
// int32_t.
constexpr size_t kMaxCount = size_t(std::numeric_limits<int32_t>::max());

// Rows of the triangle list held by `f`, or nothing when `f` is too short.
bool triangleRows(const TGeosphera& mesh, size_t& rows)
{
    // faces_num counts corners, and a negative count gives zero rows. Example: faces_num 12 gives
    // 4 rows; faces_num 7 gives Round(2.33) = 2 rows, and the seventh corner is not part of the
    // list.
    rows = size_t(std::max<int64_t>(Round(mesh.faces_num / 3.0), 0));
    // `rows` is set even when this returns false, and callers that only count valences rely on
    // that.
    return 3 * rows <= mesh.f.size();
}

bool quadRows(const TGeosphera& mesh, size_t& quads)
{
    // Each quad is stored as six corners (a, b, c, a, c, d), so faces_num 24 gives 4 quads.
    quads = size_t(std::max<int64_t>(Round(mesh.faces_num / 6.0), 0));
    return 6 * quads <= mesh.f.size();
}

bool cornersBelow(const Tfaces& f, size_t corners, size_t n)
{
    // The caller must ensure `f` holds at least `corners` entries, and an empty range passes.
    for (size_t c = 0; c < corners; ++c) {
        if (f[c] >= n) return false;
    }
    return true;
}

// Truncates to `keep` entries, then grows to `size` with zero entries.
// note: room is left for twice the size, so that the mirror join that
// follows most splits grows in place.
template <typename T>
void resizeFresh(std::vector<T>& array, size_t keep, size_t size)
{
    // Dropping the entries past `keep` first means the entries from the old count upward come back
    // as zeros instead of old values.
    if (array.size() > keep) array.resize(keep);
    resizeLarge(array, size, 2 * size);
}

// Gives the per-vertex arrays the new count: entries past the old count
// are zero.  An empty vn, vertex, map or select stays empty (its owner
// fills it later); `adj` is left to the callers that rebuild it.
void sizeVertexArrays(TGeosphera& mesh, size_t oldCount, size_t newCount)
{
    // `v` keeps every entry up to `newCount`, because the split has already written its midpoints
    // there. This also trims the spare slots that edgeUses reserved above the final count.
    resizeFresh(mesh.v, newCount, newCount);
    // `valencia` is resized even when it is empty, unlike the four optional arrays below.
    resizeFresh(mesh.valencia, oldCount, newCount);
    for (auto* array : {&mesh.vn, &mesh.vertex}) {
        if (!array->empty()) resizeFresh(*array, oldCount, newCount);
    }
    if (!mesh.map.empty()) resizeFresh(mesh.map, oldCount, newCount);
    if (!mesh.select.empty()) resizeFresh(mesh.select, oldCount, newCount);
}

// A fresh corner array of `count` corners with room for a mirror join.
Tfaces freshCorners(size_t count)
{
    return makeLarge<uint32_t>(count, 2 * count + 1);
}

}  // namespace

// ---- Edge midpoints --------------------------------------------------------

EdgeMidpoints::EdgeMidpoints(size_t vertexCount)
{
    // start_[lo + 1] collects the uses of edges whose smaller vertex is lo, so start_[0] stays 0.
    assignLarge(start_, vertexCount + 1, 0u);
}

void EdgeMidpoints::allocate()
{
    // The prefix sum turns counts into row offsets. Example: [0, 2, 1, 0] becomes [0, 2, 3, 3], so
    // row 0 is slots 0..1, row 1 is slot 2, and there are 3 slots in all.
    for (size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
    // There is one slot per counted use, so an edge that is shared by two faces holds two slots
    // but fills only one.
    assignLarge(fill_, start_.size() - 1, 0u);
    resizeLarge(other_, start_.back());
    resizeLarge(mid_, start_.back());
}

uint32_t EdgeMidpoints::AddEdgeMidpoint(Tvertices& v, uint32_t i, uint32_t j, uint32_t& next)
{
    // Ordering the pair lets (i, j) and (j, i) find the same slot. The search is linear over the
    // filled part of row lo.
    const uint32_t lo = std::min(i, j), hi = std::max(i, j);
    const uint32_t base = start_[lo], filled = fill_[lo];
    for (uint32_t k = base; k < base + filled; ++k) {
        if (other_[k] == hi) return mid_[k];
    }
    // note: the row has a slot for every use counted, so this one fits.
    other_[base + filled] = hi;
    mid_[base + filled] = next;
    fill_[lo] = filled + 1;
    // The midpoint is formed in double and rounded once to float. `next` is at least the old
    // vertex count, so v[next] never aliases p or q.
    const TGLCoord& p = v[i];
    const TGLCoord& q = v[j];
    v[next] = {float((double(p[0]) + q[0]) / 2), float((double(p[1]) + q[1]) / 2),
               float((double(p[2]) + q[2]) / 2)};
    // The new index is returned and `next` is post-incremented, so `next` ends as the new vertex
    // count. Example: one triangle on 3 vertices gets midpoints 3, 4 and 5, and `next` ends at 6.
    return next++;
}

uint32_t EdgeMidpoints::FindEdgeMidpoint(uint32_t i, uint32_t j) const
{
    const uint32_t lo = std::min(i, j), hi = std::max(i, j);
    // This covers a vertex outside the row table and a call made before allocate (fill_ still
    // empty), and both give kEmptySlot.
    if (lo + 1 >= start_.size() || fill_.empty()) return kEmptySlot;
    for (uint32_t k = start_[lo]; k < start_[lo] + fill_[lo]; ++k) {
        if (other_[k] == hi) return mid_[k];
    }
    return kEmptySlot;
}

// ---- Rules -------------------------------------------------------------------

float Square(float x)
{
    return x * x;
}

float LoopWeight(int n)
{
    // n = 0 divides by zero, and SmoothTriangles never asks for it. Example for n = 6: cos gives
    // 0.5, s = 0.5, q = 0.25, p = 0.6675, result about 1.0025.
    const double c = std::cos(2 * std::numbers::pi / n);
    const float s = float(c * 0.25 + 0.375);
    const float q = Square(s);
    const float p = float(2.67 * q);
    return float(1.67 - p);
}

TGLCoord LoopEdgePoint(const TGLCoord& a, const TGLCoord& b, const TGLCoord& c)
{
    TGLCoord e;
    // The weights add up to 1, so the point stays in the triangle's plane. The sum is taken in
    // double and rounded per coordinate.
    for (int k = 0; k < 3; ++k) e[k] = float(0.25 * a[k] + 0.375 * b[k] + 0.375 * c[k]);
    return e;
}

TGLCoord QuadAverage(const TGLCoord& a, const TGLCoord& b, const TGLCoord& c, const TGLCoord& d)
{
    TGLCoord e;
    for (int k = 0; k < 3; ++k) e[k] = float((double(a[k]) + b[k] + c[k] + d[k]) * 0.25);
    return e;
}

// ---- Splits --------------------------------------------------------------------

bool SplitTriangles(TGeosphera& mesh, int32_t& count)
{
    // A negative vertex count is treated as zero vertices.
    const size_t n = size_t(std::max(mesh.vertices_num, 0));
    size_t rows = 0;
    // These checks come before any change, so a refused mesh is left exactly as it was.
    if (!triangleRows(mesh, rows) || mesh.v.size() < n || !cornersBelow(mesh.f, 3 * rows, n)) return false;
    // Four triangles of three corners make 12 corners per row, and each row adds at most three
    // midpoints. Example: 2 rows give 24 corners and at most n + 6 vertices.
    if (12 * rows > kMaxCount || n + 3 * rows > kMaxCount) return false;

    // There are two passes: count every edge use, then allocate, then add. A shared edge is
    // counted once per triangle.
    EdgeMidpoints midpoints(n);
    const Tfaces& f = mesh.f;
    for (size_t t = 0; t < rows; ++t) {
        midpoints.countEdge(f[3 * t], f[3 * t + 1]);
        midpoints.countEdge(f[3 * t + 1], f[3 * t + 2]);
        midpoints.countEdge(f[3 * t + 2], f[3 * t]);
    }
    midpoints.allocate();
    // edgeUses is an upper bound. Example: two triangles sharing one edge count 6 uses but make 5
    // midpoints, so `v` grows to n + 6 and sizeVertexArrays trims it to n + 5.
    resizeFresh(mesh.v, n, n + midpoints.edgeUses());
    // The result goes into a separate array because `f` still refers to mesh.f and is read until
    // the move below.
    Tfaces split = freshCorners(12 * rows);
    uint32_t next = uint32_t(n);
    for (size_t t = 0; t < rows; ++t) {
        const uint32_t a = f[3 * t], b = f[3 * t + 1], c = f[3 * t + 2];
        const uint32_t ab = midpoints.AddEdgeMidpoint(mesh.v, a, b, next);
        const uint32_t bc = midpoints.AddEdgeMidpoint(mesh.v, b, c, next);
        const uint32_t ca = midpoints.AddEdgeMidpoint(mesh.v, c, a, next);
        uint32_t* out = split.data() + 12 * t;
        out[0] = a, out[1] = ab, out[2] = ca;
        out[3] = b, out[4] = bc, out[5] = ab;
        out[6] = c, out[7] = ca, out[8] = bc;
        out[9] = ab, out[10] = bc, out[11] = ca;
    }
    // This has to come after the loop, since only then does `next` hold the final vertex count.
    sizeVertexArrays(mesh, n, next);
    mesh.f = std::move(split);
    mesh.faces_num = int32_t(12 * rows);
    mesh.vertices_num = int32_t(next);
    count = int32_t(next);
    return true;
}

bool SplitQuads(TGeosphera& mesh, int32_t& count)
{
    // A negative vertex count is treated as zero vertices.
    const size_t n = size_t(std::max(mesh.vertices_num, 0));
    size_t quads = 0;
    if (!quadRows(mesh, quads) || mesh.v.size() < n || !cornersBelow(mesh.f, 6 * quads, n)) return false;
    // Four quads of six corners make 24 corners per quad. At most five midpoints are added: four
    // sides and the diagonal (a, c).
    if (24 * quads > kMaxCount || n + 5 * quads > kMaxCount) return false;

    const Tfaces& f = mesh.f;
    // This reads a, b and c from positions 0 to 2 and d from position 5, skipping the repeated a
    // and c at positions 3 and 4.
    auto corners = [&f](size_t q) {
        return std::array<uint32_t, 4>{f[6 * q], f[6 * q + 1], f[6 * q + 2], f[6 * q + 5]};
    };
    EdgeMidpoints midpoints(n);
    for (size_t q = 0; q < quads; ++q) {
        const auto [a, b, c, d] = corners(q);
        midpoints.countEdge(a, b);
        midpoints.countEdge(b, c);
        midpoints.countEdge(c, d);
        midpoints.countEdge(d, a);
        // The diagonal is counted like a side, so its midpoint becomes the shared inner corner of
        // all four new quads.
        midpoints.countEdge(a, c);
    }
    midpoints.allocate();
    resizeFresh(mesh.v, n, n + midpoints.edgeUses());
    Tfaces split = freshCorners(24 * quads);
    uint32_t next = uint32_t(n);
    for (size_t q = 0; q < quads; ++q) {
        const auto [a, b, c, d] = corners(q);
        const uint32_t ab = midpoints.AddEdgeMidpoint(mesh.v, a, b, next);
        const uint32_t bc = midpoints.AddEdgeMidpoint(mesh.v, b, c, next);
        const uint32_t cd = midpoints.AddEdgeMidpoint(mesh.v, c, d, next);
        const uint32_t da = midpoints.AddEdgeMidpoint(mesh.v, d, a, next);
        const uint32_t ac = midpoints.AddEdgeMidpoint(mesh.v, a, c, next);
        const std::array<std::array<uint32_t, 4>, 4> parts = {
            {{a, ab, ac, da}, {ab, b, bc, ac}, {ac, bc, c, cd}, {da, ac, cd, d}}};
        uint32_t* out = split.data() + 24 * q;
        for (const auto& [p, r, s, u] : parts) {
            // Each part (p, r, s, u) is written as two triangles, (p, r, s) and (p, s, u), keeping
            // the six-corner quad layout that quadRows reads.
            out[0] = p, out[1] = r, out[2] = s, out[3] = p, out[4] = s, out[5] = u;
            out += 6;
        }
    }
    sizeVertexArrays(mesh, n, next);
    mesh.f = std::move(split);
    mesh.faces_num = int32_t(24 * quads);
    mesh.vertices_num = int32_t(next);
    count = int32_t(next);
    return true;
}

bool SplitListedTriangles(TGeosphera& mesh, int32_t& count)
{
    const size_t n = size_t(std::max(mesh.vertices_num, 0));
    // This many corners are copied unchanged, including any leftover past 3 x rows. The check
    // below ensures `f` holds them.
    const size_t corners = size_t(std::max(mesh.faces_num, 0));
    size_t rows = 0;
    if (!triangleRows(mesh, rows) || mesh.f.size() < corners || mesh.v.size() < n ||
        !cornersBelow(mesh.f, 3 * rows, n)) {
        return false;
    }
    // Entries naming no triangle of the list are passed over.
    std::vector<size_t> listed;
    listed.reserve(mesh.fsubd.size());
    for (const int32_t b : mesh.fsubd) {
        // Entries are corner indices, so b / 3 is the triangle that holds them. Example: 7 names
        // triangle 2. Two entries naming the same triangle list it twice: it gets appended twice,
        // and the second pass finds the midpoints that already exist.
        if (b >= 0 && size_t(b) / 3 < rows) listed.push_back(size_t(b) / 3);
    }
    // The original corners are kept, 12 corners are appended for each listed entry, and each entry
    // adds at most three vertices.
    if (corners + 12 * listed.size() > kMaxCount || n + 3 * listed.size() > kMaxCount) return false;

    EdgeMidpoints midpoints(n);
    const Tfaces& f = mesh.f;
    for (const size_t t : listed) {
        midpoints.countEdge(f[3 * t], f[3 * t + 1]);
        midpoints.countEdge(f[3 * t + 1], f[3 * t + 2]);
        midpoints.countEdge(f[3 * t + 2], f[3 * t]);
    }
    midpoints.allocate();
    resizeFresh(mesh.v, n, n + midpoints.edgeUses());
    Tfaces split = freshCorners(corners + 12 * listed.size());
    // The old list stays in front and the split triangles follow it, starting at `out`.
    std::copy_n(f.begin(), corners, split.begin());
    uint32_t next = uint32_t(n);
    uint32_t* out = split.data() + corners;
    for (const size_t t : listed) {
        const uint32_t a = f[3 * t], b = f[3 * t + 1], c = f[3 * t + 2];
        const uint32_t ab = midpoints.AddEdgeMidpoint(mesh.v, a, b, next);
        const uint32_t bc = midpoints.AddEdgeMidpoint(mesh.v, b, c, next);
        const uint32_t ca = midpoints.AddEdgeMidpoint(mesh.v, c, a, next);
        out[0] = a, out[1] = ab, out[2] = ca;
        out[3] = b, out[4] = bc, out[5] = ab;
        out[6] = c, out[7] = ca, out[8] = bc;
        out[9] = ab, out[10] = bc, out[11] = ca;
        out += 12;
    }
    sizeVertexArrays(mesh, n, next);
    mesh.f = std::move(split);
    mesh.faces_num = int32_t(corners + 12 * listed.size());
    mesh.vertices_num = int32_t(next);
    count = int32_t(next);
    return true;
}

// ---- Valences ------------------------------------------------------------------

void CountTriangleValences(TGeosphera& mesh)
{
    const size_t n = size_t(std::max(mesh.vertices_num, 0));
    // The array only ever grows here, and only the first n entries are cleared and counted.
    if (mesh.valencia.size() < n) mesh.valencia.resize(n);
    std::fill_n(mesh.valencia.begin(), n, uint8_t(0));
    size_t rows = 0;
    // The return value is ignored, and the next line instead limits the rows to the complete
    // triangles that `f` holds.
    triangleRows(mesh, rows);
    rows = std::min(rows, mesh.f.size() / 3);
    for (size_t c = 0; c < 3 * rows; ++c) {
        // A corner naming a vertex at or past n is not counted.
        if (mesh.f[c] < n) ++mesh.valencia[mesh.f[c]];  // note: wraps above 255
    }
}

void CountQuadValences(TGeosphera& mesh)
{
    const size_t n = size_t(std::max(mesh.vertices_num, 0));
    if (mesh.valencia.size() < n) mesh.valencia.resize(n);
    std::fill_n(mesh.valencia.begin(), n, uint8_t(0));
    size_t quads = 0;
    quadRows(mesh, quads);
    quads = std::min(quads, mesh.f.size() / 6);
    for (size_t q = 0; q < quads; ++q) {
        // Positions 0, 1, 2 and 5 count each of a, b, c and d once per quad, even though a and c
        // are stored twice.
        for (const size_t c : {6 * q, 6 * q + 1, 6 * q + 2, 6 * q + 5}) {
            if (mesh.f[c] < n) ++mesh.valencia[mesh.f[c]];
        }
    }
}

// ---- Smoothing -------------------------------------------------------------------

namespace {

// Moves vertex i towards avg = sum / valence.
inline void moveTowards(TGLCoord& p, const TGLCoord& sum, float divisor, float weight, bool plain)
{
    for (int k = 0; k < 3; ++k) {
        const float avg = sum[k] / divisor;
        // When `plain` is set the vertex goes straight to the average. Otherwise it moves by
        // `weight` of the gap, and a weight above 1 carries it past the average.
        p[k] = plain ? avg : float(double(p[k]) + (double(avg) - p[k]) * weight);
    }
}

}  // namespace

void SmoothTriangles(TGeosphera& mesh, int32_t n, int32_t triangles)
{
    // Clamping to v.size() and f.size() / 3 keeps every read in range whatever n and `triangles`
    // say.
    const size_t count = std::min(size_t(std::max(n, 0)), mesh.v.size());
    const size_t rows = std::min(size_t(std::max(triangles, 0)), mesh.f.size() / 3);
    if (mesh.valencia.size() < count) mesh.valencia.resize(count);
    std::vector<TGLCoord> sums = makeLarge<TGLCoord>(count);
    const uint32_t* f = mesh.f.data();
    const TGLCoord* v = mesh.v.data();
    for (size_t t = 0; t < rows; ++t) {
        const uint32_t a = f[3 * t], b = f[3 * t + 1], c = f[3 * t + 2];
        // A triangle with any corner past `count` adds nothing to any of its corners.
        if (a >= count || b >= count || c >= count) continue;
        // note: the 0.25 weight always goes to the triangle's first corner.
        const TGLCoord e = LoopEdgePoint(v[a], v[b], v[c]);
        // Every corner gets the same point. The sum is later divided by the stored valence, which
        // is not a count of the triangles added here.
        for (const uint32_t x : {a, b, c}) {
            sums[x][0] += e[0];
            sums[x][1] += e[1];
            sums[x][2] += e[2];
        }
    }
    std::array<float, 256> weight{};
    // Entries 1 to 255 cover every uint8_t valence, and entry 0 is never read because 0 is stored
    // as 1 first.
    for (int k = 1; k < 256; ++k) weight[k] = LoopWeight(k);
    for (size_t i = 0; i < count; ++i) {
        // The change to 1 is written back into mesh.valencia and is not just used locally.
        if (mesh.valencia[i] == 0) mesh.valencia[i] = 1;
        const uint8_t valence = mesh.valencia[i];
        moveTowards(mesh.v[i], sums[i], float(valence), weight[valence], valence == 6);
    }
}

void SmoothQuads(TGeosphera& mesh, int32_t n, int32_t quads, bool widenTwo)
{
    const size_t count = std::min(size_t(std::max(n, 0)), mesh.v.size());
    const size_t rows = std::min(size_t(std::max(quads, 0)), mesh.f.size() / 6);
    if (mesh.valencia.size() < count) mesh.valencia.resize(count);
    std::vector<TGLCoord> sums = makeLarge<TGLCoord>(count);
    const uint32_t* f = mesh.f.data();
    const TGLCoord* v = mesh.v.data();
    for (size_t q = 0; q < rows; ++q) {
        const uint32_t a = f[6 * q], b = f[6 * q + 1], c = f[6 * q + 2], d = f[6 * q + 5];
        if (a >= count || b >= count || c >= count || d >= count) continue;
        const TGLCoord p = QuadAverage(v[a], v[b], v[c], v[d]);
        for (const uint32_t x : {a, b, c, d}) {
            sums[x][0] += p[0];
            sums[x][1] += p[1];
            sums[x][2] += p[2];
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (mesh.valencia[i] == 0) mesh.valencia[i] = 1;
        // With `widenTwo` set, a valence-2 vertex is stored and treated as 4, so it takes its
        // average directly.
        if (widenTwo && mesh.valencia[i] == 2) mesh.valencia[i] = 4;
        const uint8_t valence = mesh.valencia[i];
        // The weight is 4 / valence. Example: valence 3 gives about 1.33 and valence 5 gives 0.8.
        moveTowards(mesh.v[i], sums[i], float(valence), float(4.0 / valence), valence == 4);
    }
}

// ---- Split once by kind ---------------------------------------------------------

bool SplitByKind(Scene& scene, TGeosphera& mesh)
{
    // NextVertex is set before the split, so a refused split leaves it at the unchanged count.
    scene.NextVertex = mesh.vertices_num;
    int32_t count = mesh.vertices_num;
    // Any tipo other than 1 or 3 skips the split but still has its valences recounted by triangles
    // below.
    if (mesh.tipo == 3) {
        if (!SplitQuads(mesh, count)) return false;
    } else if (mesh.tipo == 1) {
        if (!SplitTriangles(mesh, count)) return false;
    }
    scene.NextVertex = count;
    // The array is sized one past the vertex count, and the counters clear and fill only the first
    // vertices_num entries.
    mesh.valencia.resize(size_t(std::max(mesh.vertices_num, 0)) + 1);
    if (mesh.tipo == 3) {
        CountQuadValences(mesh);
    } else {
        CountTriangleValences(mesh);
    }
    return true;
}

bool SubdivideOnce(Scene& scene, TGeosphera& mesh)
{
    if (!SplitByKind(scene, mesh)) return false;
    // `adj` gets one entry per new vertex, each built from AdjWidth with a negative width taken as
    // 0.
    mesh.adj.assign(size_t(mesh.vertices_num), size_t(std::max(scene.AdjWidth, 0)));
    // This runs after the split, so texture coordinates are computed from the new midpoint
    // positions.
    RenewUVAndRestCopy(mesh, scene.MapType, scene.MapAxis);
    return true;
}

}  // namespace tavro
