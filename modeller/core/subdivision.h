// Subdivision and smoothing: the 1-to-4 splits of triangles and quads
// through a map of edge midpoints, the triangle (Loop-type) and quad
// smoothing rules, and the commands built from them ("Subdivide" and the
// hidden "Triângulo", "Quadrado" and "Remesh").
//
// Triangle split, corners a b c with edge midpoints:
//
//              c
//             / |
//         m_ca---m_bc      (a, m_ab, m_ca) (b, m_bc, m_ab)
//          / |   / |       (c, m_ca, m_bc) (m_ab, m_bc, m_ca)
//         a---m_ab---b     all with the winding of (a, b, c)
//
// Quad split, quad a b c d stored as (a, b, c, a, c, d):
//
//        d---m_cd---c
//        |    |     |      (a, m_ab, m_ac, m_da) (m_ab, b, m_bc, m_ac)
//      m_da--m_ac--m_bc    (m_ac, m_bc, c, m_cd) (m_da, m_ac, m_cd, d)
//        |    |     |      m_ac: midpoint of the diagonal (a, c)
//        a---m_ab---b
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "mesh_utils.h"
#include "scene.h"

namespace tavro {

// Text shown when a subdivision cannot get the memory (or index range) it needs.
inline constexpr const char* kSubdivideMemoryError =
    "Not enough memory to subdivide this mesh. The mesh was left as it was.";

// The edge -> midpoint vertex map of one split pass.  Each unordered edge
// gets one midpoint, numbered in the order the edges are first added, so
// vertex numbering follows the insertion order.  Stored per smaller vertex:
// first count the edge uses (`countEdge`), then `allocate`, then add.
class EdgeMidpoints {
public:
    explicit EdgeMidpoints(size_t vertexCount);
    // Announces one use of edge (i, j); both below the vertex count.
    void countEdge(uint32_t i, uint32_t j) { ++start_[std::min(i, j) + 1]; }
    // Reserves the rows counted so far.
    void allocate();
    // The midpoint of edge (i, j): found, or created as vertex `next`
    // at (v[i] + v[j]) / 2 with `next` advanced.  `v` must have room.
    uint32_t AddEdgeMidpoint(Tvertices& v, uint32_t i, uint32_t j, uint32_t& next);
    // The midpoint of an edge added earlier; kEmptySlot when never added.
    uint32_t FindEdgeMidpoint(uint32_t i, uint32_t j) const;
    // Edge uses counted (an upper bound of the midpoints).
    size_t edgeUses() const { return start_.back(); }

private:
    std::vector<uint32_t> start_;  // row of smaller vertex i: start_[i] .. start_[i + 1]
    std::vector<uint32_t> fill_;   // filled slots per row
    std::vector<uint32_t> other_;  // larger vertex of the edge in each slot
    std::vector<uint32_t> mid_;    // its midpoint vertex
};

// ---- Rules ---------------------------------------------------------------

// x squared, as a Single.
float Square(float x);
// 1.67 - 2.67 (0.375 + 0.25 cos(2 pi / n))^2, rounded step by step to Singles.
float LoopWeight(int n);
// 0.25 a + 0.375 b + 0.375 c.
TGLCoord LoopEdgePoint(const TGLCoord& a, const TGLCoord& b, const TGLCoord& c);
// Mean of four points.
TGLCoord QuadAverage(const TGLCoord& a, const TGLCoord& b, const TGLCoord& c, const TGLCoord& d);

// ---- Splits (in place) -----------------------------------------------------
// Each takes the triangle list from `f` (Round(faces_num / 3) rows), inserts
// the midpoints from vertex `count` on, rewrites `f` and `faces_num`, sizes
// the per-vertex arrays to the new count (new entries zero; an empty vn,
// vertex, map or select stays empty) and returns the new vertices_num in
// `count`.  False (mesh unchanged) when a corner names a
// vertex outside the mesh or the result would not fit 32-bit counts.

// Every triangle into four.
bool SplitTriangles(TGeosphera& mesh, int32_t& count);
// Every quad (Round(faces_num / 6)) into four quads.
bool SplitQuads(TGeosphera& mesh, int32_t& count);
// The triangles whose base corners `fsubd` lists: their four triangles are
// appended after all corners; the listed triangles stay.
bool SplitListedTriangles(TGeosphera& mesh, int32_t& count);

// Clears valencia[0 .. vertices_num - 1] and counts the faces at each vertex:
// three corners per triangle, or the four corners a, b, c, d per quad.
void CountTriangleValences(TGeosphera& mesh);
void CountQuadValences(TGeosphera& mesh);

// ---- Smoothing -----------------------------------------------------------
// Accumulate over the faces, then move vertices 0 .. n - 1; a valence of 0
// is stored as 1 first.

// Triangle rule: valence 6 takes the mean of its triangle points, others
// move by LoopWeight(valence) towards it.
void SmoothTriangles(TGeosphera& mesh, int32_t n, int32_t triangles);
// Quad rule: valence 4 takes the mean of its quad centres, others move by
// 4 / valence towards it.  `widenTwo` stores a valence of 2 as 4 first.
void SmoothQuads(TGeosphera& mesh, int32_t n, int32_t quads, bool widenTwo = true);

// ---- Drivers ---------------------------------------------------------------

// Steps 1 to 3 of SubdivideOnce: NextVertex := vertices_num, the split by
// kind (quads for tipo 3, triangles for tipo 1, nothing otherwise), valences
// recounted (by quads for tipo 3).  False as for the splits.
bool SplitByKind(Scene& scene, TGeosphera& mesh);

// Splits every face once by mesh kind, recounts valences, sizes `adj` to the
// new count (contents left to the caller's rebuild), and renews texture
// coordinates and the rest copy from the split positions.  No smoothing,
// no normals.  False as for the splits.
bool SubdivideOnce(Scene& scene, TGeosphera& mesh);

// Triangle smoothing, faces_num := 3 x triangles, standard rebuild.
void LoopSmoothAndFinish(Scene& scene, TGeosphera& mesh, int32_t n, int32_t triangles);
// Quad smoothing (valence 2 kept), faces_num := 6 x quads, standard rebuild, tipo 1.
void CatmullSmoothAndFinish(Scene& scene, TGeosphera& mesh, int32_t n, int32_t quads);
// faces_num := 3 x triangles, standard rebuild, tipo 1.  The caller then
// refreshes the element's window positions.
void FinishRemesh(Scene& scene, TGeosphera& mesh, int32_t n, int32_t triangles);

// The hidden commands, on `mesh` (normally the selected live mesh).  Each
// works on a copy and replaces `mesh` only when it succeeds; on failure the
// result carries kSubdivideMemoryError and `mesh` is as it was.
// "Triângulo": triangle split, Loop smoothing, rebuild.
MeshResult SubdivideLoop(Scene& scene, TGeosphera& mesh);
// "Quadrado": quad split, quad smoothing, rebuild, tipo 1.
MeshResult SubdivideCatmull(Scene& scene, TGeosphera& mesh);
// Split of the triangles listed in `fsubd`, rebuild, tipo 1.
MeshResult SubdivideListedFaces(Scene& scene, TGeosphera& mesh);
// "Remesh": lists the triangles around marked vertices whose first corner
// lies farther than 0.1 from the vertex, then SubdivideListedFaces.
MeshResult RemeshSelected(Scene& scene, TGeosphera& mesh);

// The hidden "Cubo", after the caller has read "CubeSphere1.obj" into `live`
// (LoadObject with the cube-sphere kind): valences added, welded, then
// `levels` times halved, split, mirror-joined and quad-smoothed, and a last
// mirror join of the first half.  No undo level, no `subd` change.  On
// failure `live` is as the reader left it.
MeshResult RefineCubeSphere(Scene& scene, TGeosphera& live, int levels);

// The "Subdivide" command on the selected element's live mesh.  Refused
// (nothing changes) while PositionMode or Switching is set.  Otherwise adds
// one to `subd`, calls `takeUndoLevel` (when given) for a non-imported mesh
// below kUndoCornerLimit corners -- before anything else changes -- and
// replaces the live mesh by one step of subdivision: imported meshes (tipo 2)
// by SubdivideLoop, mirrored and quad meshes by split, mirror join,
// smoothing and a fresh mirror of the smoothed first half.  Ends with
// normals, bound arrays, HalfVertexCount and the spare corner.  The caller
// then shows `subd` in LabSubd, refreshes the window positions and redraws.
// On failure the live mesh and its `subd` are as they were.
MeshResult SubdivideSelected(Scene& scene, const std::function<void()>& takeUndoLevel = {});

}  // namespace tavro
