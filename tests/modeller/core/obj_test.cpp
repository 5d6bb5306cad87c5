#include <gtest/gtest.h>

#include "mesh_utils.h"
#include "model_file.h"
#include "model_loader.h"
#include "model_test_support.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::ModelFileServices;
using test::TempDir;

// Export then import: same elements, faces, colours and names; each element
// gains the vertex that the empty line after its vertex block adds.
TEST(Obj, ExportThenImportKeepsFacesColoursAndNames)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    test::putTetrahedron(s, 0, "Principal");
    test::putTetrahedron(s, 1, "Sphere1", 3);
    s.live(1).cor = TRGB32{1, 2, 3, 4};
    ComputeVertexNormals(s.live(0));
    ComputeVertexNormals(s.live(1));
    TempDir dir;
    const std::string written = ExportCommand(s, dir.file("scene").string());
    ASSERT_EQ(written, dir.file("scene.obj").string());

    ModelFileServices fresh;
    Scene read = test::modelStartupScene(fresh);
    ASSERT_TRUE(ImportModel(read, written, dir.path()));
    EXPECT_TRUE(fresh.messages.empty());
    EXPECT_EQ(read.LastElement, 1);
    EXPECT_EQ(read.AdjWidth, 15);
    for (int e = 0; e < 2; ++e) {
        SCOPED_TRACE(e);
        const TGeosphera& a = s.live(e);
        const TGeosphera& b = read.live(e);
        EXPECT_EQ(b.nome, a.nome);
        EXPECT_EQ(b.cor, a.cor);
        EXPECT_EQ(b.tipo, 2);
        EXPECT_EQ(b.vertices_num, 5);
        EXPECT_EQ(b.faces_num, 12);
        EXPECT_EQ(std::vector<uint32_t>(b.f.begin(), b.f.begin() + 12), a.f);
        EXPECT_EQ(std::vector<TGLCoord>(b.v.begin(), b.v.begin() + 4), a.v);
        EXPECT_EQ(std::vector<TGLUV>(b.map.begin(), b.map.begin() + 4), a.map);
        EXPECT_GE(b.adj.size(), 5u);
        EXPECT_EQ(b.adj[0].size(), 15u);
        EXPECT_EQ(b.adj[4][0], kEmptySlot);  // the added vertex has no corner
    }

    // Every corner's normal number names a "vn" line: one per vertex, the
    // element's vertex normals, counted over the file like the vertices.
    const std::string text = TempDir::read(written);
    size_t vnLines = 0, at = 0;
    while ((at = text.find("\nvn ", at)) != std::string::npos) ++vnLines, ++at;
    EXPECT_EQ(vnLines, 8u);
    std::string firstNormal = "vn ";
    for (int k = 0; k < 3; ++k) {
        appendFixed10(firstNormal, s.live(1).vn[0][size_t(k)]);
        firstNormal += k < 2 ? " " : "\r\n";
    }
    EXPECT_NE(text.find("\r\n\r\n" + firstNormal), std::string::npos);   // element 1's block starts so
    EXPECT_NE(text.find("f 5/5/5 7/7/7 6/6/6\r\n"), std::string::npos);  // element 1's first face, as before
}

// A plain OBJ file: no groups, no empty lines, one quad.
TEST(Obj, QuadWithoutGroupsIsOneElementOfTwoTriangles)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    TempDir dir;
    const auto file = dir.write("quad.obj",
                                "# comment\no Quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\n"
                                "vt 1 1\nvt 0 1\nvn 0 0 1\ns off\nusemtl none\nf 1/1/1 2/2/1 3/3/1 4/4/1\n");
    ASSERT_EQ(LoadObject(s, file, kLoadObj, dir.path()), 1);
    const TGeosphera& m = s.live(0);
    EXPECT_EQ(m.vertices_num, 4);
    EXPECT_EQ(std::vector<uint32_t>(m.f.begin(), m.f.begin() + m.faces_num),
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(m.map[2], (TGLUV{1, 1}));
    EXPECT_EQ(m.vn[0], (TGLCoord{0, 0, 1}));  // recomputed from the faces
    EXPECT_EQ(m.nome, "Principal");           // no "g" line: the name stays
    EXPECT_EQ(s.AdjWidth, 15);
    EXPECT_EQ(s.LastElement, 0);
}

