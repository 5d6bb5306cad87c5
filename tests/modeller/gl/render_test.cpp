#include <gtest/gtest.h>

#include <cmath>

#include "frame_fixture.h"

namespace tavro::test {

namespace {

std::vector<Prim> only(const std::vector<Prim>& prims, GLenum token)
{
    std::vector<Prim> out;
    for (const Prim& p : prims)
        if (p.token == token) out.push_back(p);
    return out;
}

// Pixel (x, y from the bottom) of the last frame as RGB bytes.
std::array<int, 3> pixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

}  // namespace

// The lit sphere fills the middle of the view; its edge is background.
TEST_F(FrameTest, DrawsTheLitMeshAndPresentsTheFrame)
{
    frame();
    EXPECT_EQ(services.presented, 1);
    EXPECT_EQ(services.madeCurrent, 0);  // paint tools hidden
    const auto bg = pixel(5, 5);
    EXPECT_NEAR(bg[0], 38, 1);  // clear colour 0.15
    const auto centre = pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(centre[0], 100);  // element colour (153, 127, 127) lit from the front
    EXPECT_GT(centre[0], centre[2]);
    // radius 5 at 240 / 6.306 pixels per unit is 190 pixels: 250 is outside
    EXPECT_EQ(pixel(kWidth / 2 + 250, kHeight / 2), bg);
}

// Seen face-on the grid's middle line runs through the view's centre row.
TEST_F(FrameTest, ShowsTheGridWithoutAMesh)
{
    scene.ViewRotation = {0, 0, 0};
    scene.live(0).v.clear();
    BindMeshArrays(scene, scene.live(0));
    ASSERT_EQ(scene.ArrayVertexCount, 0);
    frame();
    bool grey = false;
    for (int y = kHeight / 2 - 3; y <= kHeight / 2 + 3; ++y)
        grey |= pixel(kWidth / 2 + 100, y) == std::array{75, 75, 75};
    EXPECT_TRUE(grey);
    EXPECT_NEAR(pixel(kWidth / 2, kHeight / 2 + 50)[0], 38, 1);
}

// With no bound vertices no element and no wireframe are drawn; grid and
// label still are.
TEST_F(FrameTest, EmptyArraysDrawNoMesh)
{
    scene.ShowLines = true;
    scene.live(0).v.clear();
    BindMeshArrays(scene, scene.live(0));
    const auto prims = capture();
    EXPECT_EQ(countOf(prims, GL_POLYGON_TOKEN), 0u);
    EXPECT_EQ(countOf(prims, GL_LINE_TOKEN), 8u);  // two grid loops
    EXPECT_EQ(countOf(prims, GL_BITMAP_TOKEN), 14u);
}

// Circle colour and radius by stroke state; the 21-vertex loop closes on
// its first vertex.
TEST_F(FrameTest, BrushCircleRadiusAndColourByMode)
{
    struct Case {
        const char* name;
        bool paint;
        int saved;
        float radius;
        std::array<float, 3> colour;
    };
    const Case cases[] = {
        {"sculpt", false, 0, 25, {1, 0, 0}},
        {"shift smoothing", false, 1, 25, {1, 1, 0}},
        {"paint", true, 0, 5, {0, 0, 1}},
        {"paint wins over shift", true, 1, 5, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.PaintMode = c.paint;
        scene.SavedBrushDirection = c.saved;
        scene.SymmetryOn = false;
        scene.PickedVertex = 5;
        scene.BrushCircleCenter = {200, 100, 0};  // y from the top
        const auto lines = only(capture(), GL_LINE_TOKEN);
        // the grid's eight lines come after the circle's
        ASSERT_EQ(lines.size(), 21u + 8u);
        for (size_t k = 0; k < 21; ++k) {
            const auto& v = lines[k].v[0];
            EXPECT_NEAR(std::hypot(v.x - 200, v.y - (kHeight - 100)), c.radius, 0.01);
            EXPECT_EQ(v.z, 0);  // on the near plane
            EXPECT_FLOAT_EQ(v.r, c.colour[0]);
            EXPECT_FLOAT_EQ(v.g, c.colour[1]);
            EXPECT_FLOAT_EQ(v.b, c.colour[2]);
        }
        EXPECT_NEAR(lines[20].v[1].x, lines[0].v[0].x, 1e-3);  // the loop's last vertex repeats the first
        EXPECT_NEAR(lines[19].v[1].x, lines[0].v[0].x, 1e-3);
    }
}

// Mirror circle: not for vertex h, nor for vertex 0 outside paint mode.
TEST_F(FrameTest, MirrorCircleRules)
{
    const int h = scene.live(0).vertices_num / 2;  // even count: exact half
    struct Case {
        const char* name;
        int picked;
        bool symmetry, paint;
        size_t circles;
    };
    const Case cases[] = {
        {"symmetric", 5, true, false, 2},     {"no symmetry", 5, false, false, 1},
        {"vertex h", h, true, false, 1},      {"vertex 0", 0, true, false, 1},
        {"vertex 0 paint", 0, true, true, 2}, {"vertex h paint", h, true, true, 1},
        {"none picked", -1, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.PickedVertex = c.picked;
        scene.SymmetryOn = c.symmetry;
        scene.PaintMode = c.paint;
        scene.BrushCircleCenter = {200, 100, 0};
        scene.MirrorCircleCenter = {400, 100, 0};
        const auto prims = capture();
        EXPECT_EQ(countOf(prims, GL_LINE_TOKEN), 21 * c.circles + 8);
    }
}

// A picked vertex out of range draws neither circle nor marker and is
// reset; a valid one keeps its value and gets a marker (and the partner's).
TEST_F(FrameTest, MarkerResetWhenPickedVertexOutOfRange)
{
    const int n = scene.live(0).vertices_num;
    struct Case {
        const char* name;
        int picked, after;
        size_t circleLines, markerPoints;
    };
    const Case cases[] = {
        {"count", n, -1, 0, 0},
        {"above count", n + 7, -1, 0, 0},
        // a negative index other than -1 is out of range too
        {"negative", -3, -1, 0, 0},
        {"none", -1, -1, 0, 0},
        {"last", n - 1, n - 1, 21 * 2, 2},
        {"h", n / 2, n / 2, 21, 1},
    };
    scene.BrushCircleCenter = {200, 100, 0};
    scene.MirrorCircleCenter = {400, 100, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.PickedVertex = c.picked;
        const auto prims = capture();
        EXPECT_EQ(scene.PickedVertex, c.after);
        EXPECT_EQ(countOf(prims, GL_LINE_TOKEN), c.circleLines + 8);
        EXPECT_EQ(countOf(prims, GL_POINT_TOKEN), c.markerPoints);
    }
}

// The marker point sits on the picked vertex, in front of the mesh.
TEST_F(FrameTest, MarkerShowsOnThePickedVertex)
{
    scene.SymmetryOn = false;
    scene.PickedVertex = 0;  // north pole (0, 5, 0)
    const auto points = only(capture(), GL_POINT_TOKEN);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].v[0].x, kWidth / 2.0, 0.5);
    EXPECT_NEAR(points[0].v[0].y, kHeight / 2.0 + 5 * 240 / (20 * std::tan(17.5 * M_PI / 180)), 0.5);
    EXPECT_FLOAT_EQ(points[0].v[0].r, 1);
}

// While the middle button pans, no circle, label or marker.
TEST_F(FrameTest, PanningHidesOverlayAndMarker)
{
    scene.PickedVertex = 5;
    scene.MouseState = 2;
    const auto prims = capture();
    EXPECT_EQ(countOf(prims, GL_LINE_TOKEN), 8u);
    EXPECT_EQ(countOf(prims, GL_BITMAP_TOKEN), 0u);
    EXPECT_EQ(countOf(prims, GL_POINT_TOKEN), 0u);
    EXPECT_EQ(scene.PickedVertex, 5);
}

// The label shows only at the four preset rotations, in the font, centred
// 20 pixels below the top edge.
TEST_F(FrameTest, LabelOnlyAtThePresets)
{
    struct Case {
        Rotation3 rotation;
        std::u16string label;
    };
    const Case cases[] = {
        {{0, 0, -90}, u"Front Position"},
        {{0, 0, 180}, u"Left Position"},
        {{0, 0, 0}, u"Right Position"},
        {{0, 0, 90}, u"Back Position"},
        {{0, 0, -89.999}, u""},
        {{10, 0, -90}, u""},
        {{0, 0, 270}, u""},
        {{0, 5, 0}, u""},
    };
    for (const Case& c : cases) {
        scene.ViewRotation = c.rotation;
        SCOPED_TRACE(std::to_string(c.rotation.X) + " " + std::to_string(c.rotation.Y) + " " +
                     std::to_string(c.rotation.Z));
        const auto prims = capture();
        const auto bitmaps = only(prims, GL_BITMAP_TOKEN);
        ASSERT_EQ(bitmaps.size(), c.label.size());
        if (c.label.empty()) continue;
        EXPECT_EQ(spelled(prims), c.label.substr(0, c.label.size() - 1));
        EXPECT_FLOAT_EQ(bitmaps[0].v[0].x, kWidth / 2 - 28);
        EXPECT_FLOAT_EQ(bitmaps[0].v[0].y, kHeight - 20);
        EXPECT_FLOAT_EQ(bitmaps[0].v[0].r, 0.5f);  // grey
    }
}

// The points view shows the brush marks once (red), clears them, and the
// next frame shows every point green; paint mode shows no points and keeps
// the marks.
TEST_F(FrameTest, PointsViewShowsAndClearsTheMarks)
{
    TGeosphera& mesh = scene.live(0);
    const int n = mesh.vertices_num;
    scene.ShowPoints = true;
    mesh.select[3] = 1;
    mesh.select[40] = 2;

    scene.PaintMode = true;
    EXPECT_EQ(countOf(capture(), GL_POINT_TOKEN), 0u);
    EXPECT_EQ(mesh.select[3], 1);
    scene.PaintMode = false;

    auto countRed = [](const std::vector<Prim>& points) {
        int red = 0;
        for (const Prim& p : points) red += p.v[0].r == 1 && p.v[0].g == 0;
        return red;
    };
    auto points = only(capture(), GL_POINT_TOKEN);
    // front-facing points behind the sphere are hidden by nothing in
    // feedback: every vertex comes out
    EXPECT_EQ(points.size(), size_t(n));
    EXPECT_EQ(countRed(points), 2);
    for (int i = 0; i < n; ++i) EXPECT_EQ(mesh.select[size_t(i)], 0) << i;
    points = only(capture(), GL_POINT_TOKEN);
    EXPECT_EQ(countRed(points), 0);
    EXPECT_NEAR(points[0].v[0].g, 0.5, 0.01);
}

// A marks array shorter than the mesh is read and cleared only as far as
// it goes.
TEST_F(FrameTest, PointsViewToleratesShortMarks)
{
    scene.ShowPoints = true;
    scene.live(0).select.assign(4, 1);
    const auto points = only(capture(), GL_POINT_TOKEN);
    EXPECT_EQ(points.size(), size_t(scene.live(0).vertices_num));
    EXPECT_EQ(scene.live(0).select, TSelect(4, 0));
}

// Elements are drawn from the last to the first.
TEST_F(FrameTest, ElementsDrawnFromLastToFirst)
{
    scene.ViewRotation = {0, 0, 0};
    scene.LastElement = 2;
    scene.ElementCount = 3;
    scene.Geospheres.resize(3, std::vector<TGeosphera>(3));
    for (int e = 0; e < 3; ++e) {
        scene.live(e) = makeUvSphere(2, 3, 1);
        scene.live(e).position = {float(e) * 3 - 3, 0, 0};
        scene.live(e).fixapos = 2;
    }
    const auto polys = only(capture(), GL_POLYGON_TOKEN);
    ASSERT_FALSE(polys.empty());
    std::vector<int> order;
    for (const Prim& p : polys) {
        const double worldX = (p.v[0].x - kWidth / 2.0) / (240 / (20 * std::tan(17.5 * M_PI / 180)));
        const int e = int(std::lround((worldX + 3) / 3));
        if (order.empty() || order.back() != e) order.push_back(e);
    }
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

// A placed element (fixapos 0) follows the cursor on the plane x = 0 and
// forces the front view in position mode; fixapos 1 keeps z; element 0
// never moves.
TEST_F(FrameTest, PlacementMovesTheSelectedElement)
{
    scene.LastElement = 1;
    scene.ElementCount = 2;
    scene.Geospheres.resize(2, std::vector<TGeosphera>(3));
    scene.live(1) = makeUvSphere(2, 3, 0.5f);
    scene.SelIndex = 1;
    scene.PositionMode = true;
    scene.ViewRotation = {0, 0, 0};
    scene.LastMouseX = kWidth / 2 + 40;
    scene.LastMouseY = 100;  // empty pixel: depth 1, the far plane
    const double unitsPerPixel = 20 * std::tan(17.5 * M_PI / 180) / 240;
    const double worldY = (kHeight - 100 - 1 - kHeight / 2) * unitsPerPixel;

    frame();
    EXPECT_EQ(scene.live(1).position[0], 0);
    EXPECT_NEAR(scene.live(1).position[1], worldY, 1e-3);
    EXPECT_NEAR(scene.live(1).position[2], 15 - 40, 1e-3);  // far plane
    EXPECT_EQ(scene.ViewRotation.Z, -90);                   // front view from the next frame on
    EXPECT_EQ(scene.live(0).position, (TGLCoord{0, 0, 0}));

    scene.live(1).fixapos = 1;
    scene.live(1).position = {0, 0, 2};
    scene.ViewRotation = {0, 0, 0};
    frame();
    EXPECT_NEAR(scene.live(1).position[0], 40 * unitsPerPixel, 1e-3);
    EXPECT_NEAR(scene.live(1).position[1], worldY, 1e-3);
    EXPECT_EQ(scene.live(1).position[2], 2);
    EXPECT_EQ(scene.ViewRotation.Z, 0);  // only fixapos 0 forces the front view

    scene.live(1).fixapos = 2;
    frame();
    EXPECT_EQ(scene.live(1).position[2], 2);
}

// While an element is placed, untextured elements are translucent grey.
TEST_F(FrameTest, PositionModeDrawsTranslucent)
{
    scene.PositionMode = true;
    scene.live(0).fixapos = 2;
    const auto polys = only(capture(), GL_POLYGON_TOKEN);
    ASSERT_FALSE(polys.empty());
    EXPECT_NEAR(polys[0].v[0].a, 0.5, 0.01);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    scene.PositionMode = false;
    const auto opaque = only(capture(), GL_POLYGON_TOKEN);
    EXPECT_NEAR(opaque[0].v[0].a, 178 / 255.0, 0.01);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// The texture view uploads the element's pixel buffer into its own name
// on the current surface, at the editor surface's size.
TEST_F(FrameTest, TextureViewUploadsThePixelBuffer)
{
    scene.TextureView = true;
    scene.TexturePixels[0][0].assign(size_t(services.texWidth) * services.texHeight * 3, 0);
    for (size_t i = 0; i < scene.TexturePixels[0][0].size(); i += 3) scene.TexturePixels[0][0][i] = 255;
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    frame();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    surface_.bindTexture(9);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, services.texWidth);
    EXPECT_EQ(h, services.texHeight);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));  // the grid switched it off

