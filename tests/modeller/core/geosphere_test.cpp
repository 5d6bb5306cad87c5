#include "geosphere.h"

#include <gtest/gtest.h>

#include <cmath>

#include "numeric.h"
#include "subdivision.h"
#include "tiny_meshes.h"

namespace tavro {
namespace {

using test::RecordingServices;

// A scene with one element of three empty levels, as at start-up.
Scene oneElementScene(RecordingServices& services)
{
    Scene scene;
    scene.Geospheres.resize(1);
    scene.Geospheres[0].resize(3);
    scene.services = &services;
    return scene;
}

// Every corner refers to a vertex of the first half, or to an unwelded one of the second.
void expectMirroredLayout(const TGeosphera& mesh, float planeZ)
{
    const int h = int(Round(mesh.vertices_num / 2.0));
    ASSERT_EQ(2 * h, mesh.vertices_num);
    for (int i = 0; i < h; ++i) {
        const TGLCoord& p = mesh.v[i];
        const TGLCoord& q = mesh.v[i + h];
        ASSERT_EQ(p[0], q[0]) << i;
        ASSERT_EQ(p[1], q[1]) << i;
        ASSERT_EQ(q[2], float(2.0 * planeZ - p[2])) << i;
        ASSERT_LE(p[2], planeZ) << i;  // the first half lies on the side z <= plane
    }
    // Seam vertices (welded partners) lie on the plane.
    std::vector<bool> used(size_t(mesh.vertices_num), false);
    for (int c = 0; c < mesh.faces_num; ++c) used[mesh.f[c]] = true;
    int seam = 0;
    for (int i = 0; i < h; ++i) {
        if (!used[i + h]) {
            ++seam;
            ASSERT_EQ(mesh.v[i][2], planeZ) << i;
        }
    }
    EXPECT_GT(seam, 0);
}

TEST(Geosphere, SizeTable)
{
    for (int frequency = 0; frequency <= 8; ++frequency) {
        SCOPED_TRACE(frequency);
        RecordingServices services;
        Scene scene = oneElementScene(services);
        ASSERT_TRUE(CreateGeosphere(scene, frequency, 1.0f).ok());
        const TGeosphera& mesh = scene.live(0);
        const int64_t m = int64_t(1) << (frequency + 1);
        EXPECT_EQ(mesh.vertices_num, 4 * m * m + 4 * m + 2);
        EXPECT_EQ(mesh.faces_num, 3 * 8 * m * m);
        EXPECT_EQ(mesh.f.size(), size_t(mesh.faces_num) + 1);
        EXPECT_EQ(mesh.v.size(), size_t(mesh.vertices_num));
        EXPECT_EQ(mesh.adj.size(), size_t(mesh.vertices_num));
        EXPECT_EQ(services.progressCaption, "Creating Geosphere.");
        EXPECT_EQ(services.progressSteps, frequency + 1);
        EXPECT_EQ(services.stepsTaken, frequency + 1);
        EXPECT_EQ(services.progressEnds, 1);
        EXPECT_EQ(scene.HalfVertexCount, mesh.vertices_num / 2);
        if (frequency <= 5) expectMirroredLayout(mesh, 0);
    }
}

// FNV-1a over the bytes of every array a geosphere fills, in a fixed order.
uint64_t meshDigest(const TGeosphera& mesh)
{
    uint64_t h = 14695981039346656037ull;
    auto bytes = [&h](const auto& array) {
        const auto* p = reinterpret_cast<const unsigned char*>(array.data());
        for (size_t i = 0; i < array.size() * sizeof(array[0]); ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    bytes(mesh.v), bytes(mesh.vn), bytes(mesh.f), bytes(mesh.map), bytes(mesh.vertex);
    bytes(mesh.valencia), bytes(mesh.select);
    for (size_t i = 0; i < mesh.adj.size(); ++i) bytes(mesh.adj[i]);
    return h;
}

// Every position, normal, corner, texture coordinate and adjacency slot of
// the geospheres of frequency 0 to 8 is exactly what the generator has
// always built (digests of the arrays as the release build made them).
TEST(Geosphere, BuildsTheSameBitsAsBefore)
{
    const uint64_t expected[] = {
        0xecbe3885206fb475ull, 0x92e5fc11484fcee0ull, 0x6b3879089853cb70ull,
        0xb376fccdd1a6eb16ull, 0x145e402e3e15238dull, 0xbb388548279adc73ull,
        0x748e6b00f27f5da3ull, 0x2fc3cb6a68627f5bull, 0xd7f656b3a7605e01ull,
    };
    for (int frequency = 0; frequency <= 8; ++frequency) {
        SCOPED_TRACE(frequency);
        RecordingServices services;
        Scene scene = oneElementScene(services);
        ASSERT_TRUE(CreateGeosphere(scene, frequency, 5.0f).ok());
        EXPECT_EQ(meshDigest(scene.live(0)), expected[frequency]);
    }
}

TEST(Geosphere, FrequencyZeroLiesOnTheSphere)
{
    RecordingServices services;
    Scene scene = oneElementScene(services);
    ASSERT_TRUE(CreateGeosphere(scene, 0, 2.0f).ok());
    const TGeosphera& mesh = scene.live(0);
    ASSERT_EQ(mesh.vertices_num, 26);
    for (const TGLCoord& p : mesh.v)
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0, 1e-6);
    // Outward normals: every triangle faces away from the centre.
    for (int t = 0; t < mesh.faces_num / 3; ++t) {
        const TGLCoord& a = mesh.v[mesh.f[3 * t]];
        const TGLCoord n = TriangleNormal(a, mesh.v[mesh.f[3 * t + 1]], mesh.v[mesh.f[3 * t + 2]]);
        EXPECT_GT(n[0] * a[0] + n[1] * a[1] + n[2] * a[2], 0) << t;
    }
    // The defaults of a new geosphere.
    EXPECT_EQ(mesh.tipo, 1);
    EXPECT_EQ(mesh.tex, 7u);
    EXPECT_EQ(mesh.cor, (TRGB32{127, 127, 153, 178}));
    EXPECT_EQ(mesh.scale, (TGLCoord{1, 1, 1}));
    EXPECT_EQ(mesh.raio, 2.0f);
    EXPECT_EQ(mesh.freq, 0);
}

TEST(Geosphere, BaseSolidAtGridFrequencyOne)
{
    Axis3 axis;
    const TGeosphera half = BuildBaseSolid({0, 0, 0}, 3.0f, 1, 0, axis, 6);
    EXPECT_EQ(half.vertices_num, 13);
    EXPECT_EQ(half.faces_num, 48);
    EXPECT_NEAR(half.v[0][0], 3 / std::sqrt(2.0), 1e-6);  // the normalized (0.5, 0.5, 0) times the radius
    EXPECT_NEAR(half.v[0][1], 3 / std::sqrt(2.0), 1e-6);
    EXPECT_EQ(half.v[0][2], 0.0f);
    for (const TGLCoord& p : half.v) EXPECT_GE(p[2], 0);
    // Seam vertices read valence 2 (octahedron corners) or 3 (edge midpoints).
    int seam = 0;
    for (int i = 0; i < 13; ++i) {
        if (half.v[i][2] == 0) {
            ++seam;
            EXPECT_TRUE(half.valencia[i] == 2 || half.valencia[i] == 3) << i;
        }
    }
    EXPECT_EQ(seam, 8);
}

// The shipped default model: frequency 6, radius 5.
TEST(Geosphere, MainGeosphereReplacesElementZero)
{
    RecordingServices services;
    Scene scene = oneElementScene(services);
    scene.Geospheres.resize(3, scene.Geospheres[0]);
    scene.Geospheres[0].resize(7);  // undo levels taken
    scene.Geospheres[2][1].nome = "other";
    scene.LevelCount = 7;
    scene.SelIndex = 2;
    ASSERT_TRUE(RebuildMainGeosphere(scene, 6).ok());
    const TGeosphera& mesh = scene.live(0);
    EXPECT_EQ(mesh.vertices_num, 66050);
    EXPECT_EQ(mesh.faces_num / 3, 131072);
    EXPECT_EQ(mesh.nome, "Principal");
    EXPECT_EQ(mesh.raio, 5.0f);
    EXPECT_EQ(mesh.freq, 6);
    EXPECT_EQ(scene.Geospheres[0].size(), 3u);
    EXPECT_EQ(scene.LevelCount, 3);
    EXPECT_EQ(scene.SelIndex, 0);
    EXPECT_TRUE(scene.SymmetryOn);
    EXPECT_EQ(scene.HalfVertexCount, 33025);
    EXPECT_EQ(scene.Geospheres[2][1].nome, "other");
    EXPECT_EQ(mesh.vertex, mesh.v);
    expectMirroredLayout(mesh, 0);
    // Texture coordinates: one per vertex, the mirror half copying its partners'.
    ASSERT_EQ(mesh.map.size(), 66050u);
    ASSERT_EQ(mesh.vn.size(), 66050u);
    for (int i = 0; i < 33025; ++i) ASSERT_EQ(mesh.map[i], mesh.map[i + 33025]) << i;
    EXPECT_NE(mesh.map[100], mesh.map[200]);
    for (const TGLCoord& p : mesh.v) {
        const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        ASSERT_LE(r, 5.0f + 1e-4f);  // smoothing leaves it slightly inside the radius
        ASSERT_GT(r, 4.9f);
    }
}

TEST(Geosphere, FrequencyIsCappedAndNegativeBuildsFrequencyZero)
{
    RecordingServices services;
    Scene scene = oneElementScene(services);
    ASSERT_TRUE(CreateGeosphere(scene, -3, 1.0f).ok());
    EXPECT_EQ(scene.live(0).vertices_num, 26);
    EXPECT_EQ(scene.live(0).freq, 0);
    EXPECT_EQ(services.progressSteps, 1);
}

// A frequency beyond what 32-bit counts (or memory) hold: a message, and the
// scene exactly as it was.
TEST(Geosphere, OversizedFrequencyLeavesTheSceneAlone)
{
    RecordingServices services;
    Scene scene = oneElementScene(services);
    ASSERT_TRUE(CreateGeosphere(scene, 1, 1.0f).ok());
    const Tvertices before = scene.live(0).v;
    for (int frequency : {13, 40}) {
        const MeshResult result = CreateGeosphere(scene, frequency, 1.0f);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.message, kGeosphereMemoryError);
        EXPECT_EQ(scene.live(0).v, before);
        EXPECT_EQ(scene.live(0).freq, 1);
    }
}

// The generator step by step with the plain procedures -- copies, mirror,
// append with its adjacency -- must give the same mesh as the builder's
// in-place joins.
TEST(Geosphere, MatchesTheStepByStepBuild)
{
    const int levels = 3;
    const float radius = 5.0f;
    Scene plain;
    plain.MapType = 1;
    Axis3& axis = plain.MapAxis;
    TGeosphera h = BuildBaseSolid({0, 0, 0}, radius, 1, plain.MapType, axis, plain.AdjWidth);
    TGeosphera m = h;
    ASSERT_TRUE(MirrorMesh(m, h, 1, axis));
    AppendMesh(h, m, plain.AdjWidth);
    for (int level = 0; level < levels; ++level) {
        h.faces_num = int32_t(Round(h.faces_num / 2.0));
        h.vertices_num = int32_t(Round(h.vertices_num / 2.0));
        ASSERT_TRUE(SubdivideOnce(plain, h));
        for (int i = 0; i < h.vertices_num; ++i) {
            const TGLCoord unit = NormalizeVector(h.v[i]);
            h.v[i] = {unit[0] * radius, unit[1] * radius, unit[2] * radius};
        }
        TGeosphera copy = h;
        ASSERT_TRUE(MirrorMesh(h, copy, 1, axis));
        AppendMesh(h, copy, plain.AdjWidth);
        SmoothTriangles(h, h.vertices_num, h.faces_num / 3);
    }
    h.faces_num /= 2;
    h.vertices_num /= 2;
    CountTriangleValences(h);
    TGeosphera last;
    ASSERT_TRUE(MirrorMesh(h, last, 1, axis));
    AppendMesh(h, last, plain.AdjWidth);
    ComputeVertexNormals(h);

    RecordingServices services;
    Scene scene = oneElementScene(services);
    scene.MapType = 1;
    ASSERT_TRUE(CreateGeosphere(scene, levels, radius).ok());
    const TGeosphera& built = scene.live(0);
    ASSERT_EQ(built.vertices_num, h.vertices_num);
    EXPECT_EQ(built.v, Tvertices(h.v.begin(), h.v.begin() + h.vertices_num));
    EXPECT_EQ(built.f, h.f);
    EXPECT_EQ(built.map, Tuv(h.map.begin(), h.map.begin() + h.vertices_num));
    EXPECT_EQ(built.valencia, TSelect(h.valencia.begin(), h.valencia.begin() + h.vertices_num));
    EXPECT_EQ(built.vn, Tvertices(h.vn.begin(), h.vn.begin() + h.vertices_num));
    for (int i = 0; i < h.vertices_num; ++i) {
        ASSERT_TRUE(std::equal(built.adj[i].begin(), built.adj[i].end(), h.adj[i].begin())) << i;
    }
}

// The asset generator builds the default model into a fresh scene.
TEST(Geosphere, FreshSceneGetsItsElement)
{
    Scene scene;
    ASSERT_TRUE(CreateGeosphere(scene, 1, 5.0f).ok());
    ASSERT_EQ(scene.Geospheres.size(), 1u);
    ASSERT_EQ(scene.Geospheres[0].size(), 3u);
    EXPECT_EQ(scene.live(0).vertices_num, 82);
    EXPECT_EQ(scene.Geospheres[0][2].vertices_num, 13);  // the builder's scratch level: the base half
    scene.SelIndex = -1;
    EXPECT_EQ(CreateGeosphere(scene, 1, 5.0f).message, kNoElementError);
}

// Memory running out in the middle of a build: the message, and the
// element exactly as it was.
TEST(Geosphere, ExhaustedMemoryLeavesTheSceneAlone)
{
    struct ExhaustingServices : RecordingServices {
        void progressStep() override { throw std::bad_alloc(); }
    } services;
    Scene scene = oneElementScene(services);
    scene.live(0) = test::singleTriangle();
    scene.live(0).freq = 4;
    scene.SymmetryOn = false;
    scene.LevelCount = 5;
    for (MeshResult result : {CreateGeosphere(scene, 3, 1.0f), RebuildMainGeosphere(scene, 3)}) {
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(result.message, kGeosphereMemoryError);
    }
    EXPECT_EQ(scene.live(0).v, test::singleTriangle().v);
    EXPECT_EQ(scene.live(0).freq, 4);
    EXPECT_FALSE(scene.SymmetryOn);
    EXPECT_EQ(scene.LevelCount, 5);
    EXPECT_EQ(services.progressEnds, 2);  // the progress window is closed either way
}

}  // namespace
}  // namespace tavro
