#include "screen_index.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace tavro {

// One element's bucket grid.  Cells are square, `cell` pixels wide, and
// cover the bounding box of the entries that lie inside [0, kGridLimit) in
// both axes; each cell lists its vertices in increasing order.  Entries
// beyond the limit (far off the view, or negative and wrapped) sit in
// `outside`, read only by searches that could reach them.
struct ScreenGrid {
    // Identity of the ScreenPoints array the grid was built from.
    const ScreenPoint* data = nullptr;
    size_t size = 0;
    uint64_t fingerprint = 0;

    bool usable = false;  // false: searches scan (small or off-view arrays)
    int64_t x0 = 0, y0 = 0, cell = 1, cols = 0, rows = 0;
    std::vector<uint32_t> start;  // cols * rows + 1 offsets into items
    std::vector<int32_t> items;
    std::vector<int32_t> outside;
};

struct ScreenIndexCache {
    std::vector<ScreenGrid> grids;  // matched to elements by array identity
    std::vector<uint32_t> cellIds;  // scratch of the grid build
    std::vector<uint64_t> bits;     // scratch bit set, all zero between searches
    std::vector<int32_t> brushOut, pickOut;
};

namespace {

constexpr int64_t kGridLimit = int64_t(1) << 16;  // pixels; no view is this large
constexpr size_t kMinIndexed = 4096;              // below this a scan is as fast
constexpr int64_t kMaxCellsPerAxis = 1024;
constexpr int64_t kMinCell = 8;

// A cheap check that an array still holds what the grid was built from:
// its length and 64 entries spread over it.
uint64_t fingerprintOf(std::span<const ScreenPoint> pts)
{
    uint64_t h = 1469598103934665603ull ^ pts.size();
    if (pts.empty()) return h;
    for (size_t k = 0; k < 64; ++k) {
        const ScreenPoint p = pts[(pts.size() - 1) * k / 63];
        h = (h ^ ((uint64_t(p.X) << 32) | p.Y)) * 1099511628211ull;
    }
    return h;
}

bool inGridRange(ScreenPoint p)
{
    return p.X < kGridLimit && p.Y < kGridLimit;
}

// Fills `g` (reusing its buffers) with the grid of `pts`.
void buildGrid(ScreenGrid& g, std::span<const ScreenPoint> pts, std::vector<uint32_t>& cellIds)
{
    g.data = pts.data();
    g.size = pts.size();
    g.fingerprint = fingerprintOf(pts);
    g.usable = false;
    g.outside.clear();
    if (pts.size() < kMinIndexed) return;

    uint32_t minX = kGridLimit, minY = kGridLimit, maxX = 0, maxY = 0;
    bool any = false;
    for (const ScreenPoint p : pts) {
        if (!inGridRange(p)) continue;
        any = true;
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    if (!any) return;  // nothing on or near the view

    // Power-of-two cells: a cell index is two shifts.
    const uint32_t extent = std::max(maxX - minX, maxY - minY) + 1;
    int shift = std::countr_zero(uint32_t(kMinCell));
    while ((int64_t(extent) >> shift) >= kMaxCellsPerAxis) ++shift;
    g.cell = int64_t(1) << shift;
    g.x0 = minX;
    g.y0 = minY;
    g.cols = ((maxX - minX) >> shift) + 1;
    g.rows = ((maxY - minY) >> shift) + 1;

    // Counting sort by cell; visiting vertices in order keeps each cell sorted.
    constexpr uint32_t kOutside = 0xFFFFFFFFu;
    const uint32_t cols = uint32_t(g.cols);
    cellIds.resize(pts.size());
    g.start.assign(size_t(g.cols * g.rows + 1), 0);
    for (size_t i = 0; i < pts.size(); ++i) {
        const ScreenPoint p = pts[i];
        if (inGridRange(p)) {
            const uint32_t c = ((p.Y - minY) >> shift) * cols + ((p.X - minX) >> shift);
            cellIds[i] = c;
            ++g.start[c + 1];
        } else {
            cellIds[i] = kOutside;
            g.outside.push_back(int32_t(i));
        }
    }
    for (size_t c = 1; c < g.start.size(); ++c) g.start[c] += g.start[c - 1];
    g.items.resize(g.start.back());
    for (size_t i = 0; i < pts.size(); ++i)
        if (cellIds[i] != kOutside) g.items[g.start[cellIds[i]]++] = int32_t(i);
    // The fill advanced every start to the next cell's; shift them back.
    for (size_t c = g.start.size() - 1; c > 0; --c) g.start[c] = g.start[c - 1];
    g.start[0] = 0;
    g.usable = true;
}

const ScreenGrid* findGrid(const Scene& scene, int element)
{
    if (!scene.ScreenIndex.cache || element < 0 || size_t(element) >= scene.ScreenPoints.size())
        return nullptr;
    const auto& pts = scene.ScreenPoints[size_t(element)];
    if (pts.empty()) return nullptr;
    for (const ScreenGrid& g : scene.ScreenIndex.cache->grids) {
        if (g.data != pts.data() || g.size != pts.size()) continue;
        if (!g.usable || g.fingerprint != fingerprintOf(pts)) return nullptr;
        return &g;
    }
    return nullptr;
}

ScreenIndexCache& cacheOf(Scene& scene)
{
    if (!scene.ScreenIndex.cache) scene.ScreenIndex.cache = std::make_shared<ScreenIndexCache>();
    return *scene.ScreenIndex.cache;
}

// Searches for the entries i < limit with xLo <= X <= xHi, yLo <= Y <= yHi
// that satisfy `pred`, in increasing order, into `out`.  The bounds only
// narrow the cells visited; `pred` decides.  Returns false, leaving `out`
// alone, when the square holds so many entries that a scan is cheaper.
template <class Pred>
bool searchGrid(const ScreenGrid& g, std::span<const ScreenPoint> pts, size_t limit, int64_t xLo, int64_t xHi,
                int64_t yLo, int64_t yHi, Pred pred, std::vector<uint64_t>& bits, std::vector<int32_t>& out)
{
    const int64_t gx1 = g.x0 + g.cols * g.cell - 1, gy1 = g.y0 + g.rows * g.cell - 1;
    const bool anyCell = xHi >= g.x0 && xLo <= gx1 && yHi >= g.y0 && yLo <= gy1;
    const bool scanOutside = xHi >= kGridLimit || yHi >= kGridLimit;
    int64_t cx0 = 0, cx1 = -1, cy0 = 0, cy1 = -1;
    size_t estimate = scanOutside ? g.outside.size() : 0;
    if (anyCell) {
        cx0 = (std::max(xLo, g.x0) - g.x0) / g.cell;
        cx1 = (std::min(xHi, gx1) - g.x0) / g.cell;
        cy0 = (std::max(yLo, g.y0) - g.y0) / g.cell;
        cy1 = (std::min(yHi, gy1) - g.y0) / g.cell;
        for (int64_t r = cy0; r <= cy1; ++r)
            estimate += g.start[size_t(r * g.cols + cx1 + 1)] - g.start[size_t(r * g.cols + cx0)];
    }
    if (estimate > pts.size() / 8) return false;

    // Mark the hits in a bit set, then read it in order: sorted output
    // without sorting.  note: every touched word is cleared again below.
    bits.resize((pts.size() + 63) / 64);
    size_t lowWord = bits.size(), highWord = 0;
    auto take = [&](int32_t i) {
        if (size_t(i) >= limit || !pred(pts[size_t(i)])) return;
        const size_t w = size_t(i) >> 6;
        bits[w] |= uint64_t(1) << (i & 63);
        lowWord = std::min(lowWord, w);
        highWord = std::max(highWord, w);
    };
    for (int64_t r = cy0; r <= cy1; ++r) {
        const uint32_t first = g.start[size_t(r * g.cols + cx0)],
                       last = g.start[size_t(r * g.cols + cx1 + 1)];
        for (uint32_t k = first; k < last; ++k) take(g.items[k]);
    }
    if (scanOutside)
        for (int32_t i : g.outside) take(i);

    out.clear();
    for (size_t w = lowWord; w <= highWord && w < bits.size(); ++w) {
        for (uint64_t word = bits[w]; word != 0; word &= word - 1)
            out.push_back(int32_t(w * 64 + size_t(std::countr_zero(word))));
        bits[w] = 0;
    }
    return true;
}

template <class Pred>
void scan(std::span<const ScreenPoint> pts, size_t limit, Pred pred, std::vector<int32_t>& out)
{
    out.clear();
    for (size_t i = 0; i < limit; ++i)
        if (pred(pts[i])) out.push_back(int32_t(i));
}

}  // namespace

void RebuildScreenIndex(Scene& scene, int element)
{
    ScreenIndexCache& cache = cacheOf(scene);
    if (element < 0 || size_t(element) >= scene.ScreenPoints.size()) return;
    const auto& pts = scene.ScreenPoints[size_t(element)];

    // Keep the grids of the other elements' current arrays and drop the
    // rest; the new grid reuses the buffers of a dropped one.
    auto current = [&](const ScreenGrid& g) {
        for (size_t e = 0; e < scene.ScreenPoints.size(); ++e) {
            const auto& other = scene.ScreenPoints[e];
            if (e != size_t(element) && !other.empty() && other.data() == g.data && other.size() == g.size)
                return true;
        }
        return false;
    };
    ScreenGrid grid;
    const auto stale = std::find_if(cache.grids.begin(), cache.grids.end(),
                                    [&](const ScreenGrid& g) { return !current(g); });
    if (stale != cache.grids.end()) grid = std::move(*stale);
    std::erase_if(cache.grids, [&](const ScreenGrid& g) { return !current(g); });
    if (pts.empty()) return;
    buildGrid(grid, pts, cache.cellIds);
    cache.grids.push_back(std::move(grid));
}

std::span<const int32_t> BrushWindowCandidates(Scene& scene, int element, int count, int32_t mx, int32_t my,
                                               double halfSide)
{
    ScreenIndexCache& cache = cacheOf(scene);
    cache.brushOut.clear();
    if (element < 0 || size_t(element) >= scene.ScreenPoints.size() || count <= 0) return {};
    if (!(halfSide > 0)) return {};  // no entry is strictly inside an empty (or NaN) square
    const std::span<const ScreenPoint> pts = scene.ScreenPoints[size_t(element)];
    const size_t limit = std::min(pts.size(), size_t(count));
    auto pred = [&](ScreenPoint p) { return inBrushSquare(p, mx, my, halfSide); };

    if (const ScreenGrid* g = findGrid(scene, element)) {
        // Integer bounds just wide enough to hold every strict match.
        const double reach = std::min(halfSide, 1e12);
        const int64_t xLo = int64_t(std::floor(mx - reach)), xHi = int64_t(std::ceil(mx + reach));
        const int64_t yLo = int64_t(std::floor(my - reach)), yHi = int64_t(std::ceil(my + reach));
        if (searchGrid(*g, pts, limit, xLo, xHi, yLo, yHi, pred, cache.bits, cache.brushOut))
            return cache.brushOut;
    }
    scan(pts, limit, pred, cache.brushOut);
    return cache.brushOut;
}

std::span<const int32_t> PickCandidates(Scene& scene, int element, int count, int32_t mx, int32_t my)
{
    ScreenIndexCache& cache = cacheOf(scene);
    cache.pickOut.clear();
    if (element < 0 || size_t(element) >= scene.ScreenPoints.size() || count <= 0) return {};
    const std::span<const ScreenPoint> pts = scene.ScreenPoints[size_t(element)];
    const size_t limit = std::min(pts.size(), size_t(count));
    auto pred = [&](ScreenPoint p) { return isPickCandidate(p, mx, my); };

    if (const ScreenGrid* g = findGrid(scene, element)) {
        if (searchGrid(*g, pts, limit, int64_t(mx) - 1, int64_t(mx) + 1, int64_t(my) - 1, int64_t(my) + 1,
                       pred, cache.bits, cache.pickOut))
            return cache.pickOut;
    }
    scan(pts, limit, pred, cache.pickOut);
    return cache.pickOut;
}

bool HasScreenIndex(const Scene& scene, int element)
{
    return findGrid(scene, element) != nullptr;
}

void DropScreenIndex(Scene& scene)
{
    if (scene.ScreenIndex.cache) scene.ScreenIndex.cache->grids.clear();
}

}  // namespace tavro
