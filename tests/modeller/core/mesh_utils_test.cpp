/*
 * Checks the mesh helpers: vector maths, corner adjacency rows and vertex normals, brushed
 * normals, mirroring, welding by distance and across a mirror seam, appending, UV projection, the
 * standard rebuild and the edge list with patches. Most tests build tiny meshes with the test
 * helpers, run one helper and compare exact values. Error paths pass RecordingServices so the
 * messages can be counted and read. Normal tests build adjacency rows first, because the normal
 * pass walks those rows; the broken-row case shows a bad row entry fails the pass. The weld grid
 * is checked against an all-pairs scan, and the in-place mirror join against copy, mirror and
 * append.
 */
#include "mesh_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tiny_meshes.h"

namespace tavro {
namespace {

using test::RecordingServices;

// Compares component by component within eps, for results such as chord points that float
// arithmetic cannot hit exactly.
void expectNear(const TGLCoord& a, const TGLCoord& b, float eps = 1e-6f)
{
    EXPECT_NEAR(a[0], b[0], eps);
    EXPECT_NEAR(a[1], b[1], eps);
    EXPECT_NEAR(a[2], b[2], eps);
}

TEST(MeshUtils, VectorHelpers)
{
    // A zero-length vector comes back as zero rather than as a division by zero.
    EXPECT_EQ(NormalizeXYZ(0, 0, 0), (TGLCoord{0, 0, 0}));
    EXPECT_EQ(NormalizeVector({0, 0, 0}), (TGLCoord{0, 0, 0}));
    // A 3-4-5 triangle: the length is 5, so the result is (0, 3/5, 4/5).
    EXPECT_EQ(NormalizeXYZ(0, 3, 4), (TGLCoord{0, 0.6f, 0.8f}));
    // The difference is (3, 4, 0), so the length is 5.
    EXPECT_FLOAT_EQ(Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
    // Counter-clockwise seen from +z faces +z.
    EXPECT_EQ(TriangleNormal({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), (TGLCoord{0, 0, 1}));

    // With 2 the call returns four points: both ends pushed to unit length ({2,0,0} becomes
    // {1,0,0} and {0,0,4} becomes {0,0,1}) and two in between. Point 1 lies a third of the way
    // along the straight chord from {1,0,0} to {0,0,1}.
    const auto points = InterpolateEdge(2, {2, 0, 0}, {0, 0, 4});
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], (TGLCoord{1, 0, 0}));
    EXPECT_EQ(points[3], (TGLCoord{0, 0, 1}));
    expectNear(points[1], {2.0f / 3, 0, 1.0f / 3});  // a chord point, not on the sphere
}

// A vertex with seven corners at AdjWidth 6 keeps its six lowest corners,
// and its normal averages those six triangles only.
TEST(MeshUtils, FullAdjacencyRowDropsLaterCorners)
{
    // fan(7) is one centre vertex with seven rim vertices, so there are 8 rows. The centre is
    // corner 3t of each triangle t, and at width 6 its row keeps corners 0 to 15 and drops corner
    // 18.
    TGeosphera mesh = test::fan(7);
    BuildCornerAdjacency(mesh, 6);
    ASSERT_EQ(mesh.adj.size(), 8u);
    const auto centre = mesh.adj[0];
    EXPECT_EQ(std::vector<uint32_t>(centre.begin(), centre.end()),
              (std::vector<uint32_t>{0, 3, 6, 9, 12, 15}));
    // Unused slots of a row hold kEmptySlot.
    const auto rim = mesh.adj[1];  // corner 1 of triangle 0 and corner 20 of triangle 6
    EXPECT_EQ(std::vector<uint32_t>(rim.begin(), rim.end()),
              (std::vector<uint32_t>{1, 20, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot}));

    ASSERT_EQ(ComputeVertexNormals(mesh), 0);
    float sx = 0, sy = 0, sz = 0;
    // The reference sums the six kept triangles only; triangle 6 (rim vertex 7 back to rim vertex
    // 1) is left out. It divides by 6 and then normalizes, so an exact match needs the helper to
    // use the same order.
    for (int t = 0; t < 6; ++t) {
        const TGLCoord n = TriangleNormal(mesh.v[0], mesh.v[1 + t], mesh.v[1 + (t + 1) % 7]);
        sx += n[0], sy += n[1], sz += n[2];
    }
    EXPECT_EQ(mesh.vn[0], NormalizeXYZ(sx / 6, sy / 6, sz / 6));
}

TEST(MeshUtils, VertexWithoutCornersGetsZeroNormal)
{
    TGeosphera mesh = test::singleTriangle();
    // Vertex 3 is used by no triangle. Its preset normal {1,1,1} must be overwritten with zero,
    // not kept.
    mesh.v.push_back({5, 5, 5});
    test::finishTinyMesh(mesh);
    mesh.vn[3] = {1, 1, 1};
    BuildCornerAdjacency(mesh, 6);
    EXPECT_EQ(ComputeVertexNormals(mesh), 0);
    EXPECT_EQ(mesh.vn[3], (TGLCoord{0, 0, 0}));
    EXPECT_EQ(mesh.vn[0], (TGLCoord{0, 0, 1}));
}

// Rows read from a file may name corners past the mesh: a message, not a crash.
TEST(MeshUtils, NormalsOfBrokenRowsReportTheFailure)
{
    TGeosphera mesh = test::singleTriangle();
    BuildCornerAdjacency(mesh, 6);
    // Corner 99 lies past the three corners of the mesh. The pass returns -1 with one "Error 94".
    mesh.adj[1][1] = 99;
    RecordingServices services;
    EXPECT_EQ(ComputeVertexNormals(mesh, services), -1);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0], "Error in vertex normal creating! Error 94");

