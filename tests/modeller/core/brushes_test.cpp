#include "brushes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "mesh_utils.h"
#include "screen_index.h"

namespace tavro {
namespace {

TGLCoord f3(double x, double y, double z)
{
    return {float(x), float(y), float(z)};
}

// A scene whose selected live mesh holds `points` (stroke start = live),
// every vertex cached at window (100, 100) under the mouse, brush radius
// 0.5 world units and 30 pixels, strength 0.1, direction 1.
Scene sceneWith(const std::vector<TGLCoord>& points)
{
    Scene s;
    s.Geospheres.assign(1, std::vector<TGeosphera>(3));
    TGeosphera& m = s.Geospheres[0][1];
    m.v = points;
    m.vertex = points;
    m.vertices_num = int32_t(points.size());
    m.select.assign(points.size(), 0);
    m.tipo = 1;
    s.ScreenPoints.assign(1, std::vector<ScreenPoint>(points.size(), ScreenPoint{100, 100}));
    s.LastMouseX = 100;
    s.LastMouseY = 100;
    s.BrushRadius = 0.5f;
    s.BrushRadiusPx = 30;
    s.BrushDirection = 1;
    s.BrushStrength = 0.1f;
    return s;
}

TGeosphera& live(Scene& s)
{
    return s.Geospheres[0][1];
}

void expectNear(const TGLCoord& got, const TGLCoord& want, double tol = 1e-6)
{
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], tol) << "axis " << a;
}

// Hexagonal fan: vertex 0 at (0, 0, 1) surrounded by six triangles whose
// outer corners 1..6 lie on the unit circle in the plane z = 2.
//
//        3 --- 2
//       /  \  /  \     seen from above
//      4 --- 0 --- 1
//       \  /  \  /     triangles (0, k, k + 1)
//        5 --- 6
TGeosphera hexFan()
{
    TGeosphera m;
    m.v.push_back(f3(0, 0, 1));
    for (int k = 0; k < 6; ++k) {
        const double a = k * std::numbers::pi / 3;
        m.v.push_back(f3(std::cos(a), std::sin(a), 2));
    }
    for (uint32_t k = 0; k < 6; ++k) m.f.insert(m.f.end(), {0, 1 + k, 1 + (k + 1) % 6});
    m.vertices_num = 7;
    m.faces_num = 18;
    m.vertex = m.v;
    m.select.assign(7, 0);
    m.adj.assign(7, 6);
    for (uint32_t c = 0; c < m.f.size(); ++c)
        *std::find(m.adj[m.f[c]].begin(), m.adj[m.f[c]].end(), kEmptySlot) = c;
    return m;
}

TEST(Brushes, KernelsMoveOneVertexAsTheirFormulasSay)
{
    const TGLCoord P = f3(1, 2, 3), D = f3(1, 2, 3), O = f3(0, 0, 0);
    struct Case {
        const char* name;
        TGLCoord got, want;
    } cases[] = {
        {"inflate add", BrushInflate(P, 0.1f, 0.5f, 0.1f, 1), f3(1.04, 2.08, 3.12)},
        {"inflate subtract", BrushInflate(P, 0.1f, 0.5f, 0.1f, -1), f3(0.96, 1.92, 2.88)},
        {"snake", BrushSnake(P, 0.1f, 0.5f, 0.07f, D, false), f3(1.0056, 2.0112, 3.0168)},
        {"snake mirrored", BrushSnake(P, 0.1f, 0.5f, 0.07f, D, true), f3(1.0056, 2.0112, 2.9832)},
        {"move", BrushMove(P, 0.1f, 0.5f, 0.07f, D, false), f3(1.028, 2.056, 3.084)},
        {"move mirrored", BrushMove(P, 0.1f, 0.5f, 0.07f, D, true), f3(1.028, 2.056, 2.916)},
        {"pinch", BrushPinch(P, O, 0.1f, 0.5f, 0.1f), f3(0.8, 1.6, 2.4)},
        {"crease inside R/4", BrushCrease(O, 0.05f, 0.4f, 0.07f, false), f3(0.000875, 0.000875, 0.000875)},
        {"crease mirrored", BrushCrease(O, 0.05f, 0.4f, 0.07f, true), f3(0.000875, 0.000875, -0.000875)},
        {"crease at R/4", BrushCrease(P, 0.1f, 0.4f, 0.07f, false), P},
        {"scar near centre", BrushScar(P, O, 0.1f, 1.0f, 0.1f), f3(0.91, 1.82, 2.73)},
        {"scar pull", BrushScar(P, O, 0.5f, 1.0f, 0.1f), f3(0.25, 0.5, 0.75)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.got, c.want);
    }
}

