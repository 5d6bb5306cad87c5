// The two welds: by distance (any mesh) and by index along the mirror seam.
// Neither removes a vertex: a merged vertex stays in `v`, marked in
// `select`, and no corner refers to it any more.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "mesh_utils.h"
#include "numeric.h"

namespace tavro {

namespace {

// Redirects every corner whose vertex was merged to the vertex it was merged
// into.  `target`[x] is the kept vertex of the first weld that merged x, or -1.
void redirectCorners(TGeosphera& mesh, const std::vector<int32_t>& target)
{
    const size_t corners = std::min(size_t(std::max(mesh.faces_num, 0)), mesh.f.size());
    for (size_t c = 0; c < corners; ++c) {
        const uint32_t x = mesh.f[c];
        if (x < target.size() && target[x] >= 0) mesh.f[c] = uint32_t(target[x]);
    }
}

// Uniform grid over the vertices with cells at least the weld tolerance wide,
// hashed into buckets of doubly linked vertex lists so that a vertex can move
// to another cell when a weld moves it.
class WeldGrid {
public:
    WeldGrid(const Tvertices& v, size_t n, double tolerance) : v_(v)
    {
        // note: a little wider than the tolerance so that a Single distance
        // rounded down onto the tolerance still lies in a neighbouring cell.
        cell_ = std::max(tolerance * (1 + 1e-3), 1e-30);
        size_t buckets = 1;
        while (buckets < 2 * n) buckets <<= 1;
        mask_ = buckets - 1;
        head_.assign(buckets, -1);
        next_.assign(n, -1);
        prev_.assign(n, -1);
        bucketOf_.assign(n, kNoBucket);
        for (size_t i = n; i-- > 0;) insert(int32_t(i));
    }

    // The smallest j > i within `tolerance` of vertex i, or -1.
    int32_t firstMatch(int32_t i, double tolerance) const
    {
        if (bucketOf_[i] == kNoBucket) return -1;
        const std::array<int64_t, 3> c = cellOf(v_[i]);
        int32_t best = -1;
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const size_t b = bucket({c[0] + dx, c[1] + dy, c[2] + dz});
                    for (int32_t j = head_[b]; j >= 0; j = next_[j]) {
                        if (j > i && (best < 0 || j < best) && Distance(v_[i], v_[j]) <= tolerance) best = j;
                    }
                }
            }
        }
        return best;
    }

    // Vertex j has moved: file it under its new cell.
    void moved(int32_t j)
    {
        remove(j);
        insert(j);
    }

private:
    static constexpr size_t kNoBucket = std::numeric_limits<size_t>::max();

    std::array<int64_t, 3> cellOf(const TGLCoord& p) const
    {
        std::array<int64_t, 3> c{};
        for (int k = 0; k < 3; ++k) {
            // Clamped: far cells may share a bucket, which only costs time.
            const double q = std::clamp(std::floor(p[k] / cell_), -4e18, 4e18);
            c[k] = int64_t(q);
        }
        return c;
    }
    size_t bucket(const std::array<int64_t, 3>& c) const
    {
        uint64_t h = uint64_t(c[0]) * 0x9E3779B97F4A7C15ull;
        h ^= uint64_t(c[1]) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
        h ^= uint64_t(c[2]) * 0x165667B19E3779F9ull + (h >> 32);
        return size_t(h ^ (h >> 31)) & mask_;
    }
    void insert(int32_t i)
    {
        const TGLCoord& p = v_[i];
        // Points with a non-finite coordinate never lie within any tolerance.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            bucketOf_[i] = kNoBucket;
            return;
        }
        const size_t b = bucket(cellOf(p));
        bucketOf_[i] = b;
        prev_[i] = -1;
        next_[i] = head_[b];
        if (head_[b] >= 0) prev_[head_[b]] = i;
        head_[b] = i;
    }
    void remove(int32_t i)
    {
        const size_t b = bucketOf_[i];
        if (b == kNoBucket) return;
        if (prev_[i] >= 0) {
            next_[prev_[i]] = next_[i];
        } else {
            head_[b] = next_[i];
        }
        if (next_[i] >= 0) prev_[next_[i]] = prev_[i];
        bucketOf_[i] = kNoBucket;
    }

    const Tvertices& v_;
    double cell_ = 1;
    size_t mask_ = 0;
    std::vector<int32_t> head_, next_, prev_;
    std::vector<size_t> bucketOf_;
};

}  // namespace

int WeldByDistance(TGeosphera& mesh, double tolerance)
{
    const size_t n = std::min(size_t(std::max(mesh.vertices_num, 0)), mesh.v.size());
    if (!(tolerance >= 0) || n < 2) return 0;
    if (mesh.select.size() < n) mesh.select.resize(n);

    // note: equivalent to comparing each vertex with every later one in
    // order; the grid only skips pairs that are certainly too far apart.
    WeldGrid grid(mesh.v, n, tolerance);
    std::vector<int32_t> target(n, -1);
    int welds = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t j = grid.firstMatch(int32_t(i), tolerance);
        if (j < 0) continue;
        TGLCoord& p = mesh.v[size_t(j)];
        const TGLCoord& q = mesh.v[i];
        for (int k = 0; k < 3; ++k) p[k] = float((double(q[k]) + p[k]) / 2);
        grid.moved(j);
        if (target[size_t(j)] < 0) target[size_t(j)] = int32_t(i);
        mesh.select[size_t(j)] = 1;
        ++welds;
    }
    if (welds > 0) redirectCorners(mesh, target);
    return welds;
}

int WeldMirrorSeam(TGeosphera& mesh)
{
    const size_t n = size_t(std::max(mesh.vertices_num, 0));
    const size_t h = size_t(Round(n / 2.0));
    if (h == 0 || mesh.v.size() < n || mesh.valencia.size() < n) return 0;
    const size_t pairs = std::min(h, n - h);  // an odd count leaves the last first-half vertex alone
    if (mesh.select.size() < n) mesh.select.resize(n);

    std::vector<uint8_t> welded(h, 0);
    int welds = 0;
    for (size_t i = 0; i < pairs; ++i) {
        const uint8_t valence = mesh.valencia[i];
        if (valence != 2 && valence != 3) continue;
        TGLCoord& p = mesh.v[i];
        TGLCoord& q = mesh.v[i + h];
        for (int k = 0; k < 3; ++k) p[k] = float((double(p[k]) + q[k]) / 2);
        q = p;
        mesh.select[i + h] = 1;
        const uint8_t joined = valence == 2 ? 4 : 6;
        mesh.valencia[i] = joined;
        mesh.valencia[i + h] = joined;
        welded[i] = 1;
        ++welds;
    }
    if (welds == 0) return 0;
    const size_t corners = std::min(size_t(std::max(mesh.faces_num, 0)), mesh.f.size());
    for (size_t c = 0; c < corners; ++c) {
        const uint32_t x = mesh.f[c];
        if (x >= h && x < 2 * h && welded[x - h]) mesh.f[c] = uint32_t(x - h);
    }
    return welds;
}

}  // namespace tavro
