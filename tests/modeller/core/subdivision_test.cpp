/*
 * Checks the subdivision building blocks and the commands built from them. EdgeMidpoints shares
 * one new vertex per edge. The split functions cut triangles and quads, the valence counters feed
 * the Loop and quad smoothing rules, and mirror and append join the halves. The Subdivide
 * command's undo callback, refusals and failures are tested against live scenes. The Loop,
 * Catmull, Remesh and cube-sphere commands are tested on tiny meshes. Face lists keep three corner
 * indices per triangle, and faces_num counts those corners rather than triangles.
 */
#include "subdivision.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geosphere.h"
#include "numeric.h"
#include "tiny_meshes.h"

namespace tavro {
namespace {

using test::RecordingServices;

// Component-wise float midpoint, the value the split functions are expected to write.
TGLCoord mid(const TGLCoord& a, const TGLCoord& b)
{
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

TEST(Subdivision, EdgeMidpointsShareOneVertexPerEdge)
{
    Tvertices v(20);
    v[5] = {1, 0, 0};
    v[12] = {0, 3, 0};
    EdgeMidpoints midpoints(13);
    // Every edge is counted before allocate, including the reversed pair and the degenerate loop
    // 5-5.
    midpoints.countEdge(12, 5);
    midpoints.countEdge(5, 12);
    midpoints.countEdge(5, 5);
    midpoints.allocate();
    uint32_t next = 13;
    // The first call writes mid((0,3,0), (1,0,0)) = (0.5,1.5,0) into slot 13 and advances next.
    // The reversed edge then finds 13, and the loop 5-5 gets a slot of its own, 14.
    EXPECT_EQ(midpoints.AddEdgeMidpoint(v, 12, 5, next), 13u);
    EXPECT_EQ(midpoints.AddEdgeMidpoint(v, 5, 12, next), 13u);
    EXPECT_EQ(midpoints.AddEdgeMidpoint(v, 5, 5, next), 14u);
    EXPECT_EQ(next, 15u);
    EXPECT_EQ(v[13], (TGLCoord{0.5f, 1.5f, 0}));
    EXPECT_EQ(midpoints.FindEdgeMidpoint(5, 12), 13u);
    // An edge never added reports kEmptySlot.
    EXPECT_EQ(midpoints.FindEdgeMidpoint(3, 4), kEmptySlot);
}

TEST(Subdivision, SplitOfOneTriangle)
{
    TGeosphera mesh = test::singleTriangle();
    const Tvertices corners = mesh.v;
    int32_t count = mesh.vertices_num;
    ASSERT_TRUE(SplitTriangles(mesh, count));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(mesh.vertices_num, 6);
    // Four triangles give 12 corner entries.
    EXPECT_EQ(mesh.faces_num, 12);
    // Each corner keeps a triangle with the midpoints of its two edges, 3 = mid(0,1), 4 = mid(1,2)
    // and 5 = mid(2,0). The middle triangle (3,4,5) comes last.
    EXPECT_EQ(mesh.f, (Tfaces{0, 3, 5, 1, 4, 3, 2, 5, 4, 3, 4, 5}));
    EXPECT_EQ(mesh.v[3], mid(corners[0], corners[1]));
    EXPECT_EQ(mesh.v[4], mid(corners[1], corners[2]));
    EXPECT_EQ(mesh.v[5], mid(corners[2], corners[0]));
    EXPECT_EQ(mesh.map.size(), 6u);
    EXPECT_EQ(mesh.valencia.size(), 6u);
}

TEST(Subdivision, SplitOfOneQuad)
{
    TGeosphera mesh = test::singleQuad();
    int32_t count = mesh.vertices_num;
    ASSERT_TRUE(SplitQuads(mesh, count));
    EXPECT_EQ(count, 9);
    EXPECT_EQ(mesh.faces_num, 24);
    EXPECT_EQ(mesh.v[4], (TGLCoord{0.5f, 0, 0}));     // mid(0, 1)
    EXPECT_EQ(mesh.v[5], (TGLCoord{1, 0.5f, 0}));     // mid(1, 2)
    EXPECT_EQ(mesh.v[6], (TGLCoord{0.5f, 1, 0}));     // mid(2, 3)
    EXPECT_EQ(mesh.v[7], (TGLCoord{0, 0.5f, 0}));     // mid(3, 0)
    EXPECT_EQ(mesh.v[8], (TGLCoord{0.5f, 0.5f, 0}));  // mid(0, 2), the centre
    // Quads (0,4,8,7) (4,1,5,8) (8,5,2,6) (7,8,6,3), each as p, q, r, p, r, s.
    EXPECT_EQ(mesh.f, (Tfaces{0, 4, 8, 0, 8, 7, 4, 1, 5, 4, 5, 8, 8, 5, 2, 8, 2, 6, 7, 8, 6, 7, 6, 3}));
    // The centre 8 lies in all four quads, corner 0 in one and edge midpoint 4 in two.
    CountQuadValences(mesh);
    EXPECT_EQ(mesh.valencia[8], 4);
    EXPECT_EQ(mesh.valencia[0], 1);
    EXPECT_EQ(mesh.valencia[4], 2);
}

TEST(Subdivision, ListedSplitKeepsTheTriangleAndAppends)
{
    TGeosphera mesh = test::fan(4);
    mesh.fsubd = {3, 3, -3, 99};  // triangle 1 twice; entries naming no triangle pass over
    int32_t count = mesh.vertices_num;
    // Triangle 1 is (0,2,3) and gains midpoints 5, 6 and 7. Its four triangles are appended after
    // the untouched fan, and the second entry for it appends the same twelve corners again.
    ASSERT_TRUE(SplitListedTriangles(mesh, count));
    EXPECT_EQ(count, 8);  // three midpoints, the repeat finds them
    EXPECT_EQ(mesh.faces_num, 12 + 24);
    EXPECT_EQ(Tfaces(mesh.f.begin(), mesh.f.begin() + 12), (Tfaces{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}));
    EXPECT_EQ(Tfaces(mesh.f.begin() + 12, mesh.f.begin() + 24), (Tfaces{0, 5, 7, 2, 6, 5, 3, 7, 6, 5, 6, 7}));
    EXPECT_EQ(Tfaces(mesh.f.begin() + 24, mesh.f.end()), Tfaces(mesh.f.begin() + 12, mesh.f.begin() + 24));
}

TEST(Subdivision, SplitRefusesCornersOutsideTheMesh)
{
    TGeosphera mesh = test::singleTriangle();
    mesh.f[2] = 7;
    int32_t count = 3;
    // Corner 7 names no vertex of a three-vertex mesh, so the split is refused and f and
    // vertices_num stay as they were.
    EXPECT_FALSE(SplitTriangles(mesh, count));
    EXPECT_EQ(mesh.f, (Tfaces{0, 1, 7}));
    EXPECT_EQ(mesh.vertices_num, 3);
}

TEST(Subdivision, LoopWeightValues)
{
    const float expected[] = {0.627031f, 1.628281f, 1.503125f, 1.294531f,
                              1.123894f, 1.0025f,   0.917526f, 0.857098f};
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(LoopWeight(n), expected[n - 1], 5e-7);
    }
    // Here the first point weighs 1/4 and the other two 3/8 each, giving (4/4, 8*3/8, 8*3/8) =
    // (1,3,3). QuadAverage is the plain mean, (8/4, 8/4, 8/4).
    EXPECT_EQ(LoopEdgePoint({4, 0, 0}, {0, 8, 0}, {0, 0, 8}), (TGLCoord{1, 3, 3}));
    EXPECT_EQ(QuadAverage({4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {4, 4, 4}), (TGLCoord{2, 2, 2}));
}

// Mean of the triangle points a triangle rule pass adds to the fan centre.
TGLCoord fanCentreMean(const TGeosphera& mesh, int spokes)
{
    double sum[3] = {0, 0, 0};
    for (int t = 0; t < spokes; ++t) {
        // The fan triangles all start at the centre, so each call gets the centre first.
        const TGLCoord e =
            LoopEdgePoint(mesh.v[mesh.f[3 * t]], mesh.v[mesh.f[3 * t + 1]], mesh.v[mesh.f[3 * t + 2]]);
        for (int k = 0; k < 3; ++k) sum[k] += e[k];
    }
    return {float(sum[0] / spokes), float(sum[1] / spokes), float(sum[2] / spokes)};
}

TEST(Subdivision, TriangleRuleMovesByValence)
{
    // Valence 6: exactly the mean of its six triangle points.
    TGeosphera six = test::fan(6);
    six.v[0] = {0.1f, 0.2f, 0.3f};
    const TGLCoord mean6 = fanCentreMean(six, 6);
    CountTriangleValences(six);
    ASSERT_EQ(six.valencia[0], 6);
    // The third argument is the triangle count, the fan's six triangles here.
    SmoothTriangles(six, six.vertices_num, 6);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(six.v[0][k], mean6[k], 1e-6);

    // Valence 4: 1.294531 times the way to the mean, past it.
    TGeosphera four = test::fan(4);
    four.v[0] = {0.1f, 0.2f, 0.3f};
    const TGLCoord start = four.v[0];
    const TGLCoord mean4 = fanCentreMean(four, 4);
    CountTriangleValences(four);
    SmoothTriangles(four, four.vertices_num, 4);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(four.v[0][k], start[k] + (mean4[k] - start[k]) * 1.294531, 1e-6);
}

TEST(Subdivision, VertexWithoutFacesGetsValenceOne)
{
    TGeosphera mesh = test::singleTriangle();
    mesh.v.push_back({4, 4, 4});
    test::finishTinyMesh(mesh);
    CountTriangleValences(mesh);
    EXPECT_EQ(mesh.valencia[3], 0);
    // A valence of 0 is read as 1 and stored back.
    SmoothTriangles(mesh, 4, 1);
    EXPECT_EQ(mesh.valencia[3], 1);
    // Sum 0 over valence 1, weighted by LoopWeight(1).
    EXPECT_NEAR(mesh.v[3][0], 4 - 4 * LoopWeight(1), 1e-6);
}

TEST(Subdivision, QuadRuleMovesByValence)
{
    // After one split the quad's centre (valence 4) takes the mean of its quads' centres.
    TGeosphera mesh = test::singleQuad();
    int32_t count = 4;
    ASSERT_TRUE(SplitQuads(mesh, count));
    CountQuadValences(mesh);
    // Both finish modes start from the same split mesh.
    TGeosphera widened = mesh, kept = mesh;
    SmoothQuads(widened, count, 4, true);
    EXPECT_EQ(widened.v[8], (TGLCoord{0.5f, 0.5f, 0}));
    // Edge midpoint 4 has valence 2: read as 4 (mean of its two quads' centres) ...
    EXPECT_EQ(widened.valencia[4], 4);
    const TGLCoord q0 = QuadAverage(mesh.v[0], mesh.v[4], mesh.v[8], mesh.v[7]);
    const TGLCoord q1 = QuadAverage(mesh.v[4], mesh.v[1], mesh.v[5], mesh.v[8]);
    EXPECT_NEAR(widened.v[4][0], (q0[0] + q1[0]) / 4, 1e-6);  // sum of two over four
    // ... or kept at 2 by the Catmull finish: weight 4 / 2 = 2.
    SmoothQuads(kept, count, 4, false);
    EXPECT_EQ(kept.valencia[4], 2);
    const float avg = (q0[1] + q1[1]) / 2;
    EXPECT_NEAR(kept.v[4][1], mesh.v[4][1] + (avg - mesh.v[4][1]) * 2, 1e-6);

    // Valence 3 moves 4/3 of the way.
    TGeosphera three;
    // Centre 0 at height 1 with three quads around it. Each quad is stored as triangles p,q,r and
    // p,r,s, so quad q's corners are f[6q], f[6q+1], f[6q+2] and f[6q+5].
    three.v = {{0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}};
    three.f = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7};
    test::finishTinyMesh(three);
    CountQuadValences(three);
    ASSERT_EQ(three.valencia[0], 3);
    TGeosphera before = three;
    SmoothQuads(three, 8, 3, true);
    double mean = 0;
    for (int q = 0; q < 3; ++q) {
        const auto& f = before.f;
        mean += QuadAverage(before.v[f[6 * q]], before.v[f[6 * q + 1]], before.v[f[6 * q + 2]],
                            before.v[f[6 * q + 5]])[2];
    }
    mean /= 3;
    EXPECT_NEAR(three.v[0][2], 1 + (mean - 1) * (4.0 / 3), 1e-6);
}

// Builds a geosphere into a one-element scene.
Scene geosphereScene(RecordingServices& services, int frequency)
{
    Scene scene;
    scene.Geospheres.resize(1);
    scene.Geospheres[0].resize(3);
    scene.services = &services;
    EXPECT_TRUE(CreateGeosphere(scene, frequency, 5.0f).ok());
    return scene;
}

void expectMirrored(const TGeosphera& mesh, float planeZ)
{
    // The mesh holds a first half and its mirror copy, each of Round(vertices_num / 2) vertices. A
    // first-half vertex whose copy no corner uses is expected on the plane itself.
    const int h = int(Round(mesh.vertices_num / 2.0));
    for (int i = 0; i < h; ++i) {
        ASSERT_EQ(mesh.v[i][0], mesh.v[i + h][0]) << i;
        ASSERT_EQ(mesh.v[i][1], mesh.v[i + h][1]) << i;
        ASSERT_EQ(mesh.v[i + h][2], float(2.0 * planeZ - mesh.v[i][2])) << i;
    }
    std::vector<bool> used(size_t(mesh.vertices_num), false);
    for (int c = 0; c < mesh.faces_num; ++c) used[mesh.f[c]] = true;
    for (int i = 0; i < h; ++i) {
        if (!used[i + h]) {
            ASSERT_EQ(mesh.v[i][2], planeZ) << i;  // seam vertices on the plane
        }
    }
}

TEST(Subdivision, SubdivideKeepsTheMirroredLayout)
{
    RecordingServices services;
    Scene scene = geosphereScene(services, 2);
    int undoCalls = 0;
    // The callback must run exactly once, before any count changes.
    const MeshResult result = SubdivideSelected(scene, [&] {
        ++undoCalls;
        EXPECT_EQ(scene.live(0).vertices_num, 290);  // taken before the mesh changes
    });
    ASSERT_TRUE(result.ok());
    const TGeosphera& mesh = scene.live(0);
    EXPECT_EQ(undoCalls, 1);
    EXPECT_EQ(mesh.subd, 1);
    // Going from 290 to 1090 vertices, f keeps one entry past faces_num. HalfVertexCount is 1090 /
    // 2, adj has one row per vertex, and vertex mirrors v.
    EXPECT_EQ(mesh.vertices_num, 1090);  // the frequency-3 counts
    EXPECT_EQ(mesh.faces_num, 3 * 2048);
    EXPECT_EQ(mesh.f.size(), size_t(mesh.faces_num) + 1);
    EXPECT_EQ(mesh.tipo, 1);
    EXPECT_EQ(scene.HalfVertexCount, 545);
    EXPECT_EQ(mesh.adj.size(), 1090u);
    EXPECT_EQ(mesh.vertex, mesh.v);
    expectMirrored(mesh, 0);
    EXPECT_GE(services.binds, 1);
}

// "Subdivide" step by step with copies, mirror and append gives the same
// mesh as the command's in-place joins.
TEST(Subdivision, SubdivideMatchesTheStepByStepCommand)
{
    RecordingServices services;
    Scene scene = geosphereScene(services, 2);
    const TGeosphera live = scene.live(0);

    Scene plain;
    TGeosphera p = live, q = live;
    // Each half keeps Round(n / 2) of the live counts, the unmirrored part.
    p.faces_num = q.faces_num = int32_t(Round(live.faces_num / 2.0));
    p.vertices_num = q.vertices_num = int32_t(Round(live.vertices_num / 2.0));
    ASSERT_TRUE(SubdivideOnce(plain, p));
    q = p;
    ASSERT_TRUE(MirrorMesh(p, q, 1, plain.MapAxis));
    AppendMesh(p, q, plain.AdjWidth);
    // Smoothing runs over the whole joined mesh, with the triangle count as its last argument. The
    // halves are then cut, mirrored and appended again, so the mirror repeats the first half's
    // smoothed positions.
    SmoothTriangles(p, p.vertices_num, int32_t(Round(p.faces_num / 3.0)));
    q = p;
    p.faces_num = q.faces_num = int32_t(Round(p.faces_num / 2.0));
    p.vertices_num = q.vertices_num = int32_t(Round(p.vertices_num / 2.0));
    CountTriangleValences(p);
    ASSERT_TRUE(MirrorMesh(p, q, 1, plain.MapAxis));
    AppendMesh(p, q, plain.AdjWidth);
    ComputeVertexNormals(p);

    ASSERT_TRUE(SubdivideSelected(scene).ok());
    const TGeosphera& done = scene.live(0);
    const size_t n = size_t(p.vertices_num);
    ASSERT_EQ(done.vertices_num, p.vertices_num);
    // The step-by-step arrays can run past the vertex count, so only the first n entries are
    // compared.
    EXPECT_EQ(done.v, Tvertices(p.v.begin(), p.v.begin() + ptrdiff_t(n)));
    EXPECT_EQ(done.f, p.f);
    EXPECT_EQ(done.map, Tuv(p.map.begin(), p.map.begin() + ptrdiff_t(n)));
    EXPECT_EQ(done.valencia, TSelect(p.valencia.begin(), p.valencia.begin() + ptrdiff_t(n)));
    EXPECT_EQ(done.vn, Tvertices(p.vn.begin(), p.vn.begin() + ptrdiff_t(n)));
}

// An element placed along z: its plane is z = centro.z.
TEST(Subdivision, SubdivideMirrorsAboutCentro)
{
    RecordingServices services;
    Scene scene = geosphereScene(services, 1);
    TGeosphera& mesh = scene.live(0);
    // The element is moved up by 2 along z and centro follows it, so the mirror plane is z = 2.
    for (TGLCoord& p : mesh.v) p[2] += 2;
    mesh.centro = {0, 0, 2};
    ASSERT_TRUE(SubdivideSelected(scene).ok());
    expectMirrored(scene.live(0), 2);
    EXPECT_EQ(scene.live(0).vertices_num, 290);
}

TEST(Subdivision, SubdivideRefusedWhilePlacing)
{
    RecordingServices services;
    Scene scene = geosphereScene(services, 1);
    scene.PositionMode = true;
    bool undo = false;
    const MeshResult result = SubdivideSelected(scene, [&] { undo = true; });
    // Refused means no undo level is taken and the level and counts are left untouched; Switching
    // refuses just as PositionMode does.
    EXPECT_TRUE(result.refused);
    EXPECT_FALSE(undo);
    EXPECT_EQ(scene.live(0).subd, 0);
    EXPECT_EQ(scene.live(0).vertices_num, 82);
    scene.PositionMode = false;
    scene.Switching = true;
    EXPECT_TRUE(SubdivideSelected(scene).refused);
}

TEST(Subdivision, SubdivideOfImportedMeshTakesNoUndoLevel)
{
    RecordingServices services;
    Scene scene;
    scene.Geospheres.resize(1);
    scene.Geospheres[0].resize(3);
    scene.services = &services;
    scene.live(0) = test::fan(6);
    bool undo = false;
    // A fan mesh is split whole, not as mirrored halves, and no undo level is taken. Its six
    // triangles become 24 (72 corners), and its twelve edges, six spokes and six rim, add one
    // midpoint each.
    ASSERT_TRUE(SubdivideSelected(scene, [&] { undo = true; }).ok());
    EXPECT_FALSE(undo);
    const TGeosphera& mesh = scene.live(0);
    EXPECT_EQ(mesh.faces_num, 4 * 18);
    EXPECT_EQ(mesh.vertices_num, 7 + 12);
    EXPECT_EQ(mesh.tipo, 2);
    EXPECT_EQ(mesh.subd, 1);
    EXPECT_EQ(mesh.vertex, mesh.v);
    EXPECT_EQ(scene.HalfVertexCount, 10);  // Round(19 / 2), ties to even
}

// A broken mesh: the message, and the live mesh and its level as they were.
TEST(Subdivision, FailedSubdivideLeavesTheMeshAlone)
{
    RecordingServices services;
    Scene scene = geosphereScene(services, 1);
    TGeosphera& mesh = scene.live(0);
    // A corner far outside the vertex list makes the command fail.
    mesh.f[4] = 100000;
    const Tfaces before = mesh.f;
    const MeshResult result = SubdivideSelected(scene);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.message, kSubdivideMemoryError);
    // On failure f, subd and the vertex count are as before.
    EXPECT_EQ(mesh.f, before);
    EXPECT_EQ(mesh.subd, 0);
    EXPECT_EQ(mesh.vertices_num, 82);
}

TEST(Subdivision, HiddenCommands)
{
    RecordingServices services;
    Scene scene;
    scene.services = &services;
    scene.MapAxis = {true, false, false};

    TGeosphera triangle = test::singleTriangle();
    ASSERT_TRUE(SubdivideLoop(scene, triangle).ok());
    EXPECT_EQ(triangle.vertices_num, 6);
    EXPECT_EQ(triangle.faces_num, 12);
    EXPECT_EQ(triangle.vertex, triangle.v);
    EXPECT_EQ(triangle.adj.size(), 6u);
    // The Loop command is seen here to turn on the y map axis.
    EXPECT_TRUE(scene.MapAxis.y);

    TGeosphera quad = test::singleQuad();
    ASSERT_TRUE(SubdivideCatmull(scene, quad).ok());
    EXPECT_EQ(quad.faces_num, 24);
    EXPECT_EQ(quad.vertices_num, 9);
    EXPECT_EQ(quad.tipo, 1);

    TGeosphera fan = test::fan(6);
    BuildCornerAdjacency(fan, 6);
    fan.select[0] = 1;  // the centre: every triangle's first corner is the centre itself
    fan.select[1] = 1;  // a rim vertex: its two triangles start at the centre, 1 away
    ASSERT_TRUE(RemeshSelected(scene, fan).ok());
    // Entries are first-corner indices: 0 is triangle 0 and 15 is triangle 5, the two triangles
    // around rim vertex 1. The centre lists nothing, since its distance to itself is 0. Each
    // listed triangle appends 12 corners, giving 18 + 24.
    EXPECT_EQ(fan.fsubd, (std::vector<int32_t>{0, 15}));
    EXPECT_EQ(fan.faces_num, 18 + 24);
    EXPECT_EQ(fan.tipo, 1);
}

// "Remesh" lists a triangle when its first corner lies above 0.1 (the
// double) from the marked vertex: exactly 0.1f, the Single just above it, is
// listed; the Single just below is not.
TEST(Subdivision, RemeshComparesWithTheDoubleTenth)
{
    RecordingServices services;
    Scene scene;
    scene.services = &services;
    for (const float distance : {0.1f, std::nextafter(0.1f, 0.0f)}) {
        SCOPED_TRACE(distance);
        TGeosphera triangle = test::singleTriangle();
        triangle.v[0] = {distance, 0, 0};
        triangle.v[1] = {0, 0, 0};
        BuildCornerAdjacency(triangle, 6);
        triangle.select.assign(3, 0);
        triangle.select[1] = 1;  // its row names corner 1 of triangle 0, whose first vertex is 0
        ASSERT_TRUE(RemeshSelected(scene, triangle).ok());
        // Both floats widen to double. 0.1f lies just above the double 0.1, so it is listed, and
        // the float just below it is not.
        EXPECT_EQ(triangle.fsubd, distance > 0.1 ? std::vector<int32_t>{0} : std::vector<int32_t>{});
    }
}

// "Cubo" on a quad and its mirror image: one level, then the last join of
// the first half's quads; quad meshes keep all their vertices, so every
// vertex is mirrored again.
TEST(Subdivision, CubeSphereRefinement)
{
    RecordingServices services;
    Scene scene;
    scene.services = &services;
    TGeosphera mesh = test::singleQuad();
    for (TGLCoord& p : mesh.v) p[2] = -1;
    Axis3 axis;
    // Joining the mirror half doubles the quad's four vertices to 8.
    JoinMirrorHalf(mesh, axis, 6);
    mesh.tipo = 3;
    ASSERT_EQ(mesh.vertices_num, 8);
    ASSERT_TRUE(RefineCubeSphere(scene, mesh, 1).ok());
    EXPECT_EQ(mesh.tipo, 3);
    EXPECT_EQ(mesh.faces_num, 48);
    EXPECT_EQ(mesh.vertices_num, 36);
    // Vertices 18 to 35 mirror vertices 0 to 17 through z = 0.
    for (int i = 0; i < 18; ++i) ASSERT_EQ(mesh.v[i + 18][2], -mesh.v[i][2]) << i;
    EXPECT_EQ(mesh.vn.size(), 36u);
}

}  // namespace
}  // namespace tavro
