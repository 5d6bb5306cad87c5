// The commands built from splits and smoothing: "Subdivide", the finishing
// routines and the hidden "Triângulo", "Quadrado" and "Remesh".  Every
// command computes its result beside the live mesh and replaces the live
// mesh only when it succeeded, so running out of memory leaves the scene as
// it was.
#include <algorithm>
#include <new>
#include <utility>

#include "memory_budget.h"
#include "numeric.h"
#include "subdivision.h"

namespace tavro {

namespace {

int32_t roundedThird(int32_t corners)
{
    return int32_t(Round(corners / 3.0));
}
int32_t roundedSixth(int32_t corners)
{
    return int32_t(Round(corners / 6.0));
}

// Adjacency, normals, texture coordinates and rest copy: the standard
// rebuild up to the array binding.
void rebuildUnbound(Scene& scene, TGeosphera& mesh)
{
    BuildCornerAdjacency(mesh, scene.AdjWidth);
    ComputeVertexNormals(mesh, *scene.services);
    RenewUVAndRestCopy(mesh, scene.MapType, scene.MapAxis);
}

// A mesh growing about fourfold must fit 32-bit counts and, as far as the
// system can tell, memory (the result plus the scratch beside it).
bool roomForFourfold(const Scene& scene, const TGeosphera& mesh)
{
    const uint64_t vertices = uint64_t(std::max(mesh.vertices_num, 0));
    const uint64_t corners = uint64_t(std::max(mesh.faces_num, 0));
    if (4 * corners + 1 > uint64_t(INT32_MAX) || 4 * vertices + corners > uint64_t(INT32_MAX)) return false;
    return memoryMayHold(2 * meshArrayBytes(4 * vertices + corners, 4 * corners, scene.AdjWidth));
}

// Moves the geometry of `from` into `to`; the element's other fields stay.
void takeGeometry(TGeosphera& to, TGeosphera& from)
{
    to.vertices_num = from.vertices_num;
    to.faces_num = from.faces_num;
    to.tipo = from.tipo;
    to.v = std::move(from.v);
    to.vn = std::move(from.vn);
    to.f = std::move(from.f);
    to.map = std::move(from.map);
    to.valencia = std::move(from.valencia);
    to.select = std::move(from.select);
    to.adj = std::move(from.adj);
    to.vertex = std::move(from.vertex);
    to.fsubd = std::move(from.fsubd);
}

// Runs `work` on a copy of `mesh` and then finishes the copy with `finish`;
// the copy replaces `mesh` (arrays bound again) only when both succeed.
template <typename Work>
MeshResult onCopy(Scene& scene, TGeosphera& mesh, Work work)
{
    if (!roomForFourfold(scene, mesh)) return MeshResult::failure(kSubdivideMemoryError);
    try {
        TGeosphera copy = mesh;
        if (!work(copy)) return MeshResult::failure(kSubdivideMemoryError);
        takeGeometry(mesh, copy);
    } catch (const std::bad_alloc&) {
        return MeshResult::failure(kSubdivideMemoryError);
    }
    scene.services->bindMeshArrays(mesh);
    return MeshResult::done();
}

}  // namespace

// ---- Finishing routines ----------------------------------------------------

void LoopSmoothAndFinish(Scene& scene, TGeosphera& mesh, int32_t n, int32_t triangles)
{
    SmoothTriangles(mesh, n, triangles);
    mesh.faces_num = 3 * triangles;
    StandardRebuild(scene, mesh);
}

void CatmullSmoothAndFinish(Scene& scene, TGeosphera& mesh, int32_t n, int32_t quads)
{
    SmoothQuads(mesh, n, quads, false);
    mesh.faces_num = 6 * quads;
    rebuildUnbound(scene, mesh);
    mesh.tipo = 1;
    scene.services->bindMeshArrays(mesh);
}

void FinishRemesh(Scene& scene, TGeosphera& mesh, int32_t n, int32_t triangles)
{
    (void)n;
    mesh.faces_num = 3 * triangles;
    rebuildUnbound(scene, mesh);
    mesh.tipo = 1;
    scene.services->bindMeshArrays(mesh);
}

// ---- Hidden commands ---------------------------------------------------------

MeshResult SubdivideLoop(Scene& scene, TGeosphera& mesh)
{
    return onCopy(scene, mesh, [&scene](TGeosphera& work) {
        scene.NextVertex = work.vertices_num;
        int32_t count = work.vertices_num;
        if (!SplitTriangles(work, count)) return false;
        scene.NextVertex = count;
        CountTriangleValences(work);
        SmoothTriangles(work, count, roundedThird(work.faces_num));
        work.faces_num = 3 * roundedThird(work.faces_num);
        rebuildUnbound(scene, work);
        return true;
    });
}

MeshResult SubdivideCatmull(Scene& scene, TGeosphera& mesh)
{
    return onCopy(scene, mesh, [&scene](TGeosphera& work) {
        scene.NextVertex = work.vertices_num;
        int32_t count = work.vertices_num;
        if (!SplitQuads(work, count)) return false;
        scene.NextVertex = count;
        CountQuadValences(work);
        const int32_t quads = roundedSixth(work.faces_num);
        SmoothQuads(work, count, quads, false);
        work.faces_num = 6 * quads;
        rebuildUnbound(scene, work);
        work.tipo = 1;
        return true;
    });
}

MeshResult SubdivideListedFaces(Scene& scene, TGeosphera& mesh)
{
    return onCopy(scene, mesh, [&scene](TGeosphera& work) {
        scene.NextVertex = work.vertices_num;
        int32_t count = work.vertices_num;
        if (!SplitListedTriangles(work, count)) return false;
        scene.NextVertex = count;
        CountTriangleValences(work);
        work.faces_num = 3 * roundedThird(work.faces_num);
        rebuildUnbound(scene, work);
        work.tipo = 1;
        return true;
    });
}

MeshResult RemeshSelected(Scene& scene, TGeosphera& mesh)
{
    mesh.fsubd.clear();
    const size_t n = std::min(
        {size_t(std::max(mesh.vertices_num, 0)), mesh.select.size(), mesh.adj.size(), mesh.v.size()});
    for (size_t i = 0; i < n; ++i) {
        if (mesh.select[i] != 1) continue;
        for (const uint32_t corner : mesh.adj[i]) {
            if (corner == kEmptySlot) continue;
            const uint32_t base = corner - corner % 3;
            if (base >= mesh.f.size() || mesh.f[base] >= mesh.v.size()) continue;
            // note: the Single distance against the double 0.1, so exactly 0.1f is above it.
            if (double(Distance(mesh.v[mesh.f[base]], mesh.v[i])) > 0.1) mesh.fsubd.push_back(int32_t(base));
        }
    }
    return SubdivideListedFaces(scene, mesh);
}

// ---- "Subdivide" -------------------------------------------------------------------

namespace {

// The first half of the live mesh as a fresh scratch mesh: half the corners,
// and half the vertices for the mirrored layout (quad meshes keep them all).
TGeosphera firstHalf(const TGeosphera& live)
{
    TGeosphera half;
    half.tipo = live.tipo;
    half.centro = live.centro;
    const size_t corners = size_t(Round(std::max(live.faces_num, 0) / 2.0));
    const size_t vertices = live.tipo == 1 ? size_t(Round(std::max(live.vertices_num, 0) / 2.0))
                                           : size_t(std::max(live.vertices_num, 0));
    auto prefix = [](const auto& from, size_t count) {
        std::decay_t<decltype(from)> to(from.begin(), from.begin() + ptrdiff_t(std::min(count, from.size())));
        to.resize(count);
        return to;
    };
    half.v = prefix(live.v, vertices);
    half.f = prefix(live.f, corners);
    half.map = prefix(live.map, vertices);
    half.select = prefix(live.select, vertices);
    half.vertices_num = int32_t(vertices);
    half.faces_num = int32_t(corners);
    return half;
}

void countValencesByKind(TGeosphera& mesh)
{
    if (mesh.tipo == 3) {
        CountQuadValences(mesh);
    } else {
        CountTriangleValences(mesh);
    }
}

// Split, mirror join, smoothing, and a fresh mirror of the smoothed first
// half; the result in `work`.  False when a split refuses the mesh.
bool subdivideMirrored(Scene& scene, const TGeosphera& live, TGeosphera& work)
{
    work = firstHalf(live);
    if (!SplitByKind(scene, work)) return false;
    RenewUVAndRestCopy(work, scene.MapType, scene.MapAxis);
    JoinMirrorHalf(work, scene.MapAxis, 0);
    if (work.tipo == 1) SmoothTriangles(work, work.vertices_num, roundedThird(work.faces_num));
    if (work.tipo == 3) SmoothQuads(work, work.vertices_num, roundedSixth(work.faces_num));

    // Keep the smoothed first half and mirror it anew.
    work.faces_num = int32_t(Round(work.faces_num / 2.0));
    if (work.tipo == 1) work.vertices_num = int32_t(Round(work.vertices_num / 2.0));
    countValencesByKind(work);
    JoinMirrorHalf(work, scene.MapAxis, scene.AdjWidth);
    return true;
}

}  // namespace

MeshResult SubdivideSelected(Scene& scene, const std::function<void()>& takeUndoLevel)
{
    if (scene.PositionMode || scene.Switching) return MeshResult::refusal();
    if (!roomForFourfold(scene, scene.selected())) return MeshResult::failure(kSubdivideMemoryError);

    ++scene.selected().subd;
    if (scene.selected().tipo == 2) {
        TGeosphera& live = scene.selected();
        const MeshResult result = SubdivideLoop(scene, live);
        if (!result.ok()) {
            --live.subd;
            return result;
        }
    } else {
        // note: taking a level lengthens the element's level list, which may
        // move its records; the live mesh is looked up again afterwards.
        if (scene.selected().faces_num < kUndoCornerLimit && takeUndoLevel) takeUndoLevel();
        TGeosphera& live = scene.selected();
        try {
            TGeosphera work;
            if (!subdivideMirrored(scene, live, work)) {
                --live.subd;
                return MeshResult::failure(kSubdivideMemoryError);
            }
            // note: the rest copy follows the finished positions, as after
            // every other rebuild (the split alone left pre-smoothing ones).
            work.vertex.assign(work.v.begin(), work.v.begin() + work.vertices_num);
            ComputeVertexNormals(work, *scene.services);
            takeGeometry(live, work);
        } catch (const std::bad_alloc&) {
            --live.subd;
            return MeshResult::failure(kSubdivideMemoryError);
        }
    }
    TGeosphera& live = scene.selected();
    live.f.resize(size_t(std::max(live.faces_num, 0)) + 1);
    scene.services->bindMeshArrays(live);
    scene.HalfVertexCount = int32_t(Round(live.vertices_num / 2.0));
    return MeshResult::done();
}

// ---- "Cubo" ----------------------------------------------------------------------

MeshResult RefineCubeSphere(Scene& scene, TGeosphera& live, int levels)
{
    if (!roomForFourfold(scene, live)) return MeshResult::failure(kSubdivideMemoryError);
    try {
        // The loaded quad mesh, valences added onto what it holds, welded.
        TGeosphera p = live;
        p.valencia.resize(size_t(std::max(p.vertices_num, 0)));
        size_t quads = size_t(std::max<int64_t>(Round(p.faces_num / 6.0), 0));
        quads = std::min(quads, p.f.size() / 6);
        for (size_t q = 0; q < quads; ++q) {
            for (const size_t c : {6 * q, 6 * q + 1, 6 * q + 2, 6 * q + 5}) {
                if (p.f[c] < p.valencia.size()) ++p.valencia[p.f[c]];
            }
        }
        WeldByDistance(p, 1e-5);
        ComputeVertexNormals(p, *scene.services);
        BuildCornerAdjacency(p, scene.AdjWidth);

        for (int level = 0; level < levels; ++level) {
            if (uint64_t(std::max(p.faces_num, 0)) * 4 > uint64_t(INT32_MAX)) {
                return MeshResult::failure(kSubdivideMemoryError);
            }
            p.faces_num = int32_t(Round(p.faces_num / 2.0));
            p.vertices_num = int32_t(Round(p.vertices_num / 2.0));
            if (!SubdivideOnce(scene, p)) return MeshResult::failure(kSubdivideMemoryError);
            JoinMirrorHalf(p, scene.MapAxis, scene.AdjWidth);
            SmoothQuads(p, p.vertices_num, roundedSixth(p.faces_num));
        }
        const bool mirrored = p.tipo == 1;
        p.faces_num = int32_t(Round(p.faces_num / 2.0));
        if (mirrored) p.vertices_num = int32_t(Round(p.vertices_num / 2.0));
        CountQuadValences(p);
        JoinMirrorHalf(p, scene.MapAxis, scene.AdjWidth);
        ComputeVertexNormals(p, *scene.services);
        takeGeometry(live, p);
    } catch (const std::bad_alloc&) {
        return MeshResult::failure(kSubdivideMemoryError);
    }
    scene.services->bindMeshArrays(live);
    return MeshResult::done();
}

}  // namespace tavro
