/*
 * Drives the view's mouse, wheel and control handlers through sculpting, painting, panning,
 * rotation and placement on a headless GL context, and checks the scene state they leave. The
 * Stroke fixture builds a flat 11 x 11 patch, loads the view a frame would leave, and caches each
 * vertex's window position so that a press at a pixel picks a known vertex. HookServices is
 * installed as the scene's services and records undo levels and paint stamps. Tests call mouse
 * down, move and up in that order, loading a frame before the up wherever the refresh must see the
 * changed view. SculptSphere builds the default sphere once and runs a short stroke of every
 * brush, with and without symmetry.
 */
#include "stroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "brushes.h"
#include "frame_view.h"
#include "geosphere.h"
#include "headless_gl.h"
#include "mesh_utils.h"
#include "numeric.h"
#include "picking.h"
#include "render.h"

namespace tavro::test {
namespace {

// Records the hooks the stroke calls; the undo level clears the pending
// vertex as the real one does.
struct HookServices : SceneServices {
    // Set by reset before any handler runs, so takeUndoLevel can clear the pending vertex on the
    // scene under test.
    Scene* scene = nullptr;
    int undoLevels = 0;
    // Stays empty until a level is taken; then it holds the mouse-down vertex passed with that
    // level.
    std::optional<int32_t> undoVertex;
    struct Stamp {
        int x, y;
        bool shift, left;
    };
    // One entry per paintStrokeAt call, in call order, so paint tests can count the stamps and
    // read their texel positions.
    std::vector<Stamp> stamps;
    void takeUndoLevel(std::optional<int32_t> mouseDownVertex) override
    {
        ++undoLevels;
        undoVertex = mouseDownVertex;
        scene->PendingUndoVertex = -1;
    }
    void paintStrokeAt(int x, int y, bool shift, bool left) override
    {
        stamps.push_back({x, y, shift, left});
    }
};

// An 11 x 11 vertex patch in the plane x = -2, facing the eye in the front
// view, 0.1 apart (about 3.8 pixels); vertex 60 lies at the view's centre.
std::vector<TGLCoord> patchPoints()
{
    // Row r gives y and column c gives z, at index r * 11 + c; r = c = 5 gives index 60 at (-2, 0,
    // 0).
    std::vector<TGLCoord> pts;
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c) pts.push_back({-2.0f, float((r - 5) * 0.1), float((c - 5) * 0.1)});
    return pts;
}

std::vector<uint32_t> patchCorners()
{
    std::vector<uint32_t> f;
    // Each cell's corners a, b, e, d become triangles a-b-e and a-e-d; for r = c = 0 these are
    // 0-1-12 and 0-12-11, and 100 cells give 600 indices.
    for (uint32_t r = 0; r < 10; ++r)
        for (uint32_t c = 0; c < 10; ++c) {
            const uint32_t a = r * 11 + c, b = a + 1, d = a + 11, e = d + 1;
            f.insert(f.end(), {a, b, e, a, e, d});
        }
    return f;
}

// 5 * 11 + 5: the middle row and the middle column.
constexpr int kCentre = 60;

class Stroke : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Without a GL context the test is skipped, and reset must not run its frame.
        if (!IsSkipped()) reset();
    }
    // A fresh scene holding the patch, with its window positions cached.
    void reset()
    {
        // The frame has to load the matrices before RefreshScreenPoints projects the vertices;
        // assigning services first lets every later handler reach the hooks.
        s_ = frameScene(patchPoints(), kWidth, kHeight, patchCorners());
        hooks_.scene = &s_;
        s_.services = &hooks_;
        frame();
        RefreshScreenPoints(s_, 0);
    }
    // Loads the view a frame of the current scene leaves.
    void frame() { loadFrameView(s_, kWidth, kHeight); }
    // leftHeld is true only for a left press, so moves built with the default button count as a
    // left drag.
    StrokeInput at(int x, int y, MouseButton b = MouseButton::Left)
    {
        StrokeInput in;
        in.button = b;
        in.x = x;
        in.y = y;
        in.leftHeld = b == MouseButton::Left;
        in.viewWidth = kWidth;
        in.viewHeight = kHeight;
        return in;
    }
    StrokeInput atCentre()
    {
        // The cached window position is truncated to whole pixels.
        return at(int(s_.ScreenPoints[0][kCentre].X), int(s_.ScreenPoints[0][kCentre].Y));
    }
    // The vertex arrays these tests read and change; v is the live shape and vertex the stroke
    // start.
    TGeosphera& mesh() { return s_.Geospheres[0][1]; }

    Scene s_;
    HookServices hooks_;
};