    // A triangle naming a vertex outside the mesh stops the pass at the
    // first vertex that uses it; the normals before it are written.
    TGeosphera two = test::singleTriangle();
    two.v.push_back({1, 1, 0});
    // The two triangles share vertices 1 and 2; vertex 0 is only in triangle 0.
    two.f = {0, 1, 2, 1, 3, 2};
    test::finishTinyMesh(two);
    BuildCornerAdjacency(two, 6);
    // Corner 4 (vertex 3 of triangle 1) becomes 99 after the rows are built. Vertex 0 gets its
    // normal, but vertex 1's row reaches triangle 1, so the pass stops there and vertex 1 keeps
    // the preset 7s.
    two.f[4] = 99;
    two.vn.assign(4, TGLCoord{7, 7, 7});
    EXPECT_EQ(ComputeVertexNormals(two, services), -1);
    EXPECT_EQ(two.vn[0], (TGLCoord{0, 0, 1}));
    EXPECT_EQ(two.vn[1], (TGLCoord{7, 7, 7}));
    ASSERT_EQ(services.messages.size(), 2u);
    // The second message is dropped, so the next checks count from one.
    services.messages.pop_back();

    // Positions that are not numbers give NaN normals, not a failure.
    TGeosphera odd = test::singleTriangle();
    odd.v[0][0] = NAN;
    BuildCornerAdjacency(odd, 6);
    // It returns 0 and adds no message.
    EXPECT_EQ(ComputeVertexNormals(odd, services), 0);
    EXPECT_EQ(services.messages.size(), 1u);

    // Vertex 7 lies outside the three-vertex mesh. This is reported as "Error 93", and the call
    // returns 0.
    const int32_t outside[] = {0, 7};
    EXPECT_EQ(UpdateBrushedNormals(mesh, outside, services), 0);
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[1], "Error in vertex normal creating! Error 93");
}

TEST(MeshUtils, BrushedNormalsUseMarkedTrianglesOnly)
{
    TGeosphera mesh = test::fan(6);
    BuildCornerAdjacency(mesh, 6);
    // The preset 9s show which normals the call rewrites.
    mesh.vn.assign(mesh.v.size(), TGLCoord{9, 9, 9});
    mesh.select[2] = 1;  // triangles 0 and 1 touch vertex 2
    const int32_t brushed[] = {0, 4};
    // The call returns 2. Vertex 0 averages only the two marked triangles; vertex 4 touches no
    // marked triangle.
    EXPECT_EQ(UpdateBrushedNormals(mesh, brushed), 2);
    const TGLCoord n0 = TriangleNormal(mesh.v[0], mesh.v[1], mesh.v[2]);
    const TGLCoord n1 = TriangleNormal(mesh.v[0], mesh.v[2], mesh.v[3]);
    EXPECT_EQ(mesh.vn[0], NormalizeXYZ((n0[0] + n1[0]) / 2, (n0[1] + n1[1]) / 2, (n0[2] + n1[2]) / 2));
    EXPECT_EQ(mesh.vn[4], (TGLCoord{9, 9, 9}));  // no marked triangle: kept
}

