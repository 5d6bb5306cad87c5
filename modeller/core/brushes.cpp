#include "brushes.h"

#include <algorithm>
#include <cmath>

#include "mesh_utils.h"
#include "numeric.h"
#include "screen_index.h"

namespace tavro {

namespace {

TGLCoord single3(double x, double y, double z)
{
    return {toSingle(x), toSingle(y), toSingle(z)};
}

// Calls add(position) for the corners around vertex i: every corner of each
// triangle listed in i's `adj` row (wholeTriangles), or only the corners
// whose vertex is not i.  The row is read up to its first empty slot; a
// slot naming a corner or vertex outside the mesh is skipped.
template <class Add>
void forNeighbourCorners(const TGeosphera& mesh, int i, bool wholeTriangles, Add add)
{
    if (i < 0 || size_t(i) >= mesh.adj.size()) return;
    for (const uint32_t c : mesh.adj[size_t(i)]) {
        if (c == kEmptySlot) break;
        const size_t base = c - c % 3;
        if (base + 2 >= mesh.f.size()) continue;
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t vtx = mesh.f[base + k];
            if ((!wholeTriangles && vtx == uint32_t(i)) || vtx >= mesh.v.size()) continue;
            add(mesh.v[vtx]);
        }
    }
}

// Sum (in Singles, as the running sums are stored) and count of the corners.
struct CornerSum {
    TGLCoord sum{0, 0, 0};
    int count = 0;
};

CornerSum sumCorners(const TGeosphera& mesh, int i, bool wholeTriangles)
{
    CornerSum acc;
    forNeighbourCorners(mesh, i, wholeTriangles, [&](const TGLCoord& p) {
        for (int a = 0; a < 3; ++a) acc.sum[a] += p[a];
        ++acc.count;
    });
    return acc;
}

// The mean of the corners, a Single.  note: one float division rounds
// exactly as the wide quotient rounded to a Single would, and leaves the
// optimiser no narrowing conversion to drop: GCC 12's SLP vectoriser at -O2
// folded float(double(sum) / count) back to the wide quotient for x and y.
TGLCoord meanOf(const CornerSum& n)
{
    const float count = float(n.count);
    return {n.sum[0] / count, n.sum[1] / count, n.sum[2] / count};
}

}  // namespace

TGLCoord BrushInflate(const TGLCoord& P, float d, float R, float s, int k)
{
    const double factor = std::fabs((double(R) - d) * s + k);
    return single3(P[0] * factor, P[1] * factor, P[2] * factor);
}

TGLCoord BrushSnake(const TGLCoord& P, float d, float R, float s, const TGLCoord& D, bool mirrored)
{
    const double t = (double(R) - d) * s / 5.0;
    return single3(P[0] + D[0] * t, P[1] + D[1] * t, mirrored ? P[2] - D[2] * t : P[2] + D[2] * t);
}

TGLCoord BrushMove(const TGLCoord& P, float d, float R, float s, const TGLCoord& D, bool mirrored)
{
    const double t = (double(R) - d) * s;
    return single3(P[0] + D[0] * t, P[1] + D[1] * t, mirrored ? P[2] - D[2] * t : P[2] + D[2] * t);
}

TGLCoord BrushPinch(const TGLCoord& P, const TGLCoord& C, float d, float R, float s)
{
    const double w = double(R) - d;
    return single3(P[0] - (double(P[0]) - C[0]) * w * s * 5.0, P[1] - (double(P[1]) - C[1]) * w * s * 5.0,
                   P[2] - (double(P[2]) - C[2]) * w * s * 5.0);
}

TGLCoord BrushCrease(const TGLCoord& P, float d, float R, float s, bool mirrored)
{
    const double inner = double(R) / 4.0;
    if (!(inner > d)) return P;
    const double t = (inner - d) * (double(s) / 4.0);
    return single3(P[0] + t, P[1] + t, mirrored ? P[2] - t : P[2] + t);
}

TGLCoord BrushScar(const TGLCoord& P, const TGLCoord& C, float d, float R, float s)
{
    const double w = double(R) - d;
    if (0.8 * R < w) {
        const double factor = std::fabs(w * s - 1.0);
        return single3(P[0] * factor, P[1] * factor, P[2] * factor);
    }
    return single3(P[0] - (double(P[0]) - C[0]) * w * s * 15.0, P[1] - (double(P[1]) - C[1]) * w * s * 15.0,
                   P[2] - (double(P[2]) - C[2]) * w * s * 15.0);
}

TGLCoord BrushSmooth(const TGeosphera& mesh, int i, float s)
{
    const TGLCoord& P = mesh.v[size_t(i)];
    const CornerSum n = sumCorners(mesh, i, false);
    if (n.count == 0) return P;
    const TGLCoord mean = meanOf(n);
    const double keep = 1.0 - s;
    return single3(keep * P[0] + double(s) * mean[0], keep * P[1] + double(s) * mean[1],
                   keep * P[2] + double(s) * mean[2]);
}

TGLCoord BrushClay(const TGeosphera& mesh, int i, float s)
{
    const CornerSum n = sumCorners(mesh, i, true);
    if (n.count == 0) return mesh.v[size_t(i)];
    const TGLCoord mean = meanOf(n);
    const double factor = std::fabs(0.1 * s + 1.0);
    return single3(mean[0] * factor, mean[1] * factor, mean[2] * factor);
}