TEST_F(Stroke, RightDragRotatesAThirdDegreePerPixelAndWraps)
{
    // A right press sets MouseState 3; moving 3 pixels right turns Z from -90 to -91, and moving 6
    // pixels down turns X by 2.
    PanelCentroMouseDown(s_, at(100, 100, MouseButton::Right));
    EXPECT_EQ(s_.MouseState, 3);
    PanelCentroMouseMove(s_, at(103, 100));
    EXPECT_DOUBLE_EQ(s_.ViewRotation.Z, -91);
    PanelCentroMouseMove(s_, at(103, 106));
    EXPECT_DOUBLE_EQ(s_.ViewRotation.X, 2);
    EXPECT_EQ(s_.PickedVertex, -1);

    // The move from x 103 to 100 adds 1 degree, giving 360, which is stored as 0.
    s_.ViewRotation.Z = 359;
    PanelCentroMouseMove(s_, at(100, 106));
    EXPECT_DOUBLE_EQ(s_.ViewRotation.Z, 0);  // reaching 360 restarts at 0

    // Refused while an element is still being placed.
    s_.PositionMode = true;
    PanelCentroMouseMove(s_, at(130, 106));
    EXPECT_DOUBLE_EQ(s_.ViewRotation.Z, 0);
}

TEST_F(Stroke, MiddleDragPansInWorldUnitsWhateverTheZoom)
{
    s_.ViewZoom = 7;
    // Moving 100 pixels left gives PanX 1.0 and 50 pixels down gives PanY 0.5, so a pixel is 0.01
    // units at zoom 7.
    PanelCentroMouseDown(s_, at(300, 200, MouseButton::Middle));
    const ViewUpdate u = PanelCentroMouseMove(s_, at(200, 200));
    EXPECT_FLOAT_EQ(s_.PanX, 1.0f);
    EXPECT_FLOAT_EQ(s_.PanY, 0.0f);
    EXPECT_TRUE(u.redrawn);
    PanelCentroMouseMove(s_, at(200, 250));
    EXPECT_FLOAT_EQ(s_.PanY, 0.5f);
}

// Window positions are refreshed at the end of a pan and of a rotation, so
// the next pick finds the vertices where the view shows them.
TEST_F(Stroke, MouseUpRefreshesAfterPanAndRotation)
{
    const auto before = s_.ScreenPoints[0];
    PanelCentroMouseDown(s_, at(300, 200, MouseButton::Middle));
    PanelCentroMouseMove(s_, at(200, 200));
    // Without this frame, the refresh at mouse up would project with the old matrices and find the
    // same positions.
    frame();
    PanelCentroMouseUp(s_, at(200, 200, MouseButton::Middle));
    EXPECT_NE(s_.ScreenPoints[0][kCentre].X, before[kCentre].X);
    EXPECT_EQ(s_.MouseState, 0);
    const auto panned = s_.ScreenPoints[0];

    PanelCentroMouseDown(s_, at(200, 200, MouseButton::Right));
    // 270 pixels at a third of a degree per pixel turn the view by 90 degrees.
    PanelCentroMouseMove(s_, at(200 - 270, 200));
    frame();
    PanelCentroMouseUp(s_, at(200 - 270, 200, MouseButton::Right));
    EXPECT_NE(s_.ScreenPoints[0][kCentre].X, panned[kCentre].X);
    EXPECT_EQ(s_.MouseState, 0);
}

