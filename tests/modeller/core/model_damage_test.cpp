// A bad file never damages or replaces the user's model: files cut short
// or with blocks that lost lines are refused, reads that give no model are
// failures, and a failed Open or Import leaves the scene as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mesh_utils.h"
#include "model_file.h"
#include "model_loader.h"
#include "model_test_support.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::ModelFileServices;
using test::TempDir;

using test::kTinyDefault;

struct DamageTest : ::testing::Test {
    ModelFileServices services;
    Scene scene = test::modelStartupScene(services);
    TempDir dir;

    DamageTest()
    {
        dir.write(kDefaultModelName, kTinyDefault);
        // The user's model: two tetrahedra; the second one's rows are
        // exactly full (three corners each), so its last row ends in a
        // two-digit corner ("a 5 8 11").
        test::putTetrahedron(scene, 0, "Principal");
        test::putTetrahedron(scene, 1, "Sphere1", 3);
        BuildCornerAdjacency(scene.live(1), 3);
        scene.Geospheres[0].resize(5);  // undo levels
        scene.LevelCount = 5;
        scene.SymmetryOn = true;
    }

    // The parts of the scene a failed command must leave alone.
    struct Snapshot {
        std::vector<TGeosphera> live;
        size_t levels = 0;
        int32_t lastElement = 0, elementCount = 0, levelCount = 0;
        bool symmetry = false, texPanelFresh = false;
        int32_t adjWidth = 0;
    };
    Snapshot snapshot() const
    {
        Snapshot s;
        for (int e = 0; e <= scene.LastElement; ++e) s.live.push_back(scene.live(e));
        s.levels = scene.Geospheres[0].size();
        s.lastElement = scene.LastElement;
        s.elementCount = scene.ElementCount;
        s.levelCount = scene.LevelCount;
        s.symmetry = scene.SymmetryOn;
        s.texPanelFresh = scene.TexPanelFresh;
        s.adjWidth = scene.AdjWidth;
        return s;
    }
    void expectUnchanged(const Snapshot& before)
    {
        const Snapshot now = snapshot();
        ASSERT_EQ(now.live.size(), before.live.size());
        for (size_t e = 0; e < now.live.size(); ++e) {
            const TGeosphera &a = before.live[e], &b = now.live[e];
            EXPECT_EQ(b.nome, a.nome);
            EXPECT_EQ(b.vertices_num, a.vertices_num);
            EXPECT_EQ(b.faces_num, a.faces_num);
            EXPECT_EQ(b.v, a.v);
            EXPECT_EQ(b.f, a.f);
            EXPECT_EQ(b.map, a.map);
            EXPECT_EQ(test::adjRows(b.adj, b.adj.size()), test::adjRows(a.adj, a.adj.size()));
            EXPECT_EQ(b.tipo, a.tipo);
        }
        EXPECT_EQ(now.levels, before.levels);
        EXPECT_EQ(now.lastElement, before.lastElement);
        EXPECT_EQ(now.elementCount, before.elementCount);
        EXPECT_EQ(now.levelCount, before.levelCount);
        EXPECT_EQ(now.symmetry, before.symmetry);
        EXPECT_EQ(now.texPanelFresh, before.texPanelFresh);
        EXPECT_EQ(now.adjWidth, before.adjWidth);
    }
};

// The saved scene cut at every byte: only cuts after the last meaningful
// line of the file, or of its first element, still read (the format counts
// no elements); every other cut is refused with one "Error 57" and leaves
// the scene as it was.
TEST_F(DamageTest, ModelFileCutAnywhereIsRefused)
{
    const std::string text = SceneFileText(scene, kWriteModelFile);
    const size_t secondElement = text.find("g Sphere1 ");
    ASSERT_NE(secondElement, std::string::npos);
    ASSERT_NE(text.find("\r\na 5 8 11\r\n"), std::string::npos);  // the last row, full
    const auto meaningfulEnd = [](size_t end) { return std::vector<size_t>{end, end - 1, end - 2}; };
    std::vector<size_t> readable = meaningfulEnd(text.size());
    for (size_t n : meaningfulEnd(secondElement)) readable.push_back(n);

    for (size_t n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE(testing::Message()
                     << "cut at " << n << " after \"" << text.substr(n > 12 ? n - 12 : 0, 12) << "\"");
        const auto file = dir.write("cut.rvx", text.substr(0, n));
        const bool expectRead = std::find(readable.begin(), readable.end(), n) != readable.end();
        const Snapshot before = snapshot();
        services.messages.clear();
        const bool changed = OpenModel(scene, file.string(), dir.path());
        if (expectRead) {
            EXPECT_TRUE(changed);
            EXPECT_TRUE(services.messages.empty());
            EXPECT_EQ(scene.LastElement, n > secondElement ? 1 : 0);
            EXPECT_EQ(scene.live(0).vertices_num, 4);
            // Put the user's model back for the next cut.
            test::putTetrahedron(scene, 0, "Principal");
            test::putTetrahedron(scene, 1, "Sphere1", 3);
            BuildCornerAdjacency(scene.live(1), 3);
            scene.LastElement = 1;
        } else {
            EXPECT_FALSE(changed);
            ASSERT_EQ(services.messages, std::vector<std::string>{kLoadErrorMessage});
            expectUnchanged(before);
        }
    }
}

