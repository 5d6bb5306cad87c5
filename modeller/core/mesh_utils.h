// Plain mesh procedures on one TGeosphera record: vector helpers, corner
// adjacency, vertex normals, welds, the mirror copy, UV projection and the
// standard rebuild after a change of topology.
//
// Mirrored layout (tipo 1), h = Round(vertices_num / 2):
//
//     v:  [ 0 .. h-1 : first half, z <= centro.z ][ h .. 2h-1 : mirror images ]
//     f:  [ first-half triangles ][ same triangles + h, winding reversed ]
//
// After the seam weld the second-half corners on the seam point back at the
// first-half vertex; the partner stays in `v` unreferenced.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scene.h"

namespace tavro {

// Caption of the message boxes the mesh commands ask the window to show.
inline constexpr const char* kMeshMessageCaption = "Error";

// Failure texts shown by the window.
inline constexpr const char* kVertexNormalError = "Error in vertex normal creating! Error 94";
inline constexpr const char* kBrushedNormalError = "Error in vertex normal creating! Error 93";
inline constexpr const char* kEdgeListError = "Error creating Edge List 1! Error 04";

// Outcome of a mesh command.  `refused` means the command did nothing on
// purpose (e.g. an element is being placed); a failure carries the text the
// window shows with kMeshMessageCaption, and the scene is as it was.
struct MeshResult {
    bool failed = false;
    bool refused = false;
    std::string message;

