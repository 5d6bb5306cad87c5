/*
 * Checks the writing of model and OBJ files. Covered are float formatting against printf, the
 * exact text written, the centroid, refusal of an empty scene, and whole-file replacement that
 * leaves no temporary and keeps symbolic links. Also covered are failed writes, Save As and Export
 * file names, the replace question and the save decision made when the form closes. Each test
 * builds its scene with modelStartupScene, so ModelFileServices records every message. TempDir
 * gives each test its own directory, whose entries are counted to show what a write leaves behind.
 */
#include "model_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "model_test_support.h"
#include "temp_dir.h"

namespace tavro {
namespace {

using test::ModelFileServices;
using test::TempDir;

std::string printfFixed10(float x)
{
    // 512 bytes hold the widest case: about 39 integer digits near 3.4e38, plus the point and ten
    // decimals.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.10f", double(x));
    return buf;
}

TEST(ModelFile, FixedFormatMatchesPrintfForEveryKindOfFloat)
{
    // Hand-picked cases: signed zero, thirds, values near the tenth decimal's rounding edge
    // (5e-11, 1.5e-10, 2.5e-10), the smallest denormal, 2^24 and values near the float maximum.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.5f,
                                 1.0f / 3,
                                 5.0f,
                                 -4.9999995f,
                                 1e-10f,
                                 -1e-12f,
                                 5e-11f,
                                 1.5e-10f,
                                 2.5e-10f,
                                 std::ldexp(1.0f, -11),
                                 std::ldexp(1.0f, -34),
                                 std::ldexp(1.0f, -149),
                                 16777216.0f,
                                 3.4e38f,
                                 -3.4e38f,
                                 1e20f,
                                 123456.789f,
                                 0.00048828125f,
                                 0.99999999f};
    std::mt19937 rng(7);
    // Each round adds one random bit pattern, skipping infinities and NaN, and one uniform value
    // in [-10, 10).
    for (int i = 0; i < 200000; ++i) {
        uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) continue;
        values.push_back(f);
        values.push_back(std::uniform_real_distribution<float>(-10, 10)(rng));
    }
    for (float x : values) {
        std::string got;
        appendFixed10(got, x);
        ASSERT_EQ(got, printfFixed10(x)) << "bits of " << x;
    }
}

// One tetrahedron, written exactly.
TEST(ModelFile, WritesTheModelFileLineByLine)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    test::putTetrahedron(s, 0, "Tet");
    // Rows two slots wide; slots left empty are written as -1.
    s.live(0).adj.assign(4, 2);  // narrow rows keep the golden text short
    s.live(0).adj[0][0] = 0;
    s.live(0).adj[3][1] = 11;
    const std::string text = SceneFileText(s, kWriteModelFile);
    // Lines end in CRLF, with blank lines between the blocks. Faces are numbered from 1, so
    // corners 0 2 1 appear as "f 1 3 2". The ce line holds the centroid worked below.
    const std::string expected =
        "# Tavro 3D model\r\n# \r\n\r\n"
        "g Tet \r\ncr 30\r\ncg 20\r\ncb 10\r\nca 40\r\n"
        "ce 0.2812500000 0.3750000000 0.1875000000\r\n"
        "# 4 vertices\r\n\r\n"
        "v 0.0000000000 0.0000000000 0.0000000000\r\n"
        "v 1.0000000000 0.0000000000 0.2500000000\r\n"
        "v 0.0000000000 1.0000000000 -0.5000000000\r\n"
        "v 0.1250000000 0.5000000000 1.0000000000\r\n\r\n"
        "vt 0.0000000000 0.0000000000\r\nvt 1.0000000000 0.0000000000\r\n"
        "vt 0.0000000000 1.0000000000\r\nvt 0.5000000000 0.7500000000\r\n\r\n"
        "# 4 faces\r\n\r\n"
        "f 1 3 2\r\nf 1 2 4\r\nf 2 3 4\r\nf 3 1 4\r\n\r\n"
        "# 4 adjacent\r\n\r\n"
        "a 0 -1\r\na -1 -1\r\na -1 -1\r\na -1 11\r\n";
    EXPECT_EQ(text, expected);
}