TEST_F(Stroke, WheelZoomsOrChangesTheRadiusOrScales)
{
    // One notch up gives 18.4; one notch down multiplies by 1.08, giving 19.872, and the radius in
    // pixels becomes 0.5 * 1200 / 19.872.
    FormMouseWheel(s_, 120, 50, kWidth, kHeight);
    EXPECT_FLOAT_EQ(s_.ViewZoom, 18.4f);
    FormMouseWheel(s_, -120, 50, kWidth, kHeight);
    EXPECT_FLOAT_EQ(s_.ViewZoom, 19.872f);
    EXPECT_FLOAT_EQ(s_.BrushRadiusPx, float(0.5 * 1200 / 19.872f));

    s_.SpaceToggle = true;
    // With SpaceToggle the wheel moves the radius position by one instead of zooming: from 399 to
    // 400, which is shown as 4.000 units.
    WheelUpdate u = FormMouseWheel(s_, 120, 399, kWidth, kHeight);
    EXPECT_EQ(u.radiusPosition, 400);
    EXPECT_EQ(u.radiusLabel, "4.000");
    EXPECT_FLOAT_EQ(s_.BrushRadius, 4.0f);
    EXPECT_FLOAT_EQ(s_.BrushRadiusPx, float(4.0 * 1200 / 19.872f));
    // At 400 the position stays, the label comes back empty and the zoom is left alone.
    u = FormMouseWheel(s_, 120, 400, kWidth, kHeight);
    EXPECT_EQ(u.radiusPosition, 400);
    EXPECT_EQ(u.radiusLabel, "");
    EXPECT_FLOAT_EQ(s_.ViewZoom, 19.872f);

    // In dimension mode one notch scales v by 0.99, while the scale field and the stroke start in
    // vertex stay unchanged.
    s_.DimensionMode = true;
    const TGLCoord p = mesh().v[3];
    FormMouseWheel(s_, 120, 400, kWidth, kHeight);
    EXPECT_FLOAT_EQ(mesh().v[3][1], p[1] * 0.99f);
    EXPECT_EQ(mesh().scale, (TGLCoord{1, 1, 1}));
    EXPECT_EQ(mesh().vertex[3], p);  // no stroke-start update
}