    bool ok() const { return !failed && !refused; }
    static MeshResult done() { return {}; }
    static MeshResult refusal() { return {false, true, {}}; }
    static MeshResult failure(std::string text) { return {true, false, std::move(text)}; }
};

// ---- Vector operations -------------------------------------------------

// Euclidean distance, as a Single.
float Distance(const TGLCoord& a, const TGLCoord& b);

// Square root of a Single, as a Single.
float SqrtSingle(float x);

// `p` scaled to unit length; a zero (or NaN-length) vector comes back unchanged.
TGLCoord NormalizeVector(const TGLCoord& p);

// (x, y, z) scaled to unit length; zero stays zero.
TGLCoord NormalizeXYZ(float x, float y, float z);

// Unit normal of triangle (a, b, c): normalized (a - b) x (b - c); outward
// for a triangle wound counter-clockwise seen from outside.
TGLCoord TriangleNormal(const TGLCoord& a, const TGLCoord& b, const TGLCoord& c);

// Writes position and normal of vertex `index` of level `level` of the
// selected element, growing its arrays (and vertices_num) when needed.
void SetVertexAndNormal(Scene& scene, int level, int index, float x, float y, float z, float nx, float ny,
                        float nz);

// n + 2 points on the straight chord from normalized `a` to normalized `b`:
// point k = t b' + (1 - t) a', t = k / (n + 1).
std::vector<TGLCoord> InterpolateEdge(int n, const TGLCoord& a, const TGLCoord& b);

// ---- Adjacency and normals ---------------------------------------------

// Fills `adj` from `f`: `vertices_num` rows of `adjWidth` corner indices in
// increasing corner order, kEmptySlot in the unused slots; a vertex used by
// more than `adjWidth` corners keeps its first `adjWidth`.  Corners naming a
// vertex outside 0 .. vertices_num - 1 are skipped.
void BuildCornerAdjacency(TGeosphera& mesh, int adjWidth);

// Recomputes every vertex normal (normalized mean of the normals of the
// triangles in the vertex's adjacency row; (0, 0, 0) for an empty row).
// Returns 0, or -1 when a row or corner names something outside the mesh
// (the normals computed so far stay).  The second form shows
// kVertexNormalError through `services` on that failure.
int ComputeVertexNormals(TGeosphera& mesh);
int ComputeVertexNormals(TGeosphera& mesh, SceneServices& services);

// Recomputes the normals of the listed vertices from their triangles that
// have a marked (`select` > 0) corner; a vertex with none keeps its normal.
// Returns the triangles used.  Stops at the first index outside the mesh;
// the second form then shows kBrushedNormalError through `services`.
int UpdateBrushedNormals(TGeosphera& mesh, std::span<const int32_t> brushedVertices);
int UpdateBrushedNormals(TGeosphera& mesh, std::span<const int32_t> brushedVertices, SceneServices& services);

// ---- Mirror, welds, append ---------------------------------------------

// dest := mirror copy of source.  Axis 1 mirrors z about source.centro.z and
// also writes the rest copy, texture coordinates and valences; axis 0 (x) and
// 2 (y) write the positions only.  Triangles are written with reversed
// winding; counts copied; dest's vn, select and adj are left alone.  Sets
// `mapAxis` to the y axis.  False when the copy cannot be made (no memory,
// a count beyond the arrays); dest is then unchanged.
bool MirrorMesh(const TGeosphera& source, TGeosphera& dest, int axis, Axis3& mapAxis);

// Merges every vertex i with the first later vertex within `tolerance`
// (distance <= tolerance): the later vertex moves to the midpoint, is marked
// in `select`, and its corners move to i (one pass: of three coincident
// a < b < c, b's corners go to a and c's to b).  No vertex is removed.
// Returns the number of welds.
int WeldByDistance(TGeosphera& mesh, double tolerance);

// Seam weld of the mirrored layout: every first-half vertex i with valence
// 2 or 3 and its partner i + h move to their midpoint, get valence 4 or 6,
// and the partner's corners move to i.  Returns the number of welds.
int WeldMirrorSeam(TGeosphera& mesh);

// Appends b to a (vertices, then corners offset by a's vertex count, plus one
// spare corner 0 in `f`), welds (seam weld for tipo 1, else by distance
// 1e-5), releases b's arrays and rebuilds a's adjacency at `adjWidth`.
// Normals are not recomputed.
void AppendMesh(TGeosphera& a, TGeosphera& b, int adjWidth);

// The mirror join of a half mesh, in place: the same result as
//     Q := copy of mesh; MirrorMesh(mesh, Q, 1, mapAxis); AppendMesh(mesh, Q, adjWidth)
// without the copy, except that an empty vn, select, map or vertex stays
// empty (for builders that fill it later).  adjWidth <= 0 skips the
// adjacency rebuild.
void JoinMirrorHalf(TGeosphera& mesh, Axis3& mapAxis, int adjWidth);

// ---- Texture coordinates and the standard rebuild ----------------------

// Texture coordinate of `position` for projection `kind` (0 cylindrical,
// 1 spherical, 2 or 3 planar, anything else (-1, -1)) along the axis given by
// the x and y flags (neither = z), about `centre` with `size`; the repeat
// factors scale u and v when they differ from 1.
TGLUV ComputeUV(int32_t kind, bool axisX, bool axisY, const TGLCoord& centre, const TGLCoord& size,
                const TGLCoord& position, double repeatV = 1.0, double repeatU = 1.0);

// `map`[i] := ComputeUV(kind, y axis, centre 0, size 10, v[i]) and
// `vertex`[i] := v[i] for every vertex; sets `mapAxis` to the y axis.
void RenewUVAndRestCopy(TGeosphera& mesh, int32_t kind, Axis3& mapAxis);

// The rebuild after a change of topology: adjacency rows at `AdjWidth`,
// vertex normals, `MapAxis` reset to y, texture coordinates from `MapType`,
// rest copy `vertex` := `v`, arrays bound again through the scene services.
void StandardRebuild(Scene& scene, TGeosphera& mesh);

// ---- Edge list and patches (the hidden "Parameterization") --------------

// Fills `edg` (faces_num + 1 entries): per corner the edge to the next corner
// of its triangle, smaller vertex first; flags already set stay.  False (and
// kEdgeListError shown through `services`) when `f` is shorter than faces_num.
bool BuildEdgeList(TGeosphera& mesh, SceneServices& services);

// Builds the edge list and grows patches of edge-connected triangles from
// pseudo-random seeds into `patch`.  `seed` fixes the draw.
bool GrowPatches(TGeosphera& mesh, SceneServices& services, uint32_t seed = 1);

// Runs GrowPatches.
bool Parameterize(TGeosphera& mesh, SceneServices& services, uint32_t seed = 1);

// The hidden "Parameterization" command without its redraw: clears the
// selected live mesh's marks and parameterizes it.
bool ParameterizeSelected(Scene& scene, uint32_t seed = 1);

}  // namespace tavro
