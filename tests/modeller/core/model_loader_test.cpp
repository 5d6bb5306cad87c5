#include "model_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "model_file.h"
#include "model_test_support.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::ModelFileServices;
using test::TempDir;
namespace fs = std::filesystem;

fs::path dataFile(const std::string& name)
{
    const char* src = std::getenv("TAVRO_SOURCE_DIR");
    const fs::path root = src ? fs::path(src) : fs::path(__FILE__).parent_path() / "../../..";
    return root / "tests" / "data" / name;
}

using test::kTinyDefault;

struct LoaderTest : ::testing::Test {
    ModelFileServices services;
    Scene scene = test::modelStartupScene(services);
    TempDir dir;

    int load(const std::string& text, int kind = kLoadModelFile)
    {
        return LoadObject(scene, dir.write("in.file", text), kind, dir.path());
    }
    TGeosphera& mesh(int e = 0) { return scene.live(e); }
    std::vector<uint32_t> corners(int e = 0)
    {
        return {mesh(e).f.begin(), mesh(e).f.begin() + mesh(e).faces_num};
    }
};

TEST_F(LoaderTest, RoundTripKeepsEveryElement)
{
    test::putTetrahedron(scene, 0, "Principal");
    test::putTetrahedron(scene, 1, "Sphere1", 3);
    Scene original = scene;
    const fs::path file = dir.file("m.rvx");
    ASSERT_TRUE(WriteSceneFile(scene, file.string(), kWriteModelFile));

    // Numbers are read and written with '.' whatever the locale says.
    const std::string oldLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ModelFileServices fresh;
    Scene read = test::modelStartupScene(fresh);
    EXPECT_EQ(LoadObject(read, file, kLoadModelFile, dir.path()), 1);
    std::setlocale(LC_NUMERIC, oldLocale.c_str());

    EXPECT_TRUE(fresh.messages.empty());
    EXPECT_EQ(read.LastElement, 1);
    EXPECT_EQ(read.ElementCount, 2);
    for (int e = 0; e < 2; ++e) {
        SCOPED_TRACE(e);
        const TGeosphera& a = original.live(e);
        const TGeosphera& b = read.live(e);
        EXPECT_EQ(b.nome, a.nome);  // no trailing blank gained
        EXPECT_EQ(b.vertices_num, 4);
        EXPECT_EQ(b.faces_num, 12);
        EXPECT_EQ(std::vector<TGLCoord>(b.v.begin(), b.v.begin() + 4), a.v);
        EXPECT_EQ(std::vector<TGLUV>(b.map.begin(), b.map.begin() + 4), a.map);
        EXPECT_EQ(std::vector<uint32_t>(b.f.begin(), b.f.begin() + 12), a.f);
        EXPECT_EQ(test::adjRows(b.adj, 4), test::adjRows(a.adj, 4));
        EXPECT_EQ(b.cor, a.cor);
        TGLCoord c;
        ObjectCentroid(original, e, c);
        EXPECT_EQ(b.centro, c);
        EXPECT_EQ(b.tipo, 1);
        EXPECT_EQ(b.scale, (TGLCoord{1, 1, 1}));
        EXPECT_EQ(std::vector<TGLCoord>(b.vertex.begin(), b.vertex.end()), a.v);
        EXPECT_GE(b.map.size(), 4u);
        EXPECT_NEAR(b.vn[0][0] * b.vn[0][0] + b.vn[0][1] * b.vn[0][1] + b.vn[0][2] * b.vn[0][2], 1, 1e-5);
    }
    EXPECT_EQ(read.live(0).tex, 7u);
    EXPECT_EQ(fresh.blankTextures, std::vector<int>{1});
    // Saving the read scene again gives the same file: names stay as they were.
    EXPECT_EQ(SceneFileText(read, kWriteModelFile), TempDir::read(file));
}