struct ObjFormsTest : ::testing::Test {
    ModelFileServices services;
    Scene scene = test::modelStartupScene(services);
    TempDir dir;

    int import(const std::string& text)
    {
        return LoadObject(scene, dir.write("in.obj", text), kLoadObj, dir.path());
    }
    std::vector<uint32_t> corners(int e = 0)
    {
        const TGeosphera& m = scene.live(e);
        return {m.f.begin(), m.f.begin() + m.faces_num};
    }
};

// Two blanks after "v", tabs, runs of blanks and blanks at the end of a
// line all read as one separator, in vertex, normal, texture, centre and
// face lines alike.
TEST_F(ObjFormsTest, RunsOfBlanksAndTabsAreOneSeparator)
{
    const std::vector<TGLCoord> positions = {{0, 0, 0}, {1.5f, 0, -2}, {0, 1, 0.25f}};
    const std::string cases[] = {
        "v  0 0 0\nv  1.5 0 -2\nv  0 1 0.25\nvt  0.5 1\nvn  0 0 1\nce  1 2 3\nf  1 2 3\n",
        "v\t0\t0\t0\nv\t1.5\t0\t-2\nv\t0\t1\t0.25\nvt\t0.5\t1\nvn\t0 0 1\nce\t1\t2\t3\nf\t1\t2\t3\n",
        "v   0    0  0   \nv 1.5 \t 0  -2 \nv 0 1 0.25\t\nvt 0.5   1 \nvn 0  0  1 \nce 1  2  3 \nf 1   2  3  "
        "\n",
        "v +0 +0 0\nv 1.5e0 0 -2.\nv 0 1 2.5e-1\r\nvt .5 1\r\nvn 5. .5 -0 1\r\nvn 1e-3 +2 3E2\r\nce 1 2 "
        "3\r\nf 1/1 2/1 3/1\r\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        services.messages.clear();
        ASSERT_EQ(import(text), 1);
        EXPECT_TRUE(services.messages.empty());
        const TGeosphera& m = scene.live(0);
        EXPECT_EQ(m.vertices_num, 3);
        EXPECT_EQ(std::vector<TGLCoord>(m.v.begin(), m.v.begin() + 3), positions);
        EXPECT_EQ(m.map[0], (TGLUV{0.5f, 1}));
        EXPECT_EQ(m.centro, (TGLCoord{1, 2, 3}));
        EXPECT_EQ(corners(), (std::vector<uint32_t>{0, 1, 2}));
    }
}

