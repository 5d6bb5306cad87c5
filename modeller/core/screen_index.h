// Finding the vertices whose cached window positions lie near the mouse.
//
// Both the pick and the brush pass look for the entries of
// `ScreenPoints[e]` inside a small window square.  A plain scan reads every
// entry; on dense meshes each element therefore also keeps a bucket grid
// over its window positions, rebuilt whenever `RefreshScreenPoints` refills
// them.  A search through the grid returns exactly the vertices, in exactly
// the increasing order, that the plain scan returns; a grid that no longer
// matches its `ScreenPoints` (resized or replaced elsewhere) is ignored and
// the search scans.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "scene.h"

namespace tavro {

// The brush's window test: sx - halfSide < mx < sx + halfSide and the same
// for y, all four strict, with the stored coordinates read as unsigned
// numbers (a negative position wrapped modulo 2^32 is far right or down).
// Evaluated exactly: |sx - mx| < halfSide.  A NaN half side matches nothing.
inline bool inBrushSquare(ScreenPoint p, int32_t mx, int32_t my, double halfSide)
{
    const double dx = std::fabs(double(int64_t(p.X) - mx));
    const double dy = std::fabs(double(int64_t(p.Y) - my));
    return dx < halfSide && dy < halfSide;
}

// The pick's candidate test: sx - 2 < mx < sx + 2 and sy - 2 < my < sy + 2
// with the bounds computed in unsigned 32-bit arithmetic (so they wrap) and
// compared with the signed mouse position.  In effect the mouse is at most
// one pixel off in each axis and the entry is not in column or row 0 or 1.
inline bool isPickCandidate(ScreenPoint p, int32_t mx, int32_t my)
{
    const int64_t xLo = uint32_t(p.X - 2u), xHi = uint32_t(p.X + 2u);
    const int64_t yLo = uint32_t(p.Y - 2u), yHi = uint32_t(p.Y + 2u);
    return xLo < mx && mx < xHi && yLo < my && my < yHi;
}

// Rebuilds the grid of element `element` from `ScreenPoints[element]` (the
// refresh calls it after refilling them) and drops grids of elements that
// no longer exist.
void RebuildScreenIndex(Scene& scene, int element);

// Every vertex i < `count` that has an entry in `ScreenPoints[element]` and
// passes `inBrushSquare` at (mx, my), in increasing order.  The span lives
// until the next call of this function on the same scene.
std::span<const int32_t> BrushWindowCandidates(Scene& scene, int element, int count, int32_t mx, int32_t my,
                                               double halfSide);

// Every vertex i < `count` that has an entry in `ScreenPoints[element]` and
// passes `isPickCandidate` at (mx, my), in increasing order.  The span lives
// until the next call of this function on the same scene.
std::span<const int32_t> PickCandidates(Scene& scene, int element, int count, int32_t mx, int32_t my);

// Whether searches on `element` currently go through a grid (for tests and
// benchmarks that compare both ways).
bool HasScreenIndex(const Scene& scene, int element);

// Forgets every grid: searches scan until the next refresh.
void DropScreenIndex(Scene& scene);

}  // namespace tavro