// Face numbers of later elements count on from the vertices before them;
// OBJ faces name each vertex three times and end the block.
TEST(ModelFile, LaterElementsCarryTheVertexOffset)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    test::putTetrahedron(s, 0, "Principal");
    test::putTetrahedron(s, 1, "Sphere1", 3);
    const std::string model = SceneFileText(s, kWriteModelFile);
    // Sphere1's first face is its own 1 3 2 counted on past Principal's four vertices, which gives
    // 5 7 6.
    EXPECT_NE(model.find("# 4 adjacent\r\n\r\na 0 3 10 -1 -1 -1\r\n"), std::string::npos);
    EXPECT_NE(model.find("a 5 8 11 -1 -1 -1\r\ng Sphere1 \r\n"), std::string::npos);
    EXPECT_NE(model.find("f 5 7 6\r\n"), std::string::npos);

    // OBJ writes no adjacency block. Each face corner gives the same number three times, and the
    // file ends on the last face line (21 characters).
    const std::string obj = SceneFileText(s, kWriteObj);
    EXPECT_EQ(obj.find("adjacent"), std::string::npos);
    EXPECT_NE(obj.find("f 1/1/1 3/3/3 2/2/2\r\n"), std::string::npos);
    EXPECT_NE(obj.find("f 3/3/3 1/1/1 4/4/4\r\ng Sphere1 \r\n"), std::string::npos);
    EXPECT_NE(obj.find("f 5/5/5 7/7/7 6/6/6\r\n"), std::string::npos);
    EXPECT_EQ(obj.substr(obj.size() - 21), "f 7/7/7 5/5/5 8/8/8\r\n");
}

TEST(ModelFile, CentroidSumsInSinglePrecision)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    test::putTetrahedron(s, 0, "Tet");
    TGLCoord c{9, 9, 9};
    // The sums are in float: x (0+1+0+0.125)/4 = 0.28125, y (0+0+1+0.5)/4 = 0.375 and z
    // (0+0.25−0.5+1)/4 = 0.1875.
    ObjectCentroid(s, 0, c);
    EXPECT_EQ(c, (TGLCoord{0.28125f, 0.375f, 0.1875f}));

    s.live(0).v.resize(2);  // fewer positions than counted
    c = {9, 9, 9};
    ObjectCentroid(s, 0, c);
    // With fewer positions than vertices_num, the output is left untouched and "Error 23" is
    // reported.
    EXPECT_EQ(c, (TGLCoord{9, 9, 9}));
    EXPECT_EQ(services.messages, std::vector<std::string>{"Error calculating centroid! Error 23."});
}

TEST(ModelFile, EmptySceneIsNotWritten)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    TempDir dir;
    // It returns false, creates no file and gives one message.
    EXPECT_FALSE(WriteSceneFile(s, dir.file("x.rvx").string(), kWriteModelFile));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.rvx")));
    EXPECT_EQ(services.messages, std::vector<std::string>{"Scene don't have elements to save."});
}

TEST(ModelFile, WriteReplacesTheFileWhole)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    test::putTetrahedron(s, 0, "Tet");
    TempDir dir;
    const auto target = dir.write("m.rvx", "old");
    ASSERT_TRUE(WriteSceneFile(s, target.string(), kWriteModelFile));
    EXPECT_EQ(TempDir::read(target), SceneFileText(s, kWriteModelFile));
    // One entry remains, so no temporary file is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

// Guards "Save As" onto a symbolic link replacing the link: the model goes
// into the file the link points to, and the link stays.
TEST(ModelFile, SaveAsOntoALinkUpdatesTheLinkedFile)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    test::putTetrahedron(s, 0, "Tet");
    TempDir dir;
    const auto real = dir.write("real.rvx", "old");
    // A relative link m.rvx points to real.rvx. SaveAsCommand gets the bare name and adds ".rvx",
    // and the confirmation always answers yes.
    std::filesystem::create_symlink("real.rvx", dir.file("m.rvx"));
    EXPECT_EQ(SaveAsCommand(s, dir.file("m").string(), [](const std::string&) { return true; }),
              dir.file("m.rvx").string());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("m.rvx")));
    EXPECT_EQ(TempDir::read(real), SceneFileText(s, kWriteModelFile));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temporary left
}

// Guards the lost-data fault: a write that fails half-way must leave the
// user's previous file in place, not a truncated one.
TEST(ModelFile, FailedWriteKeepsThePreviousFile)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    test::putTetrahedron(s, 0, "Tet");
    TGeosphera& m = s.live(0);
    // Large enough that the 1 MiB limit below stops the write midway.
    m.v.resize(20000, TGLCoord{1, 2, 3});  // about 3 MB of text
    m.map.resize(20000);
    m.adj.assign(20000, 6);
    m.vertices_num = 20000;
    TempDir dir;
    const auto target = dir.write("m.rvx", "previous model");

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored, so passing the size limit makes the write fail with an error rather than
    // ending the process. The old limit and handler come back straight after the call.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1 << 20;  // the disk "fills up" after 1 MiB
    setrlimit(RLIMIT_FSIZE, &small);
    // The failure surfaces as std::system_error.
    EXPECT_THROW(WriteSceneFile(s, target.string(), kWriteModelFile), std::system_error);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(TempDir::read(target), "previous model");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // A target in a missing directory also throws.
    EXPECT_THROW(WriteSceneFile(s, (dir.path() / "missing" / "m.rvx").string(), kWriteModelFile),
                 std::system_error);
}