// Most exporters list vertices once for the whole file and let later
// groups' faces name them.  Each group with faces becomes an element of the
// vertices its faces use, renumbered in file order, with the texture
// coordinate of the same number; a group without faces gives no element.
TEST_F(ObjFormsTest, GroupsSharingOneVertexListAreSplit)
{
    const std::string vertices =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
        "vt 0 0\nvt 0.1 0\nvt 0.2 0\nvt 0.3 0\nvt 0.4 0\nvt 0.5 0\n";
    const std::string faces = "g Left\nusemtl a\nf 1/1 2/2 3/3 4/4\ng Right\nf 2//1 5//1 6//1 3//1\n";
    const std::string files[] = {
        "g default\n" + vertices + faces,  // vertices in a group of their own
        vertices + faces,                  // vertices ahead of the first group
        vertices + "o Mesh\n" + faces,
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text);
        ASSERT_EQ(import(text), 1);
        EXPECT_TRUE(services.messages.empty());
        ASSERT_EQ(scene.LastElement, 1);
        const TGeosphera& left = scene.live(0);
        const TGeosphera& right = scene.live(1);
        EXPECT_EQ(left.nome, "Left");
        EXPECT_EQ(right.nome, "Right");
        EXPECT_EQ(left.vertices_num, 4);
        EXPECT_EQ(right.vertices_num, 4);
        EXPECT_EQ(corners(0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        // Right uses vertices 2, 3, 5, 6 of the file: 0, 1, 2, 3 of its own.
        EXPECT_EQ(corners(1), (std::vector<uint32_t>{0, 2, 3, 0, 3, 1}));
        EXPECT_EQ(std::vector<TGLCoord>(right.v.begin(), right.v.begin() + 4),
                  (std::vector<TGLCoord>{{1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}));
        EXPECT_EQ(std::vector<TGLUV>(right.map.begin(), right.map.begin() + 4),
                  (std::vector<TGLUV>{{0.1f, 0}, {0.2f, 0}, {0.4f, 0}, {0.5f, 0}}));
        EXPECT_EQ(right.tipo, 2);
        EXPECT_GE(right.adj.size(), 4u);
        EXPECT_EQ(right.adj[0].size(), 15u);
        EXPECT_EQ(scene.AdjWidth, 15);
    }
}

// Groups with vertex blocks of their own but no empty line behind them:
// face numbers still count the vertex lines of the groups before.
TEST_F(ObjFormsTest, GroupsWithoutEmptyLinesGetTheirOwnVertices)
{
    ASSERT_EQ(import("g A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng B\nv 5 0 0\nv 6 0 0\nv 5 1 0\nf 4 6 5\n"),
              1);
    ASSERT_EQ(scene.LastElement, 1);
    EXPECT_EQ(scene.live(1).vertices_num, 3);
    EXPECT_EQ(corners(1), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(scene.live(1).v[0], (TGLCoord{5, 0, 0}));
}

// Exporters and test files often put an empty line after "g": it must not
// open a second, empty group (which refused the file or lost the name).
TEST_F(ObjFormsTest, EmptyLineAfterGroupLineHasNoEffect)
{
    const std::string cube =
        "v -1 -1 1\nv 1 -1 1\nv -1 1 1\nv 1 1 1\nv -1 1 -1\nv 1 1 -1\nv -1 -1 -1\nv 1 -1 -1\n"
        "f 1 2 4 3\nf 3 4 6 5\nf 5 6 8 7\nf 7 8 2 1\nf 2 8 6 4\nf 7 1 3 5\n";
    const std::string second = "v 5 0 0\nv 6 0 0\nv 5 1 0\nf 9 10 11\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"cube", "g cube\n\n" + cube, {"cube"}},
        {"several empty lines, CR LF", "# cube\r\ng cube\r\n\r\n\r\n" + cube, {"cube"}},
        {"two groups", "g cube\n\n" + cube + "g tri\n\n" + second, {"cube", "tri"}},
        {"empty line after an object line", "o cube\n\ng cube\n\n" + cube, {"cube"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.messages.clear();
        ASSERT_EQ(import(c.text), 1);
        EXPECT_TRUE(services.messages.empty());
        ASSERT_EQ(scene.LastElement, int(c.names.size()) - 1);
        for (size_t e = 0; e < c.names.size(); ++e) EXPECT_EQ(scene.live(int(e)).nome, c.names[e]);
        EXPECT_EQ(scene.live(0).vertices_num, 8);
        EXPECT_EQ(scene.live(0).faces_num, 3 * 12);
        EXPECT_EQ(corners(0)[3 * 11 + 2], 4u);  // the last triangle (7, 3, 5) of the last quad
    }
}

// Lines are read whole: a 66-corner polygon, far longer than 255
// characters, gives its 64 triangles.
TEST_F(ObjFormsTest, LongFaceLinesKeepEveryCorner)
{
    std::string text;
    std::string face = "f";
    for (int i = 0; i < 66; ++i) {
        text += "v " + std::to_string(i) + ".000000 " + std::to_string(i % 7) + ".000000 0.000000\n";
        face += " " + std::to_string(i + 1) + "/" + std::to_string(i + 1) + "/" + std::to_string(i + 1);
    }
    ASSERT_GT(face.size(), 255u);
    ASSERT_EQ(import(text + face + "\n"), 1);
    EXPECT_EQ(scene.live(0).faces_num, 3 * 64);
    EXPECT_EQ(corners().back(), 65u);
}

}  // namespace
}  // namespace tavro