// The five-element fixture: element 1's face "f 7 5 6" follows 4 + 1 counted
// vertex lines of element 0, so it becomes the corners 2, 0, 1.
TEST_F(LoaderTest, FiveElementsGetTheirOffsetsAndTextures)
{
    const fs::path file = dataFile("five_elements.rvx");
    SetElementPicture(scene, 0, "/pictures/wood.jpg");  // element 0 shows a picture file
    ASSERT_EQ(LoadObject(scene, file, kLoadModelFile, dir.path()), 1);
    EXPECT_EQ(scene.LastElement, 4);
    EXPECT_EQ(scene.ElementCount, 5);
    ASSERT_EQ(scene.Geospheres.size(), 5u);
    EXPECT_EQ(mesh(0).nome, "Principal");
    EXPECT_EQ(mesh(0).cor, (TRGB32{127, 127, 153, 178}));
    EXPECT_EQ(corners(0), (std::vector<uint32_t>{0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3}));
    for (int e = 1; e <= 4; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(mesh(e).nome, "Sphere" + std::to_string(e));
        EXPECT_EQ(corners(e), (std::vector<uint32_t>{2, 0, 1}));
        EXPECT_EQ(mesh(e).cor, (TRGB32{uint8_t(30 * e), uint8_t(20 * e), uint8_t(10 * e), 255}));
        EXPECT_EQ(mesh(e).v[1], (TGLCoord{float(3 * e + 1), 0, 0}));
        EXPECT_EQ(scene.TexturePixels[size_t(e)][0], AByte(672 * 273 * 3, 255));
        EXPECT_EQ(ElementPicture(scene, e), "circ" + std::to_string(e) + ".bmp");
        EXPECT_EQ(mesh(e).tex, 9u + e);
        EXPECT_EQ(services.loadedTextures[size_t(e - 1)],
                  (dir.path() / ("circ" + std::to_string(e) + ".bmp")).string());
    }
    EXPECT_EQ(services.blankTextures, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(scene.CurrentTex, 13);
    EXPECT_EQ(scene.TextureFileName, "circ4.bmp");
    EXPECT_EQ(scene.TexturePixels.size(), 5u);
    EXPECT_EQ(scene.TexturePictures.size(), 5u);
    EXPECT_EQ(ElementPicture(scene, 0), "/pictures/wood.jpg");

    // Each read of a G-group file adds G - 1 slots.
    ASSERT_EQ(LoadObject(scene, file, kLoadModelFile, dir.path()), 1);
    EXPECT_EQ(scene.ElementCount, 9);
    // A one-element file afterwards keeps the slots but shows one element.
    ASSERT_EQ(load(kTinyDefault), 1);
    EXPECT_EQ(scene.LastElement, 0);
    EXPECT_EQ(scene.ElementCount, 9);
    EXPECT_EQ(mesh(3).nome, "Sphere3");
}

// A saved scene of several elements reads back as it was written: saved
// again, the same bytes; read again, the same elements.  (Guards the rule
// that an empty line counts as a vertex or texture line behind those blocks
// and nowhere else.)
TEST_F(LoaderTest, SavedScenesReadBackByteForByte)
{
    const auto withoutCentres = [](const std::string& text) {
        std::string out;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at) + 1;
            if (text.compare(at, 3, "ce ") != 0) out += text.substr(at, end - at);
            at = end;
        }
        return out;
    };
    ASSERT_EQ(LoadObject(scene, dataFile("five_elements.rvx"), kLoadModelFile, dir.path()), 1);
    const std::string saved = SceneFileText(scene, kWriteModelFile);
    // The fixture's centre lines were written by hand; the rest is the writer's.
    EXPECT_EQ(withoutCentres(saved), withoutCentres(TempDir::read(dataFile("five_elements.rvx"))));

    ModelFileServices fresh;
    Scene again = test::modelStartupScene(fresh);
    ASSERT_EQ(LoadObject(again, dir.write("saved.rvx", saved), kLoadModelFile, dir.path()), 1);
    EXPECT_EQ(SceneFileText(again, kWriteModelFile), saved);
    ASSERT_EQ(again.LastElement, 4);
    for (int e = 0; e <= 4; ++e) {
        SCOPED_TRACE(e);
        const TGeosphera& a = scene.live(e);
        const TGeosphera& b = again.live(e);
        EXPECT_EQ(b.nome, a.nome);
        EXPECT_EQ(b.vertices_num, a.vertices_num);
        EXPECT_EQ(b.faces_num, a.faces_num);
        EXPECT_EQ(b.v, a.v);
        EXPECT_EQ(b.map, a.map);
        EXPECT_EQ(b.f, a.f);
        EXPECT_EQ(test::adjRows(b.adj, size_t(b.vertices_num)), test::adjRows(a.adj, size_t(a.vertices_num)));
        EXPECT_EQ(b.cor, a.cor);
    }
}