    // An element whose name is 6 or less is drawn with the texture bound
    // last and uploads nothing.
    scene.live(0).tex = 5;
    surface_.bindTexture(3);
    frame();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), surface_.glName(3));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 0);
    scene.live(0).tex = 9;

    // A buffer smaller than the surface is not read past its end.
    scene.TexturePixels[0][0].resize(10);
    services.texWidth = 64;
    frame();
    surface_.bindTexture(9);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 16);
}

// While the paint tools are up the frame makes the 3D view current first;
// after a frame the matrices are the 3D pass's and are recorded.
TEST_F(FrameTest, LeavesThe3DPassMatricesLoaded)
{
    services.paintTools = true;
    scene.ShowLines = true;
    frame();
    EXPECT_EQ(services.madeCurrent, 1);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(scene.Viewport, (std::array<int32_t, 4>{0, 0, kWidth, kHeight}));
    GLdouble wx, wy, wz;
    gluProject(0, 0, 0, scene.ModelviewMatrix.data(), scene.ProjectionMatrix.data(), scene.Viewport.data(),
               &wx, &wy, &wz);
    EXPECT_NEAR(wx, kWidth / 2.0, 1e-6);
    EXPECT_NEAR(wy, kHeight / 2.0, 1e-6);
    EXPECT_NEAR(wz, (15.0 - 1) / (40 - 1), 1e-6);  // depth of the centre from eye 15
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLint polygon[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    EXPECT_EQ(polygon[0], GL_LINE);  // until the next frame's start
    GLint depth = 0;
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

}  // namespace tavro::test

namespace tavro::test {

// The wireframe draws the selected element's front triangles as grey lines
// after the grid, without blending.
TEST_F(FrameTest, WireframeAfterTheGrid)
{
    scene.ShowLines = true;
    scene.PositionMode = true;
    scene.live(0).fixapos = 2;
    const auto prims = capture();
    const auto lines = only(prims, GL_LINE_TOKEN);
    const size_t polygons = countOf(prims, GL_POLYGON_TOKEN);
    ASSERT_GT(polygons, 0u);
    EXPECT_EQ(lines.size(), 8 + 3 * polygons);  // culling keeps the same front faces
    EXPECT_NEAR(lines.back().v[0].r, 75 / 255.0, 1e-3);
    EXPECT_EQ(lines.back().v[0].a, 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

}  // namespace tavro::test

namespace tavro::test {

// Guards against reading past arrays: normals or texture coordinates
// shorter than the positions are left out of the draw, and a selection
// beyond the element list draws no marker and clears the pick.
TEST_F(FrameTest, ToleratesShortArraysAndAMissingSelection)
{
    TGeosphera& mesh = scene.live(0);
    const size_t polygons = countOf(capture(), GL_POLYGON_TOKEN);
    mesh.vn.resize(3);
    mesh.map.clear();
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    scene.TextureView = true;
    scene.live(0).tex = 5;
    EXPECT_EQ(countOf(capture(), GL_POLYGON_TOKEN), polygons);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));  // left as the texture view set it
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    scene.SelIndex = 4;
    scene.PickedVertex = 2;
    scene.ShowPoints = true;
    scene.ShowLines = true;
    const auto prims = capture();
    EXPECT_EQ(scene.PickedVertex, -1);
    EXPECT_EQ(countOf(prims, GL_POINT_TOKEN), 0u);
    EXPECT_EQ(countOf(prims, GL_POLYGON_TOKEN), polygons);  // element 0 still drawn
}

}  // namespace tavro::test