TEST_F(Stroke, BrushControlsUseTheTableDivisors)
{
    // Strength is the slider value over each brush's table divisor; subtract gets direction -1,
    // and smooth has a fixed 0.1.
    struct Case {
        int item, direction;
        float strength;
    } cases[] = {{kBrushAdd, 1, 10 / 1400.0f},   {kBrushSubtract, -1, 10 / 1400.0f},
                 {kBrushSnake, 1, 10 / 1500.0f}, {kBrushMove, 1, 10 / 5500.0f},
                 {kBrushPinch, 1, 10 / 5000.0f}, {kBrushSmooth, 1, 0.1f},
                 {kBrushPeak, 1, 10 / 1400.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        RadioModelClick(s_, c.item, 10);
        EXPECT_EQ(s_.BrushKind, c.item);
        EXPECT_EQ(s_.BrushDirection, c.direction);
        EXPECT_FLOAT_EQ(s_.BrushStrength, c.strength);
    }
    RadioModelClick(s_, kBrushFlatten, 10);
    // The size slider returns its label and redivides by flatten's divisor: 21 / 1400.
    EXPECT_EQ(ScrollSizeChange(s_, 21, kBrushFlatten), "21");
    EXPECT_FLOAT_EQ(s_.BrushStrength, 21 / 1400.0f);
    EXPECT_EQ(s_.BrushKind, kBrushFlatten);

    // Position 50 is 0.500 units, which is 30 pixels as 0.5 * 1200 / 20 at a fresh scene's zoom.
    EXPECT_EQ(ScrollRadiusChange(s_, 50), "0.500");
    EXPECT_FLOAT_EQ(s_.BrushRadiusPx, 30.0f);
    EXPECT_EQ(ScrollRadiusChange(s_, 1), "0.010");

    EXPECT_TRUE(CheckLineClick(s_, true, kWidth, kHeight).redrawn);
    CheckGridClick(s_, false, kWidth, kHeight);
    CheckPointsClick(s_, true, kWidth, kHeight);
    EXPECT_TRUE(s_.ShowLines);
    EXPECT_FALSE(s_.ShowGrid);
    EXPECT_TRUE(s_.ShowPoints);
}

TEST_F(Stroke, AddStrokeSculptsTakesUndoAndStoresTheStrokeStart)
{
    // A press on the centre picks it, takes one undo level carrying that vertex, brushes once and
    // asks for no redraw.
    ViewUpdate u = PanelCentroMouseDown(s_, atCentre());
    EXPECT_EQ(s_.PickedVertex, kCentre);
    EXPECT_EQ(s_.AnchorVertex, -1);
    EXPECT_EQ(hooks_.undoLevels, 1);
    EXPECT_EQ(hooks_.undoVertex, kCentre);
    EXPECT_FALSE(u.redrawn);
    EXPECT_NE(mesh().v[kCentre], mesh().vertex[kCentre]);  // the pick already brushed

    const TGLCoord afterDown = mesh().v[kCentre];
    u = PanelCentroMouseMove(s_, atCentre());
    EXPECT_TRUE(u.redrawn);
    EXPECT_TRUE(u.statusBar);
    EXPECT_NE(mesh().v[kCentre], afterDown);
    EXPECT_FALSE(s_.BrushedVertices.empty());
    // The brush circle follows the picked vertex's cached window position.
    EXPECT_EQ(s_.BrushCircleCenter[0], float(s_.ScreenPoints[0][kCentre].X));

    // Mouse up copies v into vertex as the next stroke start and sets DragStart to the 999999
    // marker.
    u = PanelCentroMouseUp(s_, atCentre());
    EXPECT_FALSE(u.redrawn);
    EXPECT_TRUE(u.statusBar);
    EXPECT_EQ(mesh().vertex, mesh().v);
    EXPECT_EQ(hooks_.undoLevels, 1);  // the level was written at mouse down
    EXPECT_EQ(s_.DragStart, (TGLCoord{999999, 999999, 999999}));
    EXPECT_EQ(s_.MouseState, 0);

    // A press that picks nothing takes no undo level.
    s_.LastPickHit = -1;
    PanelCentroMouseDown(s_, at(20, 20));
    EXPECT_EQ(s_.PickedVertex, -1);
    EXPECT_EQ(hooks_.undoLevels, 1);
}

TEST_F(Stroke, ShiftClickSmoothsThenRestoresTheBrush)
{
    // Shift swaps in smooth at 0.3 for the stroke; the release restores subtract with direction -1
    // and its strength, and resets SavedBrushDirection.
    RadioModelClick(s_, kBrushSubtract, 10);
    StrokeInput in = atCentre();
    in.shift = true;
    PanelCentroMouseDown(s_, in);
    EXPECT_EQ(s_.BrushKind, kBrushSmooth);
    EXPECT_EQ(s_.BrushDirection, 1);
    EXPECT_FLOAT_EQ(s_.BrushStrength, 0.3f);
    PanelCentroMouseMove(s_, in);
    PanelCentroMouseUp(s_, in);
    EXPECT_EQ(s_.BrushKind, kBrushSubtract);
    EXPECT_EQ(s_.BrushDirection, -1);
    EXPECT_FLOAT_EQ(s_.BrushStrength, 10 / 1400.0f);
    EXPECT_EQ(s_.SavedBrushDirection, 0);
}

// Drags the centre vertex with a 3-unit brush, mouse 140 pixels up, and
// returns whether each move changed the mesh.
std::vector<bool> dragMoves(Scene& s, const StrokeInput& down, const StrokeInput& move, int moves)
{
    // Position 300 is a 3-unit brush.
    ScrollRadiusChange(s, 300);
    PanelCentroMouseDown(s, down);
    std::vector<bool> changed;
    for (int k = 0; k < moves; ++k) {
        const Tvertices before = s.Geospheres[0][1].v;
        PanelCentroMouseMove(s, move);
        // Compares the whole vertex array before and after each move.
        changed.push_back(s.Geospheres[0][1].v != before);
    }
    return changed;
}

TEST_F(Stroke, MoveStopsOnceTheAnchorTravelledOneUnitSnakeDoesNot)
{
    // The move brush anchors the picked vertex; once it has travelled more than one unit
    // MoveStopped is 1 and later moves change nothing.
    StrokeInput up = atCentre();
    up.y -= 140;
    RadioModelClick(s_, kBrushMove, 10);
    const TGLCoord start = mesh().v[kCentre];
    const std::vector<bool> moved = dragMoves(s_, atCentre(), up, 6);
    EXPECT_EQ(s_.AnchorVertex, kCentre);
    EXPECT_EQ(s_.AnchorLastPos, start);
    EXPECT_EQ(s_.MoveStopped, 1);
    EXPECT_GT(Distance(mesh().v[kCentre], start), 1.0f);
    EXPECT_GT(mesh().v[kCentre][1], start[1]);  // dragged up the screen: +y
    EXPECT_TRUE(moved[0]);
    EXPECT_FALSE(moved[5]);
    // Once a move changes nothing, no later move may change anything.
    for (size_t k = 1; k < moved.size(); ++k) EXPECT_TRUE(moved[k - 1] || !moved[k]) << k;  // stops for good
    PanelCentroMouseUp(s_, up);

    // A fresh scene, so the snake stroke does not start from the moved mesh.
    reset();
    RadioModelClick(s_, kBrushSnake, 10);
    const std::vector<bool> snaked = dragMoves(s_, atCentre(), up, 6);
    EXPECT_EQ(snaked, std::vector<bool>(6, true));
}

TEST_F(Stroke, PaintModeStampsAtTheTexelAndTakesNoUndo)
{
    // The texel (0.25, 0.5) on a 672 by 273 surface stamps at x 168 and y 273 - 136, since 136.5
    // rounds to even.
    s_.PaintMode = true;
    mesh().map[kCentre] = {0.25f, 0.5f};
    const Tvertices start = mesh().v;
    PanelCentroMouseDown(s_, atCentre());
    const ViewUpdate u = PanelCentroMouseMove(s_, atCentre());
    ASSERT_EQ(hooks_.stamps.size(), 1u);
    EXPECT_EQ(hooks_.stamps[0].x, 168);
    EXPECT_EQ(hooks_.stamps[0].y, 273 - 136);  // 136.5 rounds to even
    EXPECT_TRUE(hooks_.stamps[0].left);
    EXPECT_FALSE(u.statusBar);
    PanelCentroMouseUp(s_, atCentre());
    EXPECT_EQ(mesh().v, start);
    EXPECT_EQ(hooks_.undoLevels, 0);
    EXPECT_EQ(s_.MouseState, 0);
}

TEST_F(Stroke, HoverMarksThePickedVertexWithoutBrushing)
{
    const Tvertices start = mesh().v;
    // A move with no button picks the vertex and marks select with 1, but brushes nothing.
    const ViewUpdate u = PanelCentroMouseMove(s_, atCentre());
    EXPECT_EQ(s_.PickedVertex, kCentre);
    EXPECT_EQ(mesh().select[kCentre], 1);
    EXPECT_EQ(mesh().v, start);
    EXPECT_TRUE(u.redrawn);
    EXPECT_EQ(s_.BrushCircleCenter[1], float(s_.ScreenPoints[0][kCentre].Y));
}

TEST_F(Stroke, PlacementClicksTurnTheViewAndBakeThePosition)
{
    // The first placement click sets fixapos 1 and turns Z to 180; the second sets 2, ends
    // position mode and returns to the front view.
    s_.PositionMode = true;
    mesh().position = {0, 1, 2};
    mesh().centro = {0, 0, 0.5f};
    const TGLCoord p = mesh().v[0];
    PanelCentroMouseDown(s_, at(5, 5));
    EXPECT_EQ(mesh().fixapos, 1);
    EXPECT_DOUBLE_EQ(s_.ViewRotation.Z, 180);
    PanelCentroMouseUp(s_, at(5, 5));
    PanelCentroMouseDown(s_, at(5, 5));
    EXPECT_EQ(mesh().fixapos, 2);
    EXPECT_FALSE(s_.PositionMode);
    EXPECT_DOUBLE_EQ(s_.ViewRotation.Z, -90);
    // Baking adds the position (0, 1, 2) into every vertex, then zeroes it.
    EXPECT_EQ(mesh().v[0], (TGLCoord{p[0], p[1] + 1, p[2] + 2}));
    EXPECT_EQ(mesh().position, (TGLCoord{0, 0, 0}));
    // The mirror plane travels with the element.
    EXPECT_EQ(mesh().centro, (TGLCoord{0, 1, 2.5f}));
}

}  // namespace
}  // namespace tavro::test