TEST(Brushes, NeighbourKernelsAverageTheFan)
{
    const TGeosphera m = hexFan();
    // Ring mean (0, 0, 2), each ring vertex counted twice over 12 corners.
    expectNear(BrushSmooth(m, 0, 0.5f), f3(0, 0, 1.5));
    expectNear(BrushSmooth(m, 0, 0.0f), m.v[0]);
    // Clay: 18 corners (vertex 0 six times), mean z = 30 / 18.
    expectNear(BrushClay(m, 0, 0.1f), f3(0, 0, 30.0 / 18 * 1.01), 1e-5);
    // Flatten: the neighbour sum over n + 0.001, whatever the strength.
    expectNear(BrushFlatten(m, 0), f3(0, 0, 24 / 12.001), 1e-5);

    // A vertex whose row starts empty keeps its position.
    TGeosphera bare = m;
    for (uint32_t& c : bare.adj[0]) c = kEmptySlot;
    for (const TGLCoord& got : {BrushSmooth(bare, 0, 0.5f), BrushClay(bare, 0, 0.5f), BrushFlatten(bare, 0)})
        EXPECT_EQ(got, m.v[0]);
}

// The neighbour kernels as the modeller's arithmetic defines them, in
// extended precision: running sums and means held in Singles, everything
// else extended, each result coordinate rounded to a Single.
TGLCoord extendedNeighbourKernel(const TGeosphera& m, int i, float s, int kernel)
{
    float sum[3] = {0, 0, 0};
    int count = 0;
    for (const uint32_t c : m.adj[size_t(i)]) {
        if (c == kEmptySlot) break;
        for (uint32_t k = c - c % 3; k < c - c % 3 + 3; ++k) {
            if (kernel != kKernelClay && m.f[k] == uint32_t(i)) continue;
            for (int a = 0; a < 3; ++a) sum[a] = float((long double)sum[a] + m.v[m.f[k]][a]);
            ++count;
        }
    }
    TGLCoord out;
    for (int a = 0; a < 3; ++a) {
        const long double P = m.v[size_t(i)][a];
        const float mean = float((long double)sum[a] / count);
        if (kernel == kKernelSmooth) out[a] = float((1.0L - s) * P + (long double)s * mean);
        if (kernel == kKernelClay) out[a] = float(mean * fabsl(0.1L * s + 1.0L));
        if (kernel == kKernelFlatten) out[a] = float(sum[a] / (count + 0.001L));
    }
    return out;
}

// Every bit of Smooth, Clay and Flatten on random fans, as built: the Single
// rounding of the neighbour mean must survive the optimiser.
TEST(Brushes, NeighbourKernelsMatchTheExtendedReferenceBitForBit)
{
    std::mt19937 random(15);
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f), strength(0.0f, 1.0f);
    std::uniform_int_distribution<int> valence(3, 6);
    int mismatches[3] = {0, 0, 0};
    for (int trial = 0; trial < 2000; ++trial) {
        const int n = valence(random);
        TGeosphera m;
        m.v.resize(size_t(n) + 1);
        for (TGLCoord& p : m.v) p = {coordinate(random), coordinate(random), coordinate(random)};
        for (uint32_t k = 0; k < uint32_t(n); ++k) m.f.insert(m.f.end(), {0, 1 + k, 1 + (k + 1) % n});
        m.vertices_num = n + 1;
        m.faces_num = int32_t(m.f.size());
        m.adj.assign(size_t(n) + 1, 6);
        for (int k = 0; k < n; ++k) m.adj[0][size_t(k)] = uint32_t(3 * k);
        const float s = strength(random);
        const int kernels[3] = {kKernelSmooth, kKernelClay, kKernelFlatten};
        const TGLCoord got[3] = {BrushSmooth(m, 0, s), BrushClay(m, 0, s), BrushFlatten(m, 0)};
        for (int k = 0; k < 3; ++k) {
            const TGLCoord want = extendedNeighbourKernel(m, 0, s, kernels[k]);
            // The same kernel inside a pass that selects the centre alone.
            Scene scene = sceneWith(m.v);
            live(scene).f = m.f, live(scene).faces_num = m.faces_num, live(scene).adj = m.adj;
            for (size_t v = 1; v < m.v.size(); ++v) scene.ScreenPoints[0][v] = ScreenPoint{0, 0};
            scene.BrushRadius = 100;
            ApplyBrush(scene, kernels[k], 1, 0, false, s);
            if (got[k] != want || live(scene).v[0] != want) ++mismatches[k];
        }
    }
    EXPECT_EQ(mismatches[0], 0) << "Smooth";
    EXPECT_EQ(mismatches[1], 0) << "Clay";
    EXPECT_EQ(mismatches[2], 0) << "Flatten";
}