// The shipped default model: read as start-up reads it, then written back.
TEST_F(LoaderTest, DefaultModelReadsAndWritesBackUnchanged)
{
    const char* program = std::getenv("TAVRO_PROGRAM_DIR");
    if (program == nullptr) GTEST_SKIP() << "TAVRO_PROGRAM_DIR is set by ctest";
    const fs::path ball = fs::path(program) / kDefaultModelName;
    const std::string shipped = TempDir::read(ball);
    ASSERT_EQ(shipped.rfind("# Tavro 3D model\r\n# \r\n\r\ng Principal \r\n# 66050 vertices\r\n\r\nv ", 0),
              0u);
    EXPECT_EQ(shipped.find("\ncr "), std::string::npos);
    EXPECT_NE(shipped.find("\r\n\r\n# 131072 faces\r\n\r\nf "), std::string::npos);

    const TRGB32 colour = mesh().cor;
    ASSERT_EQ(LoadObject(scene, ball, kLoadModelFile, program), 1);
    EXPECT_TRUE(services.messages.empty());
    const TGeosphera& m = mesh();
    EXPECT_EQ(m.nome, "Principal");
    EXPECT_EQ(m.vertices_num, 66050);
    EXPECT_EQ(m.faces_num, 393216);
    EXPECT_EQ(m.tipo, 1);
    EXPECT_EQ(m.tex, 7u);
    EXPECT_EQ(m.cor, colour);
    EXPECT_EQ(m.centro, (TGLCoord{0, 0, 0}));
    EXPECT_EQ(scene.LastElement, 0);
    ASSERT_GE(m.adj.size(), 66050u);
    for (size_t i = 0; i < 66050; ++i) ASSERT_EQ(m.adj[i].size(), 6u) << i;
    // Normals recomputed from the faces point outward, at unit length (a
    // vertex whose corners the seam weld moved away has none).
    for (size_t i = 0; i < 66050; ++i) {
        if (m.adj[i][0] == kEmptySlot) continue;
        const TGLCoord& p = m.v[i];
        const TGLCoord& n = m.vn[i];
        ASSERT_GT(p[0] * n[0] + p[1] * n[1] + p[2] * n[2], 0) << i;
        ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1, 1e-4) << i;
    }
    // Mirrored layout: vertex i + 33025 is (x, y, -z) of vertex i.
    for (size_t i = 1; i <= 33024; ++i) {
        const TGLCoord& a = m.v[i];
        ASSERT_EQ(m.v[i + 33025], (TGLCoord{a[0], a[1], -a[2]})) << i;
    }
    // Written back, the file gains only the colour and centre lines.
    TGLCoord centre;
    ObjectCentroid(scene, 0, centre);
    std::string extra = "cr 153\r\ncg 127\r\ncb 127\r\nca 178\r\nce ";
    appendFixed10(extra, centre[0]);
    extra += ' ';
    appendFixed10(extra, centre[1]);
    extra += ' ';
    appendFixed10(extra, centre[2]);
    extra += "\r\n";
    std::string expected = shipped;
    expected.insert(expected.find("# 66050 vertices"), extra);
    EXPECT_TRUE(SceneFileText(scene, kWriteModelFile) == expected);
}

