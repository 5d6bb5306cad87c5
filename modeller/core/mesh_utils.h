// Plain mesh procedures on one TGeosphera record: vector helpers, corner
// adjacency, vertex normals, welds, the mirror copy, UV projection and the
// standard rebuild after a change of topology.
#pragma once

#include <cstdint>
#include <span>

#include "scene.h"

namespace tavro {

// Euclidean distance, as a Single.
float Distance(const TGLCoord& a, const TGLCoord& b);

// Fills `adj` from `f`: `vertices_num` rows of `adjWidth` corner indices in
// increasing corner order, kEmptySlot in the unused slots; a vertex used by
// more than `adjWidth` corners keeps its first `adjWidth`.
void BuildCornerAdjacency(TGeosphera& mesh, int adjWidth);

// Recomputes every vertex normal (normalized sum of incident face normals).
int ComputeVertexNormals(TGeosphera& mesh);

// Recomputes the normals of the listed vertices; returns the triangles used.
int UpdateBrushedNormals(TGeosphera& mesh, std::span<const int32_t> brushedVertices);

// The rebuild after a change of topology: adjacency rows at `AdjWidth`,
// vertex normals, `MapAxis` reset to y, texture coordinates from `MapType`,
// rest copy `vertex` := `v`, arrays bound again through the scene services.
void StandardRebuild(Scene& scene, TGeosphera& mesh);

}  // namespace tavro