// A vertex exactly R from the centre is changed by the symmetric pass only.
TEST(Brushes, SymmetricPassIncludesTheRadius)
{
    for (const bool symmetry : {false, true}) {
        SCOPED_TRACE(symmetry);
        Scene s = sceneWith({f3(0, 0, 0), f3(0.5, 0, 0)});  // h = 1: vertex 1 has no partner
        ApplyBrush(s, kKernelInflate, 1, 0, symmetry, 0.1f);
        const std::vector<int32_t> want = symmetry ? std::vector<int32_t>{0, 0, 1} : std::vector<int32_t>{0};
        EXPECT_EQ(s.BrushedVertices, want);
        EXPECT_EQ(live(s).select[1], symmetry ? 1 : 0);
    }
}

// Six vertices at one point, all selected: 0 twice, pairs (1, 4) and (2, 5)
// from both sides, h = 3 alone.
TEST(Brushes, SymmetricPassVisitsPartnersVertexZeroTwiceAndHOnce)
{
    const TGLCoord P = f3(0, 0, 0.5);
    Scene s = sceneWith(std::vector<TGLCoord>(6, P));
    ApplyBrush(s, kKernelInflate, 1, 0, true, 0.1f);
    EXPECT_EQ(s.HalfVertexCount, 3);
    EXPECT_EQ(s.BrushedVertices, (std::vector<int32_t>{0, 0, 1, 4, 2, 5, 3, 4, 1, 5, 2}));
    EXPECT_EQ(live(s).select, TSelect(6, 1));
    const TGLCoord once = BrushInflate(P, 0, 0.5f, 0.1f, 1);
    EXPECT_EQ(live(s).v[3], once);
    EXPECT_EQ(live(s).v[0], BrushInflate(once, 0, 0.5f, 0.1f, 1));
}

TEST(Brushes, MirrorPartnerTakesTheMirroredDirection)
{
    // h = 2: vertex 1 (z > 0) pairs with vertex 3 (z < 0).
    Scene s = sceneWith({f3(9, 9, 9), f3(0, 0, 1), f3(9, 9, -9), f3(0, 0, -1)});
    s.BrushRadius = 0.4f;
    ApplyBrush(s, kKernelCrease, 1, 1, true, 0.1f);
    const float t = float((0.1 - 0) * (0.07 / 4));
    expectNear(live(s).v[1], f3(t, t, 1 + t));
    expectNear(live(s).v[3], f3(t, t, -1 - t));
    EXPECT_EQ(s.BrushedVertices, (std::vector<int32_t>{1, 3}));
}

// Pinch pulls a partner toward the picked vertex's partner only when the
// picked vertex lies in the same half; across the seam it is not pulled.
TEST(Brushes, PinchPartnersArePulledOnlyWithinTheirHalf)
{
    // h = 3; vertices 1, 2 and their mirror images 4, 5 around z = 0.
    const std::vector<TGLCoord> start = {f3(5, 5, 5),  f3(0, 0, 0.1),  f3(0.1, 0, 0.1),
                                         f3(5, 5, -5), f3(0, 0, -0.1), f3(0.1, 0, -0.1)};
    const float R = 0.25f, s = 0.1f;
    Scene sc = sceneWith(start);
    sc.BrushRadius = R;
    ApplyBrush(sc, kKernelPinch, 1, 1, true, s);
    const auto& v = live(sc).v;

    // Same half: 2 is pulled toward 1, its partner 5 toward 4.
    const TGLCoord v2 = BrushPinch(start[2], start[1], 0.1f, R, s);
    const TGLCoord v5 = BrushPinch(start[5], start[4], 0.1f, R, s);
    // Second half, picked vertex in the first: 4 and 5 are pulled toward 1
    // themselves, but their partners 1 and 2 are left alone.
    EXPECT_EQ(v[1], start[1]);
    EXPECT_EQ(v[2], v2);
    EXPECT_EQ(v[4], BrushPinch(start[4], start[1], Distance(start[4], start[1]), R, s));
    EXPECT_EQ(v[5], BrushPinch(v5, start[1], Distance(v5, start[1]), R, s));
    EXPECT_EQ(sc.BrushedVertices, (std::vector<int32_t>{1, 4, 2, 5, 4, 1, 5, 2}));
}