TEST(MeshUtils, MirrorReversesWindingAndReflectsZ)
{
    TGeosphera source = test::singleTriangle();
    source.v[1] = {1, 0, -2};
    source.map[1] = {0.25f, 0.5f};
    source.valencia = {1, 2, 3};
    TGeosphera dest;
    // The call overwrites these flags; afterwards only y is set.
    Axis3 mapAxis{true, false, true};
    ASSERT_TRUE(MirrorMesh(source, dest, 1, mapAxis));
    // With centro at the origin, z is reflected from -2 to 2. The winding is reversed, {0,1,2}
    // becoming {2,1,0}, while map and valencia are copied unchanged.
    EXPECT_EQ(dest.v[1], (TGLCoord{1, 0, 2}));
    EXPECT_EQ(dest.vertex[1], (TGLCoord{1, 0, 2}));
    EXPECT_EQ(dest.f, (Tfaces{2, 1, 0}));
    EXPECT_EQ(dest.map[1], (TGLUV{0.25f, 0.5f}));
    EXPECT_EQ(dest.valencia, (TSelect{1, 2, 3}));
    EXPECT_EQ(dest.vertices_num, 3);
    EXPECT_FALSE(mapAxis.x);
    EXPECT_TRUE(mapAxis.y);
    EXPECT_FALSE(mapAxis.z);

    source.centro = {0, 0, 1};
    ASSERT_TRUE(MirrorMesh(source, dest, 1, mapAxis));
    // The reflection is about the plane z = centro z: 2·1 − (−2) = 4.
    EXPECT_EQ(dest.v[1][2], 4.0f);

    source.faces_num = 30;  // more corners than `f` holds: refused, dest untouched
    EXPECT_FALSE(MirrorMesh(source, dest, 1, mapAxis));
    EXPECT_EQ(dest.f, (Tfaces{2, 1, 0}));
}

// Two separate triangles whose vertices pair up across a gap.
TGeosphera twoTriangles(float gap)
{
    TGeosphera mesh;
    // The second triangle is the first one shifted by gap along x, so vertices i and i+3 are
    // exactly gap apart.
    mesh.v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {gap, 0, 0}, {1 + gap, 0, 0}, {gap, 1, 0}};
    mesh.f = {0, 1, 2, 3, 4, 5};
    test::finishTinyMesh(mesh);
    return mesh;
}

TEST(MeshUtils, WeldByDistanceIncludesTheTolerance)
{
    // Each case gives the gap, the tolerance and the expected number of welds. The tolerance is
    // inclusive, zero tolerance still joins coincident points, and a negative tolerance joins
    // nothing.
    struct Case {
        const char* name;
        float gap;
        double tolerance;
        int welds;
    } cases[] = {
        {"distance equals tolerance", 0.5f, 0.5, 3},
        {"distance above tolerance", 0.5f, 0.4999, 0},
        {"coincident at zero tolerance", 0.0f, 0.0, 3},
        {"negative tolerance", 0.0f, -1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGeosphera mesh = twoTriangles(c.gap);
        EXPECT_EQ(WeldByDistance(mesh, c.tolerance), c.welds);
        // Welding moves corners to other vertices but never removes vertices, so the count stays
        // at 6.
        EXPECT_EQ(mesh.vertices_num, 6);
        if (c.welds == 0) {
            EXPECT_EQ(mesh.f, (Tfaces{0, 1, 2, 3, 4, 5}));
            continue;
        }
        // The later triangle's corners now name the earlier vertices. The moved later vertices are
        // marked in select. For gap 0.5, v[3] becomes (0.25, 0, 0).
        EXPECT_EQ(mesh.f, (Tfaces{0, 1, 2, 0, 1, 2}));
        EXPECT_EQ(mesh.v[0], (TGLCoord{0, 0, 0}));          // the earlier vertex stays
        EXPECT_EQ(mesh.v[3], (TGLCoord{c.gap / 2, 0, 0}));  // the later one moves to the midpoint
        EXPECT_EQ(mesh.select, (TSelect{0, 0, 0, 1, 1, 1}));
    }
}

// Three coincident vertices a < b < c: one pass, b's corners go to a and c's to b.
TEST(MeshUtils, WeldOfThreeCoincidentVerticesIsOnePass)
{
    TGeosphera mesh;
    mesh.v = {{0, 0, 0}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}};
    mesh.f = {0, 1, 2, 0, 2, 3, 0, 3, 1};
    test::finishTinyMesh(mesh);
    EXPECT_EQ(WeldByDistance(mesh, 1e-5), 2);
    // Vertex 2 maps to 1 and vertex 3 to 2, not on to 1: each later vertex takes its first earlier
    // match, with no chaining.
    EXPECT_EQ(mesh.f, (Tfaces{0, 1, 1, 0, 1, 2, 0, 2, 1}));
}