namespace tavro::test {
namespace {

// Strokes over the default model's sphere (frequency 6, 66,050 vertices)
// with every brush, through the handlers and real frames.
class SculptSphere : public GLTest {
protected:
    static const TGeosphera& sphere()
    {
        // Built once per test program and shared as a copy; frequency 6, radius 5.
        static const TGeosphera built = [] {
            Scene s;
            applyStartupValues(s, kWidth, kHeight, 672, 273);
            EXPECT_FALSE(CreateGeosphere(s, 6, 5.0f).failed);
            return s.live(0);
        }();
        return built;
    }
    // One stroke of `brush` from 60 pixels right of the view's centre
    // (world z > 0), five moves upward; returns the sculpted mesh.
    TGeosphera stroke(int brush, bool symmetry)
    {
        Scene s;
        applyStartupValues(s, kWidth, kHeight, 672, 273);
        // Each stroke starts from an unsculpted copy of the shared sphere.
        s.live(0) = sphere();
        s.SymmetryOn = symmetry;
        RadioModelClick(s, brush, 10);
        // Rendering before the refresh makes the cached window positions match the view the
        // handlers pick in.
        RenderScene(s, kWidth, kHeight);
        RefreshScreenPoints(s, 0);
        StrokeInput in;
        // Starts 60 pixels right of centre, then makes five moves of 4 pixels up.
        in.x = kWidth / 2 + 60;
        in.y = kHeight / 2;
        in.leftHeld = true;
        in.viewWidth = kWidth;
        in.viewHeight = kHeight;
        PanelCentroMouseDown(s, in);
        for (int k = 0; k < 5; ++k) {
            in.y -= 4;
            PanelCentroMouseMove(s, in);
        }
        PanelCentroMouseUp(s, in);
        // After mouse up the stroke start must equal the sculpted shape.
        EXPECT_EQ(s.live(0).vertex, s.live(0).v);
        return s.live(0);
    }
};

TEST_F(SculptSphere, EveryBrushSculptsAndSymmetryMirrorsTheChange)
{
    const TGeosphera& rest = sphere();
    ASSERT_EQ(rest.vertices_num, 66050);
    // h = 33025; vertex i mirrors vertex i + h, with equal x and y and negated z, from index 1
    // upward.
    const int h = int(Round(rest.vertices_num / 2.0));
    auto mirrorGap = [&](const Tvertices& v) {
        double worst = 0;
        for (int i = 1; i < h && i + h < rest.vertices_num; ++i) {
            const TGLCoord a = v[size_t(i)], b = v[size_t(i + h)];
            worst = std::max({worst, double(std::fabs(a[0] - b[0])), double(std::fabs(a[1] - b[1])),
                              double(std::fabs(a[2] + b[2]))});
        }
        return worst;
    };
    ASSERT_LT(mirrorGap(rest.v), 1e-6);

    for (int brush = 0; brush < int(kBrushTable.size()); ++brush) {
        for (const bool symmetry : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << kBrushTable[size_t(brush)].name << (symmetry ? " symmetric" : ""));
            const TGeosphera m = stroke(brush, symmetry);
            int changed = 0, farSide = 0;
            for (int i = 0; i < rest.vertices_num; ++i) {
                const TGLCoord a = rest.v[size_t(i)], b = m.v[size_t(i)];
                ASSERT_TRUE(std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]));
                // Counts changed vertices, and those with z below -0.5, which lie opposite the
                // stroke.
                if (a == b) continue;
                ++changed;
                farSide += a[2] < -0.5f;
            }
            EXPECT_GT(changed, 10);
            // A symmetric stroke has to reach the far side and keep each pair within 1e-4; without
            // symmetry the far side stays untouched.
            if (symmetry) {
                EXPECT_GT(farSide, 10);
                EXPECT_LT(mirrorGap(m.v), 1e-4);
            } else {
                EXPECT_EQ(farSide, 0);
            }
        }
    }
}

}  // namespace
}  // namespace tavro::test
