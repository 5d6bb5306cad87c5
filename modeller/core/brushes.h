// Sculpting brushes: the nine kernels that compute one vertex's new
// position, the table that maps each of the eleven brushes onto them, and
// the brush pass that changes the live mesh around the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "scene.h"

namespace tavro {

// Kernel numbers as the pass and the dispatcher use them.
enum BrushKernel : int {
    kKernelNone = 0,
    kKernelInflate = 1,
    kKernelSnake = 2,
    kKernelMove = 3,
    kKernelPinch = 4,
    kKernelCrease = 5,
    kKernelScar = 6,
    kKernelSmooth = 7,
    kKernelClay = 8,
    kKernelFlatten = 9,
    kKernelPeak = 10,  // computed as kKernelInflate, distances from the live picked vertex
};

// One brush of the "Modelling" list (index = `BrushKind`).
struct BrushInfo {
    std::string_view name;
    int direction;   // `BrushDirection`
    int divisor;     // `BrushStrength` = "Size :" position / divisor
    int pickKernel;  // run by the pick at each nearer hit (`DispatchBrush`)
    int moveKernel;  // run once more by the stroke's move handler
};

inline constexpr std::array<BrushInfo, 11> kBrushTable = {{
    {"Add", 1, 1400, kKernelInflate, kKernelInflate},
    {"Subtract", -1, 1400, kKernelInflate, kKernelInflate},
    {"Snake", 1, 1500, kKernelNone, kKernelSnake},  // from the move handler, on the anchor
    {"Move", 1, 5500, kKernelNone, kKernelMove},    // likewise, until the anchor has moved 1.0
    {"Pinch", 1, 5000, kKernelPinch, kKernelPinch},
    {"Crease", 1, 1500, kKernelCrease, kKernelCrease},
    {"Scar", 1, 1500, kKernelScar, kKernelScar},
    {"Smooth", 1, 100, kKernelSmooth, kKernelSmooth},
    {"Clay", 1, 1400, kKernelClay, kKernelNone},
    {"Flatten", 1, 1400, kKernelFlatten, kKernelNone},
    {"Peak", 1, 1400, kKernelPeak, kKernelNone},
}};

// The table row of a brush; null for an index outside the list.
inline const BrushInfo* brushInfo(int brushKind)
{
    return brushKind >= 0 && size_t(brushKind) < kBrushTable.size() ? &kBrushTable[size_t(brushKind)]
                                                                    : nullptr;
}

// Kernels.  P is the vertex's current position, d its distance to the
// brush centre, R `BrushRadius`, s the strength, k `BrushDirection`, D
// `DragDelta`, C the pull centre; `mirrored` marks a mirror partner, whose
// z direction is negated.  Arithmetic runs in double, results are Singles.

// 1: scales P about the world origin by |(R - d) s + k|.
TGLCoord BrushInflate(const TGLCoord& P, float d, float R, float s, int k);
// 2: drags P along D by (R - d) s / 5.
TGLCoord BrushSnake(const TGLCoord& P, float d, float R, float s, const TGLCoord& D, bool mirrored);
// 3: drags P along D by (R - d) s.
TGLCoord BrushMove(const TGLCoord& P, float d, float R, float s, const TGLCoord& D, bool mirrored);
// 4: pulls P toward C by (R - d) s 5.
TGLCoord BrushPinch(const TGLCoord& P, const TGLCoord& C, float d, float R, float s);
// 5: inside R / 4 raises P along (1, 1, 1) (partners (1, 1, -1)) by (R / 4 - d) s / 4.
TGLCoord BrushCrease(const TGLCoord& P, float d, float R, float s, bool mirrored);
// 6: near the centre (d < 0.2 R) scales P by |(R - d) s - 1|, else pulls it toward C by (R - d) s 15.
TGLCoord BrushScar(const TGLCoord& P, const TGLCoord& C, float d, float R, float s);
// 7: blends vertex i toward the mean of its neighbour corners by s.
TGLCoord BrushSmooth(const TGeosphera& mesh, int i, float s);
// 8: the mean of every corner of i's triangles, scaled by |0.1 s + 1|.
TGLCoord BrushClay(const TGeosphera& mesh, int i, float s);
// 9: the neighbour-corner sum over (count + 0.001).
TGLCoord BrushFlatten(const TGeosphera& mesh, int i);

// One brush pass with `kernel` (1..10) on level `level` of the selected
// element around the mouse (`LastMouseX`, `LastMouseY`): every vertex whose
// cached window position lies strictly inside the square of half side
// `BrushRadiusPx` and whose distance to the kernel's centre (`vertex` or `v`
// of `picked`) is below `BrushRadius` (at most, with symmetry) is changed in
// increasing order, with its mirror partner under symmetry.  Lists the
// changed vertices in `BrushedVertices` (left alone when none is) and marks
// them in `select`.  Does nothing for a `picked` outside the mesh.
void ApplyBrush(Scene& scene, int kernel, int level, int picked, bool symmetry, float strength);

// The pick's brush step: in mode 0 runs the current brush's pick kernel
// (`kBrushTable`) with `BrushStrength` at `vertex`; other modes, "Snake" and
// "Move" do nothing.
void DispatchBrush(Scene& scene, int level, int vertex, bool symmetry, int mode);

}  // namespace tavro