// Regression: a symmetric Scar pulled a vertex toward the picked vertex's
// stroke-start position but its partner toward the picked partner's live
// one, so the two halves of a symmetric scar drifted apart.
TEST(Brushes, ScarPartnersPullTowardTheStrokeStartPartner)
{
    const std::vector<TGLCoord> start = {f3(5, 5, 5),  f3(0, 0, 0.1),  f3(0.1, 0, 0.1),
                                         f3(5, 5, -5), f3(0, 0, -0.1), f3(0.1, 0, -0.1)};
    Scene sc = sceneWith(start);
    sc.BrushRadius = 0.25f;
    live(sc).v[4] = f3(0.05, 0, -0.1);                                   // moved earlier in the stroke
    for (int i : {3, 4, 5}) sc.ScreenPoints[0][size_t(i)] = {500, 500};  // only 1 and 2 under the brush
    ApplyBrush(sc, kKernelScar, 1, 1, true, 0.1f);
    const auto& v = live(sc).v;
    // Distances run from the live picked vertex, scaled first (d = 0).
    const float d = Distance(start[2], BrushScar(start[1], start[1], 0, 0.25f, 0.1f));
    EXPECT_EQ(v[2], BrushScar(start[2], start[1], d, 0.25f, 0.1f));
    EXPECT_EQ(v[5], BrushScar(start[5], start[4], d, 0.25f, 0.1f));
    EXPECT_EQ(v[5], f3(v[2][0], v[2][1], -v[2][2]));
}

TEST(Brushes, WindowTestReadsCoordinatesAsUnsigned)
{
    Scene s = sceneWith({f3(0, 0, 0), f3(0.1, 0, 0), f3(0.2, 0, 0)});
    s.LastMouseX = 0;
    s.ScreenPoints[0] = {{3, 100}, {uint32_t(-3), 100}, {2, uint32_t(-1)}};
    ApplyBrush(s, kKernelInflate, 1, 0, false, 0.1f);
    EXPECT_EQ(s.BrushedVertices, (std::vector<int32_t>{0}));
    EXPECT_EQ(live(s).v[1], f3(0.1, 0, 0));

    // The square is open: a vertex exactly BrushRadiusPx away fails.
    s.ScreenPoints[0] = {{30, 100}, {29, 129}, {0, 70}};
    ApplyBrush(s, kKernelInflate, 1, 0, false, 0.1f);
    EXPECT_EQ(s.BrushedVertices, (std::vector<int32_t>{1}));
}

TEST(Brushes, PassThatSelectsNothingKeepsTheList)
{
    Scene s = sceneWith({f3(0, 0, 0), f3(0.1, 0, 0)});
    s.BrushedVertices = {7, 8, 9};
    s.LastMouseX = 500;
    ApplyBrush(s, kKernelInflate, 1, 0, false, 0.1f);
    EXPECT_EQ(s.BrushedVertices, (std::vector<int32_t>{7, 8, 9}));
    s.LastMouseX = 100;
    ApplyBrush(s, kKernelInflate, 1, 1, false, 0.1f);
    EXPECT_EQ(s.BrushedVertices, (std::vector<int32_t>{0, 1}));
    // A picked vertex outside the mesh changes nothing.
    ApplyBrush(s, kKernelInflate, 1, 2, false, 0.1f);
    ApplyBrush(s, kKernelInflate, 1, -1, false, 0.1f);
    EXPECT_EQ(s.BrushedVertices, (std::vector<int32_t>{0, 1}));
}

// Add measures from the stroke-start copy, Peak from the live position.
TEST(Brushes, PeakMeasuresFromTheLivePickedVertex)
{
    for (const int kernel : {int(kKernelInflate), int(kKernelPeak)}) {
        SCOPED_TRACE(kernel);
        Scene s = sceneWith({f3(1, 0, 0), f3(2, 0, 0)});
        live(s).v[0] = f3(1.8, 0, 0);  // moved during the stroke
        ApplyBrush(s, kernel, 1, 0, false, 0.1f);
        EXPECT_EQ(live(s).v[1] != f3(2, 0, 0), kernel == kKernelPeak);
    }
}

TEST(Brushes, DispatchRunsThePickKernelInModeZeroOnly)
{
    struct Case {
        int kind, mode;
        bool changes;
    } cases[] = {{kBrushAdd, 0, true},   {kBrushAdd, 1, false}, {kBrushSnake, 0, false},
                 {kBrushMove, 0, false}, {kBrushPeak, 0, true}, {kBrushSubtract, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Scene s = sceneWith({f3(1, 0, 0), f3(1.1, 0, 0)});
        s.BrushKind = c.kind;
        s.BrushDirection = kBrushTable[size_t(c.kind)].direction;
        DispatchBrush(s, 1, 0, false, c.mode);
        EXPECT_EQ(live(s).v[1] != f3(1.1, 0, 0), c.changes);
    }
    // "Subtract" shrinks, through the direction.
    Scene s = sceneWith({f3(1, 0, 0)});
    s.BrushKind = kBrushSubtract;
    s.BrushDirection = -1;
    DispatchBrush(s, 1, 0, false, 0);
    EXPECT_FLOAT_EQ(live(s).v[0][0], 0.95f);  // scaled by |0.5 x 0.1 - 1|
}

}  // namespace
}  // namespace tavro