TEST_F(LoaderTest, FaceFormsAndFans)
{
    const std::string verts = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0 0\nvt 0 0\nvn 0 0 1\n";
    struct Case {
        const char* faces;
        std::vector<uint32_t> corners;
    } cases[] = {
        {"f 1 2 3 4 5\n", {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"f 1/1/1 2/2/2 3/3/3\n", {0, 1, 2}},
        {"f 1/1 2/1 3/1\n", {0, 1, 2}},
        {"f 1//1 2//1 3//1\n", {0, 1, 2}},
        {"f -5 -4 -3\n", {0, 1, 2}},            // relative to the last vertex
        {"f 1 2 3 \nf 1 2\n", {0, 1, 2}},       // a closing blank; two corners make nothing
        {"f  1\t2 \t 3/1/1  \t\n", {0, 1, 2}},  // runs of blanks and tabs are one separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faces);
        ASSERT_EQ(load(verts + c.faces, kLoadObj), 1);
        EXPECT_EQ(corners(), c.corners);
        EXPECT_EQ(mesh().vertices_num, 5);
        EXPECT_EQ(mesh().tipo, 2);
        EXPECT_EQ(mesh().map.size(), 5u);  // one per vertex
        EXPECT_TRUE(services.messages.empty());
    }
    EXPECT_EQ(scene.AdjWidth, 15);
}

TEST_F(LoaderTest, ColourLinesKeepTheLowEightBits)
{
    ASSERT_EQ(load(std::string(kTinyDefault) + "cr 300\ncg -1\ncb 7\nca 0\n"), 1);
    EXPECT_EQ(mesh().cor, (TRGB32{7, 255, 44, 0}));
}

TEST_F(LoaderTest, ParameterVertexIsUnknownFormat)
{
    const Scene before = scene;
    dir.write(kDefaultModelName, kTinyDefault);
    EXPECT_EQ(load("# obj\nv 0 0 0\nvp 0.5 0.5\nf 1 1 1\n", kLoadObj), 0);
    EXPECT_EQ(services.messages, std::vector<std::string>{"Unknown Format"});
    EXPECT_EQ(services.buttons, std::vector<DialogButton>{DialogButton::Cancel});
    EXPECT_EQ(mesh().vertices_num, before.live(0).vertices_num);  // nothing read, no fallback
    EXPECT_EQ(scene.AdjWidth, 6);
}

// "call" is the OBJ file-inclusion statement; its "ca" makes it an alpha line
// that does not convert, so the default model is read in its place.
TEST_F(LoaderTest, FileInclusionFailsAndReadsTheDefaultModel)
{
    dir.write(kDefaultModelName, kTinyDefault);
    EXPECT_EQ(load("v 0 0 0\nv 1 0 0\nv 0 1 0\ncall other.obj\nf 1 2 3\n", kLoadObj), 0);
    EXPECT_EQ(services.messages, std::vector<std::string>{"Error Loading Object! Error 57"});
    EXPECT_EQ(services.buttons, std::vector<DialogButton>{DialogButton::Ok});
    EXPECT_EQ(mesh().nome, "Principal");
    EXPECT_EQ(mesh().vertices_num, 3);
    EXPECT_EQ(mesh().tipo, 1);  // the default model is a model file
    EXPECT_EQ(corners(), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(LoaderTest, MissingDefaultModelIsTriedOnce)
{
    EXPECT_EQ(LoadObject(scene, dir.file("nothing.rvx"), kLoadModelFile, dir.path()), 0);
    EXPECT_EQ(services.messages, std::vector<std::string>(2, "Error Loading Object! Error 57"));
    EXPECT_EQ(mesh().vertices_num, 0);  // start-up goes on with an empty element 0
    EXPECT_EQ(mesh().nome, "Principal");
}

// Input the counting pass cannot vouch for takes the error path; the scene
// keeps what it had.
TEST_F(LoaderTest, BadInputTakesTheErrorPathAndKeepsTheScene)
{
    const std::string v3 = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        const char* name;
        std::string text;
        int kind;
    } cases[] = {
        {"face beyond the element", v3 + "f 1 2 4\n", kLoadObj},
        {"face number 0", v3 + "f 0 1 2\n", kLoadObj},
        {"relative number before the first vertex", v3 + "f -1 -2 -4\n", kLoadObj},
        {"corner with a sign only", v3 + "f 1 +-2 3\n", kLoadObj},
        {"corner that is no number", v3 + "f 1 x 3\n", kLoadObj},
        {"vertex with two numbers", "v 0 0\n" + v3 + "f 1 2 3\n", kLoadObj},
        {"vertex number with a comma", "v 0,5 0 0\n" + v3, kLoadObj},
        {"normal that is no number", v3 + "vn 0 0 x\nf 1 2 3\n", kLoadObj},
        {"normal beyond every range", v3 + "vn 1e999 0 0\nf 1 2 3\n", kLoadObj},
        {"normal with two numbers", v3 + "vn 0 0\nf 1 2 3\n", kLoadObj},
        {"model element without vertex lines", "g A \nf 1 1 1\n", kLoadModelFile},
        {"faces beyond every vertex of the file", "g A \n" + v3 + "\ng B \nv 0 0 0\nf 1 2 5\n", kLoadObj},
        {"no faces", v3, kLoadObj},
        {"model file with faces of another element", "g A \n" + v3 + "\nf 1 2 3\ng B \nv 0 0 0\n\nf 1 2 3\n",
         kLoadModelFile},
        {"more a lines than vertices", "g A \n" + v3 + "f 1 2 3\na 0\na 1\na 2\na 0\n", kLoadObj},
        {"adjacency naming no corner", "g A \n" + v3 + "\nf 1 2 3\na 0\na 1\na 7\n", kLoadModelFile},
        {"adjacency below -1", "g A \n" + v3 + "\nf 1 2 3\na 0\na -2\na 2\n", kLoadModelFile},
        {"missing file", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.messages.clear();
        const Scene before = scene;
        const int result =
            c.kind < 0 ? LoadObject(scene, dir.file("none"), 1, dir.path()) : load(c.text, c.kind);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(services.messages, std::vector<std::string>(2, "Error Loading Object! Error 57"));
        EXPECT_EQ(mesh().vertices_num, before.live(0).vertices_num);
        EXPECT_EQ(mesh().f, before.live(0).f);
        EXPECT_EQ(scene.LastElement, before.LastElement);
    }
}

TEST_F(LoaderTest, OddButHarmlessInputIsReadSafely)
{
    // Data ahead of the first "g" belongs to the first group, as counted.
    ASSERT_EQ(load("v 0 0 0\nv 1 0 0\nv 0 1 0\ng First\nf 1 2 3\n", kLoadObj), 1);
    EXPECT_EQ(mesh().nome, "First");
    EXPECT_EQ(mesh().v[2], (TGLCoord{0, 1, 0}));
    EXPECT_EQ(corners(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh().map.size(), 3u);  // no "vt": one coordinate per vertex all the same

    // Extra numbers on a vertex line (OBJ w or colours) are ignored; lines
    // are read whole, however long.
    const std::string longComment = "# " + std::string(3 << 20, 'x') + "\n";
    ASSERT_EQ(load(longComment + "v 1 2 3 1.0\nv 4 5 6 0.5 0.5 0.5\nv 7 8 9\nf 1 2 3 " +
                       std::string(400, '4') + "\n",
                   kLoadObj),
              0);  // the long corner is a number beyond the element
    services.messages.clear();
    ASSERT_EQ(load(longComment + "v 1 2 3 1.0\nv 4 5 6 0.5 0.5 0.5\nv 7 8 9\nf 1 2 3", kLoadObj), 1);
    EXPECT_EQ(mesh().v[0], (TGLCoord{1, 2, 3}));
    EXPECT_EQ(mesh().v[1], (TGLCoord{4, 5, 6}));
    EXPECT_TRUE(services.messages.empty());

    // A name is what fits in 255 characters after "g ".
    ASSERT_EQ(
        load("g " + std::string(300, 'n') + "\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", kLoadObj), 1);
    EXPECT_EQ(mesh().nome, std::string(253, 'n'));

    // Rows read from "a" lines keep their own width.
    ASSERT_EQ(
        load("g W \nv 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 3\na 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1\n"
             "a 1\na 2 -1\n"),
        1);
    EXPECT_EQ(mesh().adj[0].size(), 15u);
    EXPECT_EQ(mesh().adj[1].size(), 1u);
    EXPECT_EQ(mesh().adj[2].size(), 2u);
}

TEST_F(LoaderTest, AdjacencyIsRebuiltWithoutALines)
{
    ASSERT_EQ(load("g M \nv 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 3\nf 3 2 1\n"), 1);
    EXPECT_EQ(scene.AdjWidth, 6);  // a model file keeps the width
    EXPECT_EQ(mesh().adj[0].size(), 6u);
    EXPECT_EQ(mesh().adj[0][0], 0u);
    EXPECT_EQ(mesh().adj[0][1], 5u);
    ASSERT_EQ(load("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", kLoadCubeSphere), 1);
    EXPECT_EQ(scene.AdjWidth, 15);
    EXPECT_EQ(mesh().adj[0].size(), 15u);
    EXPECT_EQ(mesh().tipo, 3);
}

TEST_F(LoaderTest, OpenAndImportFinishTheScene)
{
    scene.Geospheres[0].resize(6);
    scene.LevelCount = 5;
    scene.SelIndex = 3;  // beyond what the file holds
    scene.SymmetryOn = false;
    const fs::path file = dir.write("m.rvx", kTinyDefault);
    EXPECT_FALSE(OpenModel(scene, "", dir.path()));
    EXPECT_EQ(scene.LevelCount, 5);
    ASSERT_TRUE(OpenModel(scene, file.string(), dir.path()));
    EXPECT_EQ(scene.LevelCount, 3);
    EXPECT_EQ(scene.Geospheres[0].size(), 3u);
    EXPECT_EQ(scene.SelIndex, 0);
    EXPECT_EQ(scene.HalfVertexCount, 2);  // Round(3 / 2), ties to even
    EXPECT_EQ(mesh().fixapos, 2);
    EXPECT_TRUE(scene.SymmetryOn);
    EXPECT_EQ(mesh().tex, 7u);

    const fs::path obj = dir.write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3 4\n");
    ASSERT_TRUE(ImportModel(scene, obj.string(), dir.path()));
    EXPECT_FALSE(scene.SymmetryOn);
    EXPECT_EQ(scene.HalfVertexCount, 2);
    EXPECT_EQ(corners(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

// A file read ahead (on another thread at start-up) and put into the scene
// later gives what reading it in place gives: the same meshes, slots,
// messages and fallback.
TEST_F(LoaderTest, ReadingAheadMatchesReadingInPlace)
{
    dir.write(kDefaultModelName, kTinyDefault);
    const std::string v3 = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        const char* name;
        std::string text;  // empty: no such file
        int kind;
        int elements;  // ElementCount after it: only a file read adds slots
    } cases[] = {
        {"two groups", "g A \n" + v3 + "f 1 2 3\ng B \n" + v3 + "f 4 5 6\n", kLoadObj, 2},
        {"model file with rows", kTinyDefault, kLoadModelFile, 1},
        {"model file with wide rows", "g W \n" + v3 + "\nf 1 2 3\na 0 -1 -1 -1 -1 -1 -1\na 1\na 2\n",
         kLoadModelFile, 1},
        {"unknown format", "v 0 0 0\nvp 0.5 0.5\n", kLoadObj, 1},
        {"unknown format behind a bad line", "v 0,5 0 0\nvp 0.5 0.5\n", kLoadObj, 1},
        {"fails after three groups", "g A \n" + v3 + "g B \n" + v3 + "g C \nf 1 2 9\n", kLoadObj, 1},
        {"missing file", "", kLoadModelFile, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = c.text.empty() ? dir.file("none") : dir.write("in.file", c.text);
        ModelFileServices inPlaceServices, aheadServices;
        Scene inPlace = test::modelStartupScene(inPlaceServices);
        Scene ahead = test::modelStartupScene(aheadServices);
        const int r1 = LoadObject(inPlace, file, c.kind, dir.path());
        const int r2 = LoadObject(ahead, ReadModelFile(file, c.kind), dir.path());
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(inPlaceServices.messages, aheadServices.messages);
        EXPECT_EQ(inPlace.ElementCount, c.elements);
        EXPECT_EQ(ahead.ElementCount, c.elements);
        EXPECT_EQ(inPlace.LastElement, ahead.LastElement);
        EXPECT_EQ(inPlace.AdjWidth, ahead.AdjWidth);
        ASSERT_EQ(inPlace.Geospheres.size(), ahead.Geospheres.size());
        for (int e = 0; e <= inPlace.LastElement; ++e) {
            const TGeosphera& a = inPlace.live(e);
            const TGeosphera& b = ahead.live(e);
            EXPECT_EQ(a.nome, b.nome);
            EXPECT_EQ(a.tipo, b.tipo);
            EXPECT_EQ(a.v, b.v);
            EXPECT_EQ(a.vn, b.vn);
            EXPECT_EQ(a.f, b.f);
            ASSERT_EQ(a.adj.size(), b.adj.size());
            for (size_t r = 0; r < a.adj.size(); ++r)
                EXPECT_TRUE(std::equal(a.adj[r].begin(), a.adj[r].end(), b.adj[r].begin(), b.adj[r].end()));
        }
    }
}

}  // namespace
}  // namespace tavro