TGLCoord BrushFlatten(const TGeosphera& mesh, int i)
{
    const CornerSum n = sumCorners(mesh, i, false);
    if (n.count == 0) return mesh.v[size_t(i)];
    const double divisor = n.count + 0.001;
    return single3(n.sum[0] / divisor, n.sum[1] / divisor, n.sum[2] / divisor);
}

void ApplyBrush(Scene& scene, int kernel, int level, int picked, bool symmetry, float strength)
{
    if (kernel < kKernelInflate || kernel > kKernelPeak) return;
    if (scene.SelIndex < 0 || size_t(scene.SelIndex) >= scene.Geospheres.size()) return;
    auto& levels = scene.Geospheres[size_t(scene.SelIndex)];
    if (level < 0 || size_t(level) >= levels.size()) return;
    TGeosphera& M = levels[size_t(level)];
    const int n = int(std::min<size_t>(size_t(std::max(M.vertices_num, 0)), M.v.size()));
    if (picked < 0 || picked >= n || size_t(picked) >= M.vertex.size()) return;
    if (M.select.size() < size_t(n)) M.select.resize(size_t(n), 0);

    const float R = scene.BrushRadius;
    const int k = scene.BrushDirection;
    const TGLCoord D = scene.DragDelta;
    const bool dragStrength = kernel == kKernelSnake || kernel == kKernelMove || kernel == kKernelCrease;
    const float s = dragStrength ? scene.DragStrength : strength;
    // Snake, Pinch, Scar and Peak measure from where the picked vertex is now
    // (so from its changed position once the pass has reached it), the
    // others from where it was when the stroke began.
    const bool liveCentre =
        kernel == kKernelSnake || kernel == kKernelPinch || kernel == kKernelScar || kernel == kKernelPeak;
    const int h = symmetry ? int(Round(M.vertices_num / 2.0)) : 0;
    if (symmetry) scene.HalfVertexCount = h;

    // Pull centre of Pinch (live picked vertex) and Scar (its stroke start).
    auto ownPull = [&]() -> const TGLCoord& {
        return kernel == kKernelPinch ? M.v[picked] : M.vertex[picked];
    };
    // A partner is pulled toward the picked vertex's own partner, but only
    // when the picked vertex lies in the same half as the partner's
    // selecting vertex; otherwise toward itself, i.e. not at all.  Scar
    // takes that partner's stroke-start position, the mirror image of its
    // own centre, so a symmetric scar stays symmetric.
    auto pullAt = [&](int idx) -> const TGLCoord& {
        return kernel == kKernelScar && size_t(idx) < M.vertex.size() ? M.vertex[size_t(idx)]
                                                                      : M.v[size_t(idx)];
    };
    auto partnerPull = [&](int partner, bool upperHalf) -> const TGLCoord& {
        if (upperHalf) return picked > 0 && picked + h < n ? pullAt(picked + h) : M.v[size_t(partner)];
        return picked - h >= 0 && picked - h < h ? pullAt(picked - h) : M.v[size_t(partner)];
    };
    auto compute = [&](int target, float d, bool mirrored, const TGLCoord& C) -> TGLCoord {
        const TGLCoord& P = M.v[target];
        switch (kernel) {
            case kKernelInflate:
            case kKernelPeak:
                return BrushInflate(P, d, R, s, k);
            case kKernelSnake:
                return BrushSnake(P, d, R, s, D, mirrored);
            case kKernelMove:
                return BrushMove(P, d, R, s, D, mirrored);
            case kKernelPinch:
                return BrushPinch(P, C, d, R, s);
            case kKernelCrease:
                return BrushCrease(P, d, R, s, mirrored);
            case kKernelScar:
                return BrushScar(P, C, d, R, s);
            case kKernelSmooth:
                return BrushSmooth(M, target, s);
            case kKernelClay:
                return BrushClay(M, target, s);
            default:
                return BrushFlatten(M, target);
        }
    };

    // note: the list is replaced only once the pass changes a vertex.
    int listed = 0;
    auto list = [&](int idx) {
        if (listed++ == 0) scene.BrushedVertices.clear();
        scene.BrushedVertices.push_back(idx);
    };

    const auto candidates = BrushWindowCandidates(scene, scene.SelIndex, n, scene.LastMouseX,
                                                  scene.LastMouseY, double(scene.BrushRadiusPx));
    for (const int32_t i : candidates) {
        const float d = Distance(M.v[i], liveCentre ? M.v[picked] : M.vertex[picked]);
        if (symmetry ? !(d <= R) : !(d < R)) continue;
        list(i);
        M.select[i] = 1;

        // Mirrored layout: vertex i pairs with i + h or i - h; 0 and h are alone.
        int partner = -1;
        if (symmetry) {
            if (0 < i && i < h)
                partner = i + h;
            else if (i > h)
                partner = i - h;
            if (partner >= n) partner = -1;
            if (partner >= 0) M.select[size_t(partner)] = 1;
        }

        M.v[i] = compute(i, d, false, ownPull());
        if (partner >= 0) {
            M.v[size_t(partner)] = compute(partner, d, true, partnerPull(partner, partner > i));
            list(partner);
        } else if (symmetry && i == 0) {
            // Vertex 0 has no partner and takes the kernel a second time.
            M.v[0] = compute(0, d, false, ownPull());
            list(0);
        }
    }
}

void DispatchBrush(Scene& scene, int level, int vertex, bool symmetry, int mode)
{
    if (mode != 0) return;
    const BrushInfo* info = brushInfo(scene.BrushKind);
    if (!info || info->pickKernel == kKernelNone) return;
    ApplyBrush(scene, info->pickKernel, level, vertex, symmetry, scene.BrushStrength);
}

}  // namespace tavro