// The grid must find exactly the pairs the all-pairs scan finds.
TEST(MeshUtils, WeldByDistanceMatchesAllPairsScan)
{
    // The fixed seed keeps the cloud, and so the weld count, the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    TGeosphera mesh;
    for (int k = 0; k < 600; ++k) {
        const TGLCoord p{coordinate(random), coordinate(random), coordinate(random)};
        mesh.v.push_back(p);
        // This neighbour is sqrt(0.02² + 0.03²) ≈ 0.036 away, inside the 0.05 tolerance.
        if (k % 3 == 0) mesh.v.push_back({p[0] + 0.02f, p[1], p[2] - 0.03f});  // close neighbours
    }
    // A NaN vertex is never within tolerance of anything. The position check at the end skips it,
    // since NaN never compares equal.
    mesh.v.push_back({NAN, 0, 0});
    // A strip of triangles k, k+1, k+2, so every vertex is named by some corner.
    for (uint32_t k = 0; k + 2 < mesh.v.size(); ++k) mesh.f.insert(mesh.f.end(), {k, k + 1, k + 2});
    test::finishTinyMesh(mesh);
    TGeosphera reference = mesh;

    const double tolerance = 0.05;
    std::vector<int32_t> target(reference.v.size(), -1);
    int welds = 0;
    // For each vertex i, the first later vertex j within tolerance moves to the midpoint and, if
    // still unclaimed, is redirected to i. Each i welds at most once, every weld is counted, and
    // later comparisons see the moved positions.
    for (size_t i = 0; i < reference.v.size(); ++i) {
        for (size_t j = i + 1; j < reference.v.size(); ++j) {
            if (Distance(reference.v[i], reference.v[j]) <= tolerance) {
                for (int k = 0; k < 3; ++k) reference.v[j][k] = (reference.v[i][k] + reference.v[j][k]) / 2;
                if (target[j] < 0) target[j] = int32_t(i);
                ++welds;
                break;
            }
        }
    }
    for (uint32_t& corner : reference.f) {
        if (target[corner] >= 0) corner = uint32_t(target[corner]);
    }
    // This guards that the cloud really makes welds; there are 200 planted pairs.
    ASSERT_GT(welds, 200);
    EXPECT_EQ(WeldByDistance(mesh, tolerance), welds);
    EXPECT_EQ(mesh.f, reference.f);
    for (size_t i = 0; i + 1 < mesh.v.size(); ++i) ASSERT_EQ(mesh.v[i], reference.v[i]) << i;
}

// A half (three vertices, one triangle) joined with its mirror image:
// vertices 0 and 1 have valence 2 and lie on the seam.
TEST(MeshUtils, SeamWeldJoinsPartners)
{
    TGeosphera mesh;
    mesh.tipo = 1;
    // Vertices 0 and 1 and their mirror partners 3 and 4 sit 0.01 either side of z = 0.
    mesh.v = {{0, 0, 0.01f}, {1, 0, -0.01f}, {0, 1, -1}, {0, 0, -0.01f}, {1, 0, 0.01f}, {0, 1, 1}};
    mesh.f = {0, 1, 2, 5, 4, 3};
    test::finishTinyMesh(mesh);
    mesh.valencia = {2, 2, 1, 2, 2, 1};
    // The partners meet at z = 0, and seam valences double from 2 to 4. The mirror triangle 5 4 3
    // becomes 5 1 0, and the moved partners 3 and 4 are marked.
    EXPECT_EQ(WeldMirrorSeam(mesh), 2);
    EXPECT_EQ(mesh.v[0], (TGLCoord{0, 0, 0}));
    EXPECT_EQ(mesh.v[3], (TGLCoord{0, 0, 0}));
    EXPECT_EQ(mesh.v[4], (TGLCoord{1, 0, 0}));
    EXPECT_EQ(mesh.valencia, (TSelect{4, 4, 1, 4, 4, 1}));
    EXPECT_EQ(mesh.f, (Tfaces{0, 1, 2, 5, 1, 0}));
    EXPECT_EQ(mesh.select, (TSelect{0, 0, 0, 1, 1, 0}));
}

