#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavro
