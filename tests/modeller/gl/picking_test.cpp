/*
 * Tests vertex picking, the screen-position cache and the unprojections against a start-up scene
 * whose element 0 holds the given points, with the front view's matrices loaded. Every vertex
 * starts cached away from the cursor, and each test moves the ones it wants onto it, so it chooses
 * the candidates itself. A pick reports through its return value, `LastPickHit` and `HitDepth`,
 * where all ones means no hit. The cache tests compare `RefreshScreenPoints` with `gluProject` run
 * on the same matrices.
 */
#include "picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "frame_view.h"
#include "headless_gl.h"
#include "numeric.h"

namespace tavro::test {
namespace {

// Counts the message boxes a pick shows.
struct CountingServices : SceneServices {
    // Counts `showMessage` calls; only the pick of an element with no mesh is expected to raise
    // one.
    int messages = 0;
    std::string last;
    void showMessage(const std::string& text, const std::string&) override
    {
        ++messages;
        last = text;
    }
};

// In the front view the eye looks down the world x axis from x = -15:
// a point's window depth in the pick's box (near 1, far 16) is
// (x + 15 - 1) / 15, so depth d lies at x = 15 d - 14.
TGLCoord atDepth(double depth, double y = 0, double z = 0)
{
    // Worked example: depth 0.5 gives x = -6.5, which is 8.5 units from the eye, and (8.5 - 1) /
    // 15 = 0.5.
    return {float(15 * depth - 14), float(y), float(z)};
}

class Picking : public GLTest {
protected:
    // Every vertex cached at (500, 400), away from the cursor at (100, 100).
    Scene scene(const std::vector<TGLCoord>& points)
    {
        // `frameScene` sets the start-up values and puts the points in `Geospheres[0][1]`; the
        // services are counted so a test can check that no message box appeared.
        Scene s = frameScene(points, kWidth, kHeight);
        s.services = &services_;
        // A test makes a vertex a candidate by setting its cached position to the cursor.
        s.ScreenPoints[0].assign(points.size(), ScreenPoint{500, 400});
        s.LastMouseX = 100;
        s.LastMouseY = 100;
        // The pick and the unprojections start from the matrices a frame leaves, so those matrices
        // must be loaded first.
        loadFrameView(s, kWidth, kHeight);
        return s;
    }
    // Mode 1 is the "hover" case of the stroke test: it returns the nearest hit and brushes
    // nothing.
    int pick(Scene& s, int mode = 1) { return PickVertex(s, 0, 1, kWidth, kHeight, mode, false); }
    CountingServices services_;
};

TEST_F(Picking, CandidateBoxReachesOnePixelAroundTheCachedPosition)
{
    Scene s = scene({atDepth(0.5), atDepth(0.6, 1), atDepth(0.6, 2), atDepth(0.6, 3)});
    // Only vertex 0 is a candidate; the other three keep the far cached spot.
    s.ScreenPoints[0][0] = {100, 100};
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {{99, 99, true},    {101, 101, true}, {100, 101, true}, {98, 100, false},
                 {102, 100, false}, {100, 98, false}, {100, 102, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // A miss returns the previous `LastPickHit`, so it is preset to a value no hit here can
        // give.
        s.LastPickHit = 3;
        s.LastMouseX = c.x;
        s.LastMouseY = c.y;
        EXPECT_EQ(pick(s), c.hit ? 0 : 3);
        EXPECT_EQ(s.HitDepth == 0xFFFFFFFFu, !c.hit);
    }
    // Column 1, row 1 and wrapped negative positions never match.
    for (const ScreenPoint p : {ScreenPoint{1, 100}, ScreenPoint{100, 1}, ScreenPoint{uint32_t(-1), 100}}) {
        s.ScreenPoints[0][0] = p;
        // The unsigned coordinates are read back as signed, so the wrapped -1 puts the cursor at
        // -1 as well.
        s.LastMouseX = int(int32_t(p.X));
        s.LastMouseY = int(int32_t(p.Y));
        s.LastPickHit = 3;
        EXPECT_EQ(pick(s), 3);
    }
    EXPECT_EQ(services_.messages, 0);
}

TEST_F(Picking, NearestHitWinsAndEqualDepthsTakeTheLowerIndex)
{
    Scene s = scene({atDepth(0.7), atDepth(0.4, 1), atDepth(0.4, -1), atDepth(0.9, 2), atDepth(0.2, 3)});
    // Vertices 0 to 3 are candidates at depths 0.7, 0.4, 0.4 and 0.9. Vertex 4 is nearer at 0.2,
    // but it is not a candidate because its cached spot is not under the cursor.
    for (int i : {0, 1, 2, 3}) s.ScreenPoints[0][size_t(i)] = {100, 100};
    EXPECT_EQ(pick(s), 1);
    EXPECT_EQ(s.LastPickHit, 1);
    // `HitDepth` is the window depth scaled to the full 32-bit range, so 0.4 maps to about 0.4 *
    // 4294967295.
    EXPECT_NEAR(s.HitDepth / 4294967295.0, 0.4, 1e-5);
}

// The pick's box ends 16 units from the eye, although frames draw up to 40.
TEST_F(Picking, NothingBeyondSixteenUnitsIsPicked)
{
    // Vertex 0 sits at x = 1.5, which is 16.5 units from the eye and beyond the pick's far plane;
    // vertex 1 at depth 0.99 lies inside it.
    Scene s = scene({atDepth(1.0 + 0.5 / 15), atDepth(0.99, 1), atDepth(0.5, 5), atDepth(0.5, 6)});
    s.ScreenPoints[0][0] = {100, 100};
    s.LastPickHit = 2;
    EXPECT_EQ(pick(s), 2);
    EXPECT_EQ(s.HitDepth, 0xFFFFFFFFu);
    // Once vertex 1 is also a candidate, it is hit.
    s.ScreenPoints[0][1] = {100, 100};
    EXPECT_EQ(pick(s), 1);
}

TEST_F(Picking, TooManyHitsGiveMinusOne)
{
    // Three hits on a three-vertex mesh: not below the vertex count.
    Scene three = scene({atDepth(0.5), atDepth(0.5, 1), atDepth(0.5, 2)});
    three.ScreenPoints[0].assign(3, ScreenPoint{100, 100});
    EXPECT_EQ(pick(three), -1);

    // 600 candidates overflow the 512 records of the selection buffer.
    std::vector<TGLCoord> many;
    // A 40 x 25 grid with 0.1 spacing at depth 0.5, so no two points coincide.
    for (int i = 0; i < 1000; ++i) many.push_back(atDepth(0.5, (i % 40) * 0.1 - 2, (i / 40) * 0.1 - 2));
    Scene big = scene(many);
    for (size_t i = 0; i < 600; ++i) big.ScreenPoints[0][i] = {100, 100};
    big.LastPickHit = 7;
    EXPECT_EQ(pick(big), -1);
    // The overflow result is stored in `LastPickHit` as well as returned.
    EXPECT_EQ(big.LastPickHit, -1);
}

// Depths 0.7, 0.5, 0.6 in record order: the brush runs at the first two.
TEST_F(Picking, StrokeModeBrushesAtEveryNearerHit)
{
    // Vertex 3 stays at the far cached spot, so only vertices 0 to 2 are candidates.
    const std::vector<TGLCoord> points = {atDepth(0.7), atDepth(0.5), atDepth(0.6), atDepth(0.5, 5)};
    struct Case {
        const char* name;
        int mode;
        bool paint;
        bool brushed;
    } cases[] = {{"stroke", 0, false, true}, {"hover", 1, false, false}, {"paint", 0, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s = scene(points);
        for (int i : {0, 1, 2}) s.ScreenPoints[0][size_t(i)] = {100, 100};
        s.PaintMode = c.paint;
        // Every mode returns vertex 1, the nearest hit.
        EXPECT_EQ(pick(s, c.mode), 1);
        const auto& v = s.Geospheres[0][1].v;
        EXPECT_EQ(v[0] != points[0], c.brushed);
        EXPECT_EQ(v[1] != points[1], c.brushed);
        EXPECT_EQ(v[2], points[2]);
        // Vertex 0 is moved by the brush, but `BrushedVertices` lists only the returned hit.
        EXPECT_EQ(s.BrushedVertices, c.brushed ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    }
}

TEST_F(Picking, PickLeavesMatricesAndModeAsItFoundThem)
{
    Scene s = scene({atDepth(0.5), atDepth(0.5, 1)});
    s.ScreenPoints[0][0] = {100, 100};
    double before[16], after[16], projBefore[16], projAfter[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, before);
    glGetDoublev(GL_PROJECTION_MATRIX, projBefore);
    EXPECT_EQ(pick(s), 0);
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    glGetDoublev(GL_PROJECTION_MATRIX, projAfter);
    GLint mode = 0, renderMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(renderMode, GL_RENDER);
    // The matrices are compared element by element and exactly, so the pick must restore them
    // rather than rebuild them.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(before[i], after[i]);
        EXPECT_EQ(projBefore[i], projAfter[i]);
    }
}

TEST_F(Picking, PickWithoutAMeshReportsError52)
{
    Scene s = scene({atDepth(0.5)});
    // Element 3 has no mesh, so the pick returns -1 and shows error 52 once.
    EXPECT_EQ(PickVertex(s, 3, 1, kWidth, kHeight, 0, false), -1);
    EXPECT_EQ(services_.messages, 1);
    EXPECT_EQ(services_.last, "Error selecting ! Error 52");
}

TEST_F(Picking, UnprojectionsDifferByOneRow)
{
    Scene s = scene({atDepth(0.5)});
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    s.HitDepth = 0xFFFFFFFFu;  // after a pick without hit: the far plane
    const TGLCoord depth = UnprojectDepth(s, 200, 100, kHeight);
    const TGLCoord mouse = UnprojectMouse(s, 200, 100, kHeight);
    const TGLCoord mouseBelow = UnprojectMouse(s, 200, 101, kHeight);
    // `UnprojectDepth` at row 100 lands where `UnprojectMouse` lands at row 101, so the two read
    // rows one apart.
    EXPECT_EQ(depth, mouseBelow);
    // One row spans the view box height, 2 * FrustumHeight * ViewZoom, divided by kHeight pixels.
    EXPECT_NEAR(mouse[1] - depth[1], 2 * s.FrustumHeight * s.ViewZoom / kHeight, 1e-5);
    EXPECT_NEAR(mouse[0], 25, 1e-4);  // far plane 40 units from the eye at x = -15
}

// The cache holds what rounding Project gives, gluProject's numbers exactly.
TEST_F(Picking, RefreshEqualsGluProjectVertexByVertex)
{
    // The fixed seed makes the run repeatable; coordinates up to ±20 put many points outside the
    // window.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-20, 20);
    std::vector<TGLCoord> points(20000);
    for (auto& p : points) p = {coord(rng), coord(rng), coord(rng)};
    Scene s = scene(points);
    // A rotated, panned and zoomed view, reloaded into GL, so the test does not rely on the
    // default matrices.
    s.ViewRotation = {23.7, 0, -141.3};
    s.PanX = 0.37f;
    s.PanY = -1.2f;
    s.ViewZoom = 13.3f;
    loadFrameView(s, kWidth, kHeight);
    RefreshScreenPoints(s, 0);
    ASSERT_EQ(s.ScreenPoints[0].size(), points.size());

    double mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    int negatives = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        double wx, wy, wz;
        gluProject(points[i][0], points[i][1], points[i][2], mv, pr, vp, &wx, &wy, &wz);
        // Expected value: `gluProject`'s result narrowed to float, y turned into a row counted
        // from the top, then rounded; casting to uint32 makes negatives wrap.
        const int64_t x = Round(double(float(wx))), y = Round(double(float(vp[3] - wy)));
        negatives += x < 0 || y < 0;
        ASSERT_EQ(s.ScreenPoints[0][i].X, uint32_t(x)) << i;
        ASSERT_EQ(s.ScreenPoints[0][i].Y, uint32_t(y)) << i;
        if (i % 1000 == 0) {
            const TGLCoord p = Project(s, points[i][0], points[i][1], points[i][2]);
            // `Project` must equal `gluProject`'s components narrowed to float, bit for bit.
            EXPECT_EQ(p[0], float(wx));
            EXPECT_EQ(p[1], float(vp[3] - wy));
            EXPECT_EQ(p[2], float(wz));
        }
    }
    // Requires many off-window points so that the wrapping path is really exercised.
    EXPECT_GT(negatives, 100);

    // A perspective view takes gluProject's full path with its divide.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40, double(kWidth) / kHeight, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    // Moves the camera back 30 units so the ±20 cloud lies in front of the eye.
    glTranslatef(0, 0, -30);
    RefreshScreenPoints(s, 0);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    for (size_t i = 0; i < points.size(); i += 7) {
        double wx, wy, wz;
        gluProject(points[i][0], points[i][1], points[i][2], mv, pr, vp, &wx, &wy, &wz);
        ASSERT_EQ(s.ScreenPoints[0][i].X, uint32_t(Round(double(float(wx))))) << i;
        ASSERT_EQ(s.ScreenPoints[0][i].Y, uint32_t(Round(double(float(vp[3] - wy))))) << i;
    }

    // An element without vertices gets an empty list.
    s.Geospheres[0][1].vertices_num = 0;
    RefreshScreenPoints(s, 0);
    EXPECT_TRUE(s.ScreenPoints[0].empty());
}

// Window positions exactly halfway round to even; negative ones wrap.
TEST_F(Picking, RefreshRoundsHalvesToEvenAndWrapsNegatives)
{
    // Window y is 256 minus world y. Traced: 2.5 gives 2 and 3.5 gives 4; x -2.5 gives -2 and x
    // -3.5 gives -4; y 258.5 gives -2.5, which rounds to -2, and y -0.5 gives 256.5, which rounds
    // to 256.
    Scene s = scene({{2.5f, 253.5f, 0}, {3.5f, 252.5f, 0}, {-2.5f, 258.5f, 0}, {-3.5f, -0.5f, 0}});
    glViewport(0, 0, 512, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 512, 0, 256, -1, 1);  // world x, y = window x, y, exactly
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    RefreshScreenPoints(s, 0);
    const auto& p = s.ScreenPoints[0];
    EXPECT_EQ(p[0].X, 2u);
    EXPECT_EQ(p[0].Y, 2u);  // 256 - 253.5
    EXPECT_EQ(p[1].X, 4u);
    EXPECT_EQ(p[1].Y, 4u);
    EXPECT_EQ(p[2].X, uint32_t(-2));
    EXPECT_EQ(p[2].Y, uint32_t(-2));
    EXPECT_EQ(p[3].X, uint32_t(-4));
    EXPECT_EQ(p[3].Y, 256u);  // 256.5 rounds to even
}

// A vertex is picked at the position the refresh cached for it.
TEST_F(Picking, PicksTheVertexUnderItsRefreshedPosition)
{
    std::vector<TGLCoord> points;
    for (int i = 0; i < 5000; ++i)
        points.push_back({-2.0f, float(i % 70) * 0.08f - 2.8f, float(i / 70) * 0.08f - 2.8f});
    Scene s = scene(points);
    RefreshScreenPoints(s, 0);
    for (const int target : {0, 777, 4999}) {
        s.LastMouseX = int(s.ScreenPoints[0][size_t(target)].X);
        s.LastMouseY = int(s.ScreenPoints[0][size_t(target)].Y);
        // All points share one depth, so a neighbour inside the one-pixel box would win by its
        // lower index; the test expects the 0.08 spacing to keep neighbours out of it.
        EXPECT_EQ(pick(s), target);
    }
}

}  // namespace
}  // namespace tavro::test
