#include "screen_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tavro {
namespace {

TEST(ScreenIndex, PickCandidateBoxIsOnePixelAndSkipsTheEdges)
{
    struct Case {
        ScreenPoint p;
        int mx, my;
        bool hit;
    } cases[] = {
        {{100, 100}, 99, 99, true},
        {{100, 100}, 101, 101, true},
        {{100, 100}, 100, 101, true},
        {{100, 100}, 98, 100, false},
        {{100, 100}, 102, 100, false},
        {{100, 100}, 100, 98, false},
        {{1, 100}, 1, 100, false},
        {{0, 100}, 0, 100, false},
        {{100, 1}, 100, 1, false},
        {{2, 2}, 1, 1, true},
        {{uint32_t(-1), 100}, 0, 100, false},
        {{uint32_t(-2), 100}, 0, 100, false},
        {{100, uint32_t(-1)}, 100, 0, false},
        {{1, 100}, -1, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y << " at " << c.mx << "," << c.my);
        EXPECT_EQ(isPickCandidate(c.p, c.mx, c.my), c.hit);
    }
}

std::vector<int32_t> plainBrushScan(const std::vector<ScreenPoint>& pts, int count, int mx, int my,
                                    double half)
{
    std::vector<int32_t> out;
    for (int i = 0; i < count && size_t(i) < pts.size(); ++i)
        if (inBrushSquare(pts[size_t(i)], mx, my, half)) out.push_back(i);
    return out;
}

std::vector<int32_t> plainPickScan(const std::vector<ScreenPoint>& pts, int count, int mx, int my)
{
    std::vector<int32_t> out;
    for (int i = 0; i < count && size_t(i) < pts.size(); ++i)
        if (isPickCandidate(pts[size_t(i)], mx, my)) out.push_back(i);
    return out;
}

// A dense cloud like a sphere's on screen, with some vertices off the view
// on every side (negative positions wrapped).
Scene cloudScene(size_t n, unsigned seed)
{
    Scene s;
    std::mt19937 rng(seed);
    std::normal_distribution<double> spread(400, 120);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<ScreenPoint> pts(n);
    for (auto& p : pts) {
        const int64_t x = std::llround(spread(rng)), y = std::llround(spread(rng));
        const int kind = pick(rng);
        if (kind == 0)
            p = {uint32_t(int32_t(-1 - pick(rng))), uint32_t(y)};  // left of the view
        else if (kind == 1)
            p = {uint32_t(x), 70000u + uint32_t(pick(rng))};  // far below
        else
            p = {uint32_t(x), uint32_t(y)};
    }
    s.ScreenPoints.assign(1, pts);
    return s;
}

// The grid must return exactly the plain scan's vertices in the same order.
TEST(ScreenIndex, GridSearchEqualsThePlainScan)
{
    Scene s = cloudScene(50000, 7);
    RebuildScreenIndex(s, 0);
    ASSERT_TRUE(HasScreenIndex(s, 0));
    const auto& pts = s.ScreenPoints[0];

    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-50, 850);
    const double halves[] = {
        0.5, 1, 2, 2.5, 7.3, 30, 64, 300, 5000, std::numeric_limits<double>::infinity(), 0, -1, std::nan("")};
    for (int q = 0; q < 400; ++q) {
        const int mx = coord(rng), my = coord(rng);
        const double half = halves[size_t(q) % std::size(halves)];
        const int count = q % 5 == 0 ? 30000 : int(pts.size());
        SCOPED_TRACE(testing::Message() << mx << "," << my << " half " << half << " count " << count);
        const auto grid = BrushWindowCandidates(s, 0, count, mx, my, half);
        EXPECT_EQ(std::vector<int32_t>(grid.begin(), grid.end()), plainBrushScan(pts, count, mx, my, half));
        const auto pick = PickCandidates(s, 0, count, mx, my);
        EXPECT_EQ(std::vector<int32_t>(pick.begin(), pick.end()), plainPickScan(pts, count, mx, my));
    }
    // Far below the view: only the outside list holds these.
    const auto below = BrushWindowCandidates(s, 0, int(pts.size()), 400, 70050, 60);
    EXPECT_FALSE(below.empty());
    EXPECT_EQ(std::vector<int32_t>(below.begin(), below.end()),
              plainBrushScan(pts, int(pts.size()), 400, 70050, 60));
}

// A grid no longer matching its array is ignored; searches still answer right.
TEST(ScreenIndex, StaleGridFallsBackToTheScan)
{
    Scene s = cloudScene(20000, 3);
    RebuildScreenIndex(s, 0);
    s.ScreenPoints[0].resize(15000);
    s.ScreenPoints[0].shrink_to_fit();
    EXPECT_FALSE(HasScreenIndex(s, 0));
    const auto got = BrushWindowCandidates(s, 0, 20000, 400, 400, 30);
    EXPECT_EQ(std::vector<int32_t>(got.begin(), got.end()),
              plainBrushScan(s.ScreenPoints[0], 20000, 400, 400, 30));

    // Rewritten in place (same array, same length): the fingerprint notices.
    RebuildScreenIndex(s, 0);
    ASSERT_TRUE(HasScreenIndex(s, 0));
    const Scene copy = s;  // a copy shares no index with its original
    EXPECT_FALSE(HasScreenIndex(copy, 0));
    EXPECT_TRUE(HasScreenIndex(s, 0));
    for (auto& p : s.ScreenPoints[0]) p.X += 1;
    EXPECT_FALSE(HasScreenIndex(s, 0));

    // Another element's slot removed before it: its grid still serves it.
    Scene two = cloudScene(20000, 5);
    two.ScreenPoints.insert(two.ScreenPoints.begin(), std::vector<ScreenPoint>(10, ScreenPoint{1, 1}));
    RebuildScreenIndex(two, 1);
    two.ScreenPoints.erase(two.ScreenPoints.begin());
    EXPECT_TRUE(HasScreenIndex(two, 0));
}

}  // namespace
}  // namespace tavro