// Blocks that lost a line inside the file (not at its end) do not match the
// writer's counts.
TEST_F(DamageTest, ModelFileMissingALineIsRefused)
{
    const std::string text = SceneFileText(scene, kWriteModelFile);
    struct Case {
        const char* name;
        std::string line;  // the first line of the file that begins so is dropped
    } cases[] = {
        {"a vertex line", "v "},
        {"a texture line", "vt "},
        {"a face line", "f "},
        {"an adjacency line", "a "},
        {"the empty line after the vertices", "\r\nvt "},
        {"the face count", "# 4 faces"},
        {"the adjacency count", "# 4 adjacent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t at = text.find("\r\n" + c.line);
        ASSERT_NE(at, std::string::npos);
        at += 2;
        const size_t end = text.find("\r\n", at) + 2;
        const auto file = dir.write("gap.rvx", text.substr(0, at) + text.substr(end));
        const Snapshot before = snapshot();
        services.messages.clear();
        EXPECT_FALSE(OpenModel(scene, file.string(), dir.path()));
        EXPECT_EQ(services.messages, std::vector<std::string>{kLoadErrorMessage});
        expectUnchanged(before);
    }
}

// Reads that give element 0 no vertices or no faces are failures, not an
// empty scene; Import leaves the scene, symmetry included, as it was.
TEST_F(DamageTest, ImportOfNoModelKeepsTheScene)
{
    std::string noise;
    uint32_t seed = 2024;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        char c = char(seed >> 24);
        if (c == 'v') c = 'w';  // no "Unknown Format": the read itself must fail
        noise += c;
    }
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"5,000 random bytes", noise},
        {"an empty file", ""},
        {"comments only", "# nothing\n\n# here\n"},
        {"vertices without faces", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"},
        {"faces of fewer than three corners", "v 0 0 0\nv 1 0 0\nf 1 2\n"},
        {"a first group without faces",
         "g A\nv 0 0 0\nv 1 0 0\nv 0 1 0\n\ng B\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 4 5 6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.write("bad.obj", c.text);
        const Snapshot before = snapshot();
        services.messages.clear();
        bool unticked = false;
        EXPECT_FALSE(ImportModel(scene, file.string(), dir.path(), [&] { unticked = true; }));
        EXPECT_FALSE(unticked);
        EXPECT_EQ(services.messages, std::vector<std::string>{kLoadErrorMessage});
        expectUnchanged(before);
        services.messages.clear();
        EXPECT_EQ(LoadObject(scene, file, kLoadObj, dir.path()), 0);  // start-up's reader agrees
        test::putTetrahedron(scene, 0, "Principal");
        scene.LastElement = 1;
    }
}

// "Unknown Format" also leaves the scene as it was.
TEST_F(DamageTest, UnknownFormatKeepsTheScene)
{
    const auto file = dir.write("vp.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvp 0.5\nf 1 2 3\n");
    const Snapshot before = snapshot();
    EXPECT_FALSE(ImportModel(scene, file.string(), dir.path()));
    EXPECT_FALSE(OpenModel(scene, file.string(), dir.path()));
    EXPECT_EQ(services.messages, std::vector<std::string>(2, kUnknownFormatMessage));
    expectUnchanged(before);
}

// With no usable model (a start-up whose default model failed), a failed
// Open or Import still falls back to the default model.
TEST_F(DamageTest, WithoutAUsableModelTheDefaultModelIsRead)
{
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "Open" : "Import");
        ModelFileServices fresh;
        Scene empty = test::modelStartupScene(fresh);
        ASSERT_FALSE(HasUsableModel(empty));
        const auto file = dir.write("bad.rvx", "g Broken \nv 0 0\n");
        EXPECT_TRUE(open ? OpenModel(empty, file.string(), dir.path())
                         : ImportModel(empty, file.string(), dir.path()));
        EXPECT_EQ(fresh.messages, std::vector<std::string>{kLoadErrorMessage});
        EXPECT_EQ(empty.live(0).vertices_num, 3);
        EXPECT_EQ(empty.live(0).tipo, 1);
        EXPECT_TRUE(HasUsableModel(empty));
    }
}

// A successful Open drops the undo levels; a successful Import keeps them
// and unticks symmetry first.
TEST_F(DamageTest, ReadFilesStillChangeTheScene)
{
    const auto obj = dir.write("ok.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    bool unticked = false;
    ASSERT_TRUE(ImportModel(scene, obj.string(), dir.path(), [&] {
        unticked = true;
        EXPECT_FALSE(scene.SymmetryOn);
    }));
    EXPECT_TRUE(unticked);
    EXPECT_EQ(scene.LevelCount, 5);
    EXPECT_EQ(scene.live(0).vertices_num, 3);
    const auto rvx = dir.write("ok.rvx", kTinyDefault);
    ASSERT_TRUE(OpenModel(scene, rvx.string(), dir.path()));
    EXPECT_EQ(scene.LevelCount, 3);
    EXPECT_EQ(scene.Geospheres[0].size(), 3u);
}

}  // namespace
}  // namespace tavro
