// The geosphere generator: a half octahedron refined level by level (split,
// projection onto the sphere, mirror join, smoothing) into the mirrored
// two-half layout.  With m = 2^(frequency + 1) the result has
// 4m^2 + 4m + 2 vertices and 8m^2 triangles; vertex i + h is the mirror
// image of vertex i through z = centre.z.
#pragma once

#include <cstdint>

#include "mesh_utils.h"
#include "scene.h"

namespace tavro {

// The "Geosphere" field's cap.
inline constexpr int kMaxGeosphereFrequency = 10;
// Radius of the main geosphere.
inline constexpr float kMainGeosphereRadius = 5.0f;

// Progress window caption and failure text.
inline constexpr const char* kGeosphereProgressCaption = "Creating Geosphere.";
inline constexpr const char* kGeosphereMemoryError =
    "Not enough memory to create a geosphere of this frequency. The scene was left as it was.";

inline constexpr const char* kNoElementError = "No element is selected.";

// Vertices and triangles of a finished geosphere of `frequency` (0 and up).
int64_t GeosphereVertexCount(int frequency);
int64_t GeosphereTriangleCount(int frequency);

// The half octahedron (z >= centre.z) with each face cut into (n + 1)^2
// triangles, every point normalized, scaled to `radius` and moved to
// `centre`; valences, adjacency (`adjWidth` wide), normals, texture
// coordinates of projection `mapType` (MapAxis set to y), rest copy, tipo 1.
TGeosphera BuildBaseSolid(const TGLCoord& centre, float radius, int n, int32_t mapType, Axis3& mapAxis,
                          int adjWidth);

// Builds a geosphere of `levels` refinement levels (negative counts as 0)
// and `radius` about `centre` and, when it succeeds, replaces the geometry
// of `mesh` (tipo 1, centro, counts, arrays, normals, adjacency, one spare
// corner); the caller binds the arrays where the mesh finally lives.  Reports progress through the scene
// services (kGeosphereProgressCaption, levels + 1 steps).  On failure (memory, counts beyond 32 bits) `mesh`
// is unchanged and the result carries kGeosphereMemoryError.  `baseHalf`, when given, receives the base half
// solid (the builder's scratch level).
MeshResult BuildGeosphere(Scene& scene, TGeosphera& mesh, TGLCoord centre, int levels, float radius,
                          TGeosphera* baseHalf = nullptr);

// Builds a geosphere into the selected element's live mesh (the Add
// command): defaults tipo 1, tex 7, scale (1, 1, 1), colour 153/127/127/178,
// centro (0, 0, 0), freq, raio; HalfVertexCount; TrianglesDrawn := 0.  The
// caller then refreshes the element's window positions, shows "0" in
// LabSubd and trims the working set.  The element's slot and its three
// levels are made when missing (a fresh Scene works).  On failure the
// element is as it was.
MeshResult CreateGeosphere(Scene& scene, int frequency, float radius);

// The "Geosphere" command: rebuilds element 0 as a geosphere of radius 5 and
// `frequency` (capped at kMaxGeosphereFrequency), selects it, drops its undo
// history (LevelCount := 3, three fresh levels, level 1 named "Principal")
// and sets SymmetryOn.  The caller hides the sphere panels, ticks CheckSym,
// releases ButGeo, refreshes the window positions of element 0, shows "0"
// in LabSubd and trims the working set.  On failure nothing changes.
MeshResult RebuildMainGeosphere(Scene& scene, int frequency);

}  // namespace tavro