TEST(ModelFile, SaveAsAndExportNames)
{
    // Save As adds ".rvx" unless the name already ends in lowercase ".rvx". Export always adds
    // ".obj". Directory parts of the path never count.
    struct Case {
        const char* chosen;
        const char* saveAs;
        const char* exported;
    } cases[] = {
        {"model", "model.rvx", "model.obj"},
        {"model.rvx", "model.rvx", "model.rvx.obj"},
        {"model.RVX", "model.RVX.rvx", "model.RVX.obj"},
        {"a.rvx.bak", "a.rvx.bak.rvx", "a.rvx.bak.obj"},
        {"/tmp/dir.rvx/model", "/tmp/dir.rvx/model.rvx", "/tmp/dir.rvx/model.obj"},
        {"mesh.obj", "mesh.obj.rvx", "mesh.obj.obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(SaveAsFileName(c.chosen), c.saveAs);
        EXPECT_EQ(ExportFileName(c.chosen), c.exported);
    }
    EXPECT_EQ(ReplaceQuestion("/m.rvx"), "The file /m.rvx already exists, do you want to replace?");
}

TEST(ModelFile, SaveAsAsksBeforeReplacing)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    test::putTetrahedron(s, 0, "Tet");
    TempDir dir;
    std::vector<std::string> asked;
    bool answer = false;
    auto confirm = [&](const std::string& q) {
        asked.push_back(q);
        return answer;
    };
    const std::string base = dir.file("m").string();

    // An empty name saves nothing and returns an empty string.
    EXPECT_EQ(SaveAsCommand(s, "", confirm), "");
    EXPECT_EQ(SaveAsCommand(s, base, confirm), base + ".rvx");  // new file: no question
    EXPECT_TRUE(asked.empty());

    dir.write("m.rvx", "keep");
    EXPECT_EQ(SaveAsCommand(s, base + ".rvx", confirm), "");  // No
    EXPECT_EQ(TempDir::read(dir.file("m.rvx")), "keep");
    answer = true;
    EXPECT_EQ(SaveAsCommand(s, base, confirm), base + ".rvx");  // OK
    // Both saves onto the existing file asked the same question.
    EXPECT_EQ(asked, std::vector<std::string>(2, ReplaceQuestion(base + ".rvx")));
    EXPECT_NE(TempDir::read(dir.file("m.rvx")), "keep");

    dir.write("m.obj", "x");
    // Export asks nothing and writes "m.obj.obj", leaving m.obj untouched.
    EXPECT_EQ(ExportCommand(s, dir.file("m.obj").string()), dir.file("m.obj.obj").string());
    EXPECT_EQ(TempDir::read(dir.file("m.obj")), "x");
}

TEST(ModelFile, CloseQuestionBranches)
{
    ModelFileServices services;
    Scene s = test::modelStartupScene(services);
    test::putTetrahedron(s, 0, "Tet");
    TempDir dir;
    int dialogs = 0;
    std::string name;
    auto choose = [&] {
        ++dialogs;
        return name;
    };

    // Cancel keeps the form open, and No closes it without opening the dialog.
    CloseDecision d = FormCloseDecision(s, SaveAnswer::Cancel, choose);
    EXPECT_FALSE(d.close);
    d = FormCloseDecision(s, SaveAnswer::No, choose);
    EXPECT_TRUE(d.close);
    EXPECT_EQ(dialogs, 0);

    d = FormCloseDecision(s, SaveAnswer::Yes, choose);  // dialog cancelled: close unsaved
    EXPECT_TRUE(d.close);
    EXPECT_EQ(dialogs, 1);

    dir.write("m.rvx", "old");
    name = dir.file("m").string();
    d = FormCloseDecision(s, SaveAnswer::Yes, choose);  // no replace question on close
    EXPECT_TRUE(d.close);
    EXPECT_EQ(TempDir::read(dir.file("m.rvx")), SceneFileText(s, kWriteModelFile));

    // A failed write keeps the form open and carries an error text.
    name = (dir.path() / "missing" / "m").string();  // the write fails: stay open
    d = FormCloseDecision(s, SaveAnswer::Yes, choose);
    EXPECT_FALSE(d.close);
    EXPECT_FALSE(d.error.empty());
}

}  // namespace
}  // namespace tavro