TEST(MeshUtils, AppendLeavesOneSpareCorner)
{
    TGeosphera a = test::singleTriangle();
    TGeosphera b = test::singleTriangle();
    for (TGLCoord& p : b.v) p[2] = 3;
    // Row 4 (b's vertex 1) starts with corner 4, that is b's corner 1 shifted past a's three
    // corners. b is left empty.
    AppendMesh(a, b, 6);
    EXPECT_EQ(a.vertices_num, 6);
    EXPECT_EQ(a.faces_num, 6);
    EXPECT_EQ(a.f, (Tfaces{0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(a.v[4], (TGLCoord{1, 0, 3}));
    EXPECT_EQ(a.adj.size(), 6u);
    EXPECT_EQ(a.adj[4][0], 4u);
    EXPECT_TRUE(b.v.empty());
    EXPECT_TRUE(b.f.empty());
}

// The in-place mirror join gives what the copy, mirror and append give.
TEST(MeshUtils, JoinMirrorHalfMatchesMirrorAndAppend)
{
    TGeosphera half = test::fan(5);
    half.tipo = 1;
    half.centro = {0, 0, 0.5f};
    half.valencia = {5, 2, 3, 2, 3, 2};
    half.map[2] = {0.5f, 0.25f};
    Axis3 axis;
    TGeosphera expected = half, copy = half;
    // The expected result mirrors a copy of the half and then appends it back.
    ASSERT_TRUE(MirrorMesh(expected, copy, 1, axis));
    AppendMesh(expected, copy, 6);
    JoinMirrorHalf(half, axis, 6);
    EXPECT_EQ(half.v, expected.v);
    EXPECT_EQ(half.f, expected.f);
    EXPECT_EQ(half.valencia, expected.valencia);
    EXPECT_EQ(half.select, expected.select);
    EXPECT_EQ(half.map, expected.map);
    EXPECT_EQ(half.vertex, expected.vertex);
    EXPECT_EQ(half.vertices_num, expected.vertices_num);
    EXPECT_EQ(half.faces_num, expected.faces_num);
    for (size_t i = 0; i < half.adj.size(); ++i) {
        // Each row is compared over its full width.
        ASSERT_TRUE(std::equal(half.adj[i].begin(), half.adj[i].end(), expected.adj[i].begin()));
    }
}

TEST(MeshUtils, ComputeUVWorkedValues)
{
    // The centre is at the origin and every size is 10. Kind 2 is the plane, 0 the cylinder and 1
    // the sphere, as the case names show.
    const TGLCoord centre{0, 0, 0}, size{10, 10, 10};
    struct Case {
        const char* name;
        int kind;
        bool x, y;
        TGLCoord p;
        TGLUV uv;
    } cases[] = {
        {"plane, y axis", 2, false, true, {1, 2, 3}, {0.2f, 0.4f}},
        {"cylinder, y axis, +x", 0, false, true, {1, 0, 0}, {0.0f, 0.5f}},
        {"cylinder, y axis, +z", 0, false, true, {0, 0, 1}, {0.75f, 0.5f}},
        {"sphere, y axis, equator", 1, false, true, {1, 0, 0}, {0.0f, 0.5f}},
        {"sphere, y axis, pole", 1, false, true, {0, 5, 0}, {0.75f, 1.0f}},
        {"unknown kind", 5, false, true, {1, 2, 3}, {-1.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TGLUV uv = ComputeUV(c.kind, c.x, c.y, centre, size, c.p);
        // At the sphere's pole only v is fixed.
        if (c.kind == 1 && c.p[1] != 0) {
            EXPECT_FLOAT_EQ(uv[1], c.uv[1]);  // u of a point on the axis is any angle
        } else {
            EXPECT_NEAR(uv[0], c.uv[0], 1e-6);
            EXPECT_NEAR(uv[1], c.uv[1], 1e-6);
        }
    }
}

TEST(MeshUtils, ComputeUVRanges)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-20, 20);
    const TGLCoord centre{0, 0, 0}, size{10, 10, 10};
    // The points range over twice the mapped box, for each of the three axis choices. The
    // cylinder's u must stay in [0, 1) and the sphere's v in [0, 1].
    for (int k = 0; k < 2000; ++k) {
        const TGLCoord p{coordinate(random), coordinate(random), coordinate(random)};
        for (int axis = 0; axis < 3; ++axis) {
            const TGLUV cylinder = ComputeUV(0, axis == 0, axis == 1, centre, size, p);
            ASSERT_GE(cylinder[0], 0.0f);
            ASSERT_LT(cylinder[0], 1.0f);
            const TGLUV sphere = ComputeUV(1, axis == 0, axis == 1, centre, size, p);
            ASSERT_GE(sphere[1], 0.0f);
            ASSERT_LE(sphere[1], 1.0f);
        }
    }
    // Just below a whole turn the Single still stays below 1.
    EXPECT_LT(ComputeUV(0, false, true, centre, size, {1, 0, -1e-9f})[0], 1.0f);
}

TEST(MeshUtils, StandardRebuildRenewsEverything)
{
    Scene scene;
    RecordingServices services;
    scene.services = &services;
    // Plane mapping on x; the rebuild turns the axis to y.
    scene.MapType = 2;
    scene.MapAxis = {true, false, false};
    TGeosphera mesh = test::singleTriangle();
    mesh.v[2] = {1, 2, 3};
    // vertex is cleared, so the check below shows the rebuild copies it from v.
    mesh.vertex.clear();
    StandardRebuild(scene, mesh);
    EXPECT_EQ(mesh.adj.size(), 3u);
    EXPECT_EQ(mesh.vn[0], TriangleNormal(mesh.v[0], mesh.v[1], mesh.v[2]));
    EXPECT_TRUE(scene.MapAxis.y);
    EXPECT_FALSE(scene.MapAxis.x);
    EXPECT_EQ(mesh.vertex, mesh.v);
    // v[2] = (1, 2, 3) maps to (0.2, 0.4), the same as the plane case above.
    EXPECT_NEAR(mesh.map[2][0], 0.2f, 1e-6);
    EXPECT_NEAR(mesh.map[2][1], 0.4f, 1e-6);
    EXPECT_EQ(services.binds, 1);
    EXPECT_TRUE(services.messages.empty());
}

// Triangles sharing an edge (both vertices).
bool shareEdge(const TGeosphera& mesh, int32_t s, int32_t t)
{
    // Counts equal corner pairs; two shared vertices give at least 2.
    int common = 0;
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) common += mesh.f[3 * s + a] == mesh.f[3 * t + b];
    }
    return common >= 2;
}

TEST(MeshUtils, EdgeListAndPatches)
{
    TGeosphera mesh = test::fan(40);
    RecordingServices services;
    ASSERT_TRUE(Parameterize(mesh, services));
    // 40 triangles have 120 corners; the list holds 121 rows.
    ASSERT_EQ(mesh.edg.size(), 121u);
    EXPECT_EQ(mesh.edg[1][0], 1);  // corner 1 (vertex 1) -> corner 2 (vertex 2)
    EXPECT_EQ(mesh.edg[1][1], 2);
    EXPECT_EQ(mesh.edg[5][0], 0);  // the third corner goes back to the first
    EXPECT_EQ(mesh.edg[5][1], 3);
    ASSERT_FALSE(mesh.patch.empty());
    bool grew = false;
    // Every triangle after the first in a patch must share an edge with an earlier one, so each
    // patch is connected; at least one patch must hold more than one triangle.
    for (const auto& row : mesh.patch) {
        grew |= row.size() > 1;
        for (size_t k = 1; k < row.size(); ++k) {
            bool joined = false;
            for (size_t e = 0; e < k; ++e) joined |= shareEdge(mesh, row[e], row[k]);
            EXPECT_TRUE(joined);
        }
    }
    EXPECT_TRUE(grew);

    Scene scene;
    // One element with three levels.
    scene.Geospheres.assign(1, std::vector<TGeosphera>(3));
    scene.live(0) = test::fan(40);
    scene.live(0).select[3] = 1;
    ASSERT_TRUE(ParameterizeSelected(scene));
    // The call clears the mark on vertex 3 and gives the same patches as Parameterize.
    EXPECT_EQ(scene.live(0).select[3], 0);
    EXPECT_EQ(scene.live(0).patch, mesh.patch);  // the same seed, the same patches

    // 300 corners exceed the 120 that f holds, so the list is refused with "Error 04".
    mesh.faces_num = 300;
    EXPECT_FALSE(BuildEdgeList(mesh, services));
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0], "Error creating Edge List 1! Error 04");
}

}  // namespace
}  // namespace tavro
