#include "undo_levels.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "file_size_limit.h"
#include "lz_codec.h"
#include "temp_dir.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A mesh whose every array carries `tag`, so a restored level tells which
// snapshot it was: V vertices, F corners (F a multiple of 3), corner c on
// vertex (7 c + tag) mod V.
TGeosphera taggedMesh(int32_t V, int32_t F, int tag)
{
    TGeosphera m;
    m.tipo = 1;
    m.vertices_num = V;
    m.faces_num = F;
    for (int32_t i = 0; i < V; ++i) {
        m.v.push_back({float(tag), float(i), 0.5f});
        m.vn.push_back({0, float(tag) / 100, 1});
        m.map.push_back({float(tag) / 1000, float(i) / V});
        m.select.push_back(uint8_t((i + tag) % 2));
    }
    for (int32_t c = 0; c < F; ++c) m.f.push_back(uint32_t((7 * c + tag) % V));
    m.vertex = m.v;
    m.valencia.assign(size_t(V), 6);
    return m;
}

// The fields a level holds.
void expectSameLevel(const TGeosphera& a, const TGeosphera& b)
{
    EXPECT_EQ(a.faces_num, b.faces_num);
    EXPECT_EQ(a.vertices_num, b.vertices_num);
    EXPECT_EQ(a.v, b.v);
    EXPECT_EQ(a.vn, b.vn);
    EXPECT_EQ(a.f, b.f);
    EXPECT_EQ(a.map, b.map);
    EXPECT_EQ(a.select, b.select);
}

// Counts the array bindings the undo step asks for.
struct CountingServices : SceneServices {
    int binds = 0;
    void bindMeshArrays(TGeosphera&) override { ++binds; }
};

// One element whose live mesh has `V` vertices and `F` corners, tagged 0,
// and a scratch folder as the program folder.
struct UndoFixture : ::testing::Test {
    test::TempDir dir;
    Scene scene;
    CountingServices services;

    void SetUp() override
    {
        scene.Geospheres.assign(2, std::vector<TGeosphera>(3));
        scene.ScreenPoints.assign(2, {});
        scene.ElementCount = 2;
        scene.LastElement = 1;
        scene.services = &services;
        setLive(taggedMesh(26, 96, 0));
    }
    void setLive(TGeosphera m)
    {
        scene.ScreenPoints[0].assign(size_t(m.vertices_num), ScreenPoint{});
        scene.live(0) = std::move(m);
    }
    // One stroke's undo level: the mesh is tagged, then snapshotted.
    TakeResult stroke(int tag, int32_t V = 26, int32_t F = 96)
    {
        setLive(taggedMesh(V, F, tag));
        return TakeUndoLevel(scene, dir.path());
    }
    bool exists(const std::string& name) const { return fs::exists(dir.file(name)); }
    Bytes fileBytes(const std::string& name) const
    {
        const std::string s = test::TempDir::read(dir.file(name));
        return Bytes(s.begin(), s.end());
    }
    float liveTag() const { return scene.live(0).v.empty() ? -1 : scene.live(0).v[0][0]; }
};

TEST(UndoLevels, FileNames)
{
    EXPECT_EQ(LevelGeometryName(0, 5), "0temp_5.dat");
    EXPECT_EQ(LevelAttributeName(0, 5), "0temp5.dat");
    EXPECT_EQ(LevelGeometryName(12, 103), "12temp_103.dat");
}

// 26 vertices and 96 corners: 8 + 24 V = 632 and 9 V + 4 F = 618 bytes.
TEST(UndoLevels, ContentLayout)
{
    const TGeosphera m = taggedMesh(26, 96, 3);
    const Bytes geometry = LevelGeometryContent(m);
    const Bytes attributes = LevelAttributeContent(m);
    ASSERT_EQ(geometry.size(), 632u);
    ASSERT_EQ(attributes.size(), 618u);
    int32_t F, V;
    std::memcpy(&F, geometry.data(), 4);
    std::memcpy(&V, geometry.data() + 4, 4);
    EXPECT_EQ(F, 96);
    EXPECT_EQ(V, 26);
    float x;
    std::memcpy(&x, geometry.data() + 8 + 12 * 25 + 4, 4);  // y of the last position
    EXPECT_EQ(x, 25.0f);
    std::memcpy(&x, geometry.data() + 8 + 12 * 26 + 4, 4);  // y of the first normal
    EXPECT_EQ(x, 0.03f);
    TGLUV uv;
    std::memcpy(&uv, attributes.data(), 8);
    EXPECT_EQ(uv, m.map[0]);
    uint32_t corner;
    std::memcpy(&corner, attributes.data() + 8 * 26 + 4 * 95, 4);
    EXPECT_EQ(corner, m.f[95]);
    EXPECT_EQ(attributes[8 * 26 + 4 * 96 + 1], m.select[1]);

    // Arrays shorter than the counts are written as zeros, never read past.
    TGeosphera shortMesh = m;
    shortMesh.select.clear();
    shortMesh.vn.resize(3);
    EXPECT_EQ(LevelGeometryContent(shortMesh).size(), 632u);
    const Bytes shortAttributes = LevelAttributeContent(shortMesh);
    ASSERT_EQ(shortAttributes.size(), 618u);
    EXPECT_EQ(shortAttributes.back(), 0);
}

// Both forms restore every field a level holds, into a mesh of another size.
TEST_F(UndoFixture, SaveAndLoadBothForms)
{
    for (bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "packed" : "plain");
        const TGeosphera saved = taggedMesh(26, 96, 9);
        ASSERT_EQ(SaveLevel(scene, saved, 4, pack, dir.path()), LevelError::None);
        TGeosphera target = taggedMesh(5, 6, 1);
        target.edg.resize(7);
        ASSERT_EQ(LoadLevel(scene, target, 4, !pack, dir.path()), LevelError::None);  // form as recorded
        expectSameLevel(target, saved);
        EXPECT_EQ(target.adj.size(), 26u);
        EXPECT_EQ(target.adj[25].size(), size_t(scene.AdjWidth));
        EXPECT_EQ(target.vertex, saved.v);  // per-vertex arrays follow the new count
        ASSERT_EQ(target.valencia.size(), 26u);
        EXPECT_EQ(target.tipo, 1);
        EXPECT_EQ(target.edg.size(), 7u);
    }
}

// A quad mesh takes only whole quads, and counts its valences by quads
// (corners a, b, c, d of a, b, c, a, c, d).
TEST(UndoLevels, QuadMeshLevels)
{
    const TGeosphera level = taggedMesh(26, 96, 1);
    Bytes geometry = LevelGeometryContent(level);
    const Bytes attributes = LevelAttributeContent(level);
    TGeosphera quads = taggedMesh(4, 6, 0);
    quads.tipo = 3;
    ASSERT_EQ(RestoreLevel(quads, geometry, false, attributes, false, 6), LevelError::None);
    ASSERT_EQ(quads.valencia.size(), 26u);
    int total = 0;
    for (uint8_t n : quads.valencia) total += n;
    EXPECT_EQ(total, 16 * 4);

    const int32_t nineCorners = 9;
    std::memcpy(geometry.data(), &nineCorners, 4);
    TGeosphera again = quads;
    EXPECT_EQ(RestoreLevel(again, geometry, false, attributes, false, 6), LevelError::BadCounts);
    EXPECT_EQ(again.faces_num, 96);
    quads.tipo = 1;  // nine corners are three whole triangles
    EXPECT_EQ(RestoreLevel(quads, geometry, false, attributes, false, 6), LevelError::None);
    EXPECT_EQ(quads.f.size(), 9u);
}

// Setting 18 packs both files; with 17 they hold the plain content.
TEST_F(UndoFixture, SettingDecidesPacking)
{
    ApplyUndoSetting(scene, 18);
    EXPECT_EQ(scene.MaxLevels, 21);
    ASSERT_EQ(stroke(1), TakeResult::Written);
    for (const std::string& name : {LevelGeometryName(0, 3), LevelAttributeName(0, 3)}) {
        SCOPED_TRACE(name);
        const Bytes file = fileBytes(name);
        ASSERT_GE(file.size(), 4u);
        int32_t P;
        std::memcpy(&P, file.data(), 4);
        EXPECT_EQ(size_t(P), file.size() - 4);
    }
    Bytes content;
    ASSERT_EQ(DecompressStream(fileBytes(LevelGeometryName(0, 3)), content), LzError::None);
    EXPECT_EQ(content, LevelGeometryContent(scene.live(0)));

    ApplyUndoSetting(scene, 17);
    EXPECT_EQ(scene.MaxLevels, 20);
    ASSERT_EQ(stroke(2), TakeResult::Written);
    EXPECT_EQ(fileBytes(LevelGeometryName(0, 4)), LevelGeometryContent(scene.live(0)));
    EXPECT_EQ(fileBytes(LevelAttributeName(0, 4)), LevelAttributeContent(scene.live(0)));

    ApplyUndoSetting(scene, -4);
    EXPECT_EQ(scene.MaxLevels, 3);
    ApplyUndoSetting(scene, 1000);
    EXPECT_EQ(scene.MaxLevels, 103);
}

// Setting 15: 15 levels fill 3 .. 17; the 16th drops the oldest and shifts
// the rest down; then exactly 15 levels undo, newest first.
TEST_F(UndoFixture, RingAtSettingFifteen)
{
    ApplyUndoSetting(scene, kUndoSettingStart);
    for (int tag = 1; tag <= 15; ++tag) ASSERT_EQ(stroke(tag), TakeResult::Written);
    EXPECT_EQ(scene.LevelCount, 18);
    EXPECT_EQ(scene.Geospheres[0].size(), 18u);
    EXPECT_TRUE(exists(LevelGeometryName(0, 17)));
    EXPECT_FALSE(exists(LevelGeometryName(0, 18)));

    ASSERT_EQ(stroke(16), TakeResult::Written);
    EXPECT_EQ(scene.LevelCount, 18);
    EXPECT_FALSE(exists(LevelGeometryName(0, 18)));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 30);
    const TGeosphera current = scene.live(0);
    for (int tag = 16; tag >= 2; --tag) {
        SCOPED_TRACE(tag);
        ASSERT_EQ(UndoStep(scene, dir.path()), UndoResult::Restored);
        EXPECT_EQ(liveTag(), float(tag));
        expectSameLevel(scene.live(0), taggedMesh(26, 96, tag));
    }
    EXPECT_EQ(scene.LevelCount, 3);
    EXPECT_EQ(scene.Geospheres[0].size(), 3u);
    EXPECT_EQ(UndoStep(scene, dir.path()), UndoResult::Refused);
    EXPECT_EQ(liveTag(), 2.0f);
    EXPECT_EQ(services.binds, 15);
}

// Setting 0: every level lands in level 2's files and nothing can be undone.
TEST_F(UndoFixture, SettingZeroKeepsNothing)
{
    ApplyUndoSetting(scene, 0);
    ASSERT_EQ(stroke(1), TakeResult::Written);
    ASSERT_EQ(stroke(2), TakeResult::Written);
    EXPECT_EQ(scene.LevelCount, 3);
    EXPECT_TRUE(exists(LevelGeometryName(0, 2)));
    EXPECT_TRUE(exists(LevelAttributeName(0, 2)));
    EXPECT_FALSE(exists(LevelGeometryName(0, 3)));
    EXPECT_EQ(UndoStep(scene, dir.path()), UndoResult::Refused);
    EXPECT_EQ(liveTag(), 2.0f);
}

// A level is read in the form it was written although the setting crossed
// the packing limit in between, in both directions.
TEST_F(UndoFixture, LevelKeepsItsForm)
{
    ApplyUndoSetting(scene, 18);
    ASSERT_EQ(stroke(1), TakeResult::Written);  // packed level 3
    ApplyUndoSetting(scene, 15);
    ASSERT_EQ(stroke(2), TakeResult::Written);  // plain level 4
    ApplyUndoSetting(scene, 30);
    setLive(taggedMesh(26, 96, 3));
    ASSERT_EQ(UndoStep(scene, dir.path()), UndoResult::Restored);
    EXPECT_EQ(liveTag(), 2.0f);
    ApplyUndoSetting(scene, 0);
    ASSERT_EQ(UndoStep(scene, dir.path()), UndoResult::Restored);
    EXPECT_EQ(liveTag(), 1.0f);
}

// The ring's renames carry each file's recorded form along.
TEST_F(UndoFixture, RingKeepsFormsOfShiftedLevels)
{
    ApplyUndoSetting(scene, 2);                 // MaxLevels 5: levels 3 and 4
    ASSERT_EQ(stroke(1), TakeResult::Written);  // plain level 3
    ApplyUndoSetting(scene, 18);
    ASSERT_EQ(stroke(2), TakeResult::Written);  // packed level 4
    ApplyUndoSetting(scene, 2);                 // ring, plain
    ASSERT_EQ(stroke(3), TakeResult::Written);  // 3 dropped, 4 -> 3 (packed), new plain 4
    EXPECT_EQ(scene.LevelCount, 5);
    EXPECT_TRUE(scene.UndoFilePacked.at(LevelGeometryName(0, 3)));
    EXPECT_FALSE(scene.UndoFilePacked.at(LevelGeometryName(0, 4)));
    ASSERT_EQ(UndoStep(scene, dir.path()), UndoResult::Restored);
    EXPECT_EQ(liveTag(), 3.0f);
    ASSERT_EQ(UndoStep(scene, dir.path()), UndoResult::Restored);
    EXPECT_EQ(liveTag(), 2.0f);
}

TEST_F(UndoFixture, UndoRefusals)
{
    ASSERT_EQ(stroke(1), TakeResult::Written);
    setLive(taggedMesh(26, 96, 2));
    struct Case {
        const char* name;
        int32_t sel;
        bool paint;
        int32_t levelCount;
    } cases[] = {
        {"element 1 selected", 1, false, 4},
        {"paint mode", 0, true, 4},
        {"no level", 0, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.SelIndex = c.sel;
        scene.PaintMode = c.paint;
        scene.LevelCount = c.levelCount;
        EXPECT_EQ(UndoStep(scene, dir.path()), UndoResult::Refused);
        EXPECT_EQ(scene.LevelCount, c.levelCount);
        EXPECT_EQ(liveTag(), 2.0f);
    }
}

// A level of another size than the live mesh (an import or a subdivision in
// between) leaves every per-vertex store as long as the restored mesh.
TEST_F(UndoFixture, RestoreOfAnotherSize)
{
    ASSERT_EQ(stroke(1, 26, 96), TakeResult::Written);
    setLive(taggedMesh(98, 384, 2));  // as after a subdivision
    scene.HalfVertexCount = 49;
    ASSERT_EQ(UndoStep(scene, dir.path()), UndoResult::Restored);
    const TGeosphera& m = scene.live(0);
    expectSameLevel(m, taggedMesh(26, 96, 1));
    EXPECT_EQ(m.vertex.size(), 26u);
    EXPECT_EQ(m.valencia.size(), 26u);
    EXPECT_EQ(m.adj.size(), 26u);
    EXPECT_EQ(scene.ScreenPoints[0].size(), 26u);
    EXPECT_EQ(scene.HalfVertexCount, 13);
    EXPECT_EQ(services.binds, 1);
    // Adjacency rows were filled from the restored corners.
    for (uint32_t c : m.adj[m.f[0]]) {
        if (c != kEmptySlot) {
            EXPECT_EQ(m.f[c], m.f[0]);
        }
    }

    // And growing back: the new window positions never match a cursor.
    ASSERT_EQ(stroke(3, 98, 384), TakeResult::Written);
    setLive(taggedMesh(26, 96, 4));
    ASSERT_EQ(UndoStep(scene, dir.path()), UndoResult::Restored);
    ASSERT_EQ(scene.ScreenPoints[0].size(), 98u);
    EXPECT_EQ(scene.ScreenPoints[0][97].X, 0x80000000u);
    EXPECT_EQ(scene.HalfVertexCount, 49);
}

// Damaged or missing files drop the level and leave the live mesh exactly as it was.
TEST_F(UndoFixture, FailedRestoreKeepsLiveMesh)
{
    const std::string geometry = LevelGeometryName(0, 3), attributes = LevelAttributeName(0, 3);
    auto damageCorner = [&] {
        Bytes a = fileBytes(attributes);
        const uint32_t far = 26;
        std::memcpy(a.data() + 8 * 26 + 4 * 10, &far, 4);
        dir.write(attributes, std::string(a.begin(), a.end()));
    };
    auto cutFile = [&](const std::string& name, size_t length) {
        Bytes b = fileBytes(name);
        b.resize(length);
        dir.write(name, std::string(b.begin(), b.end()));
    };
    auto setCounts = [&](int32_t F, int32_t V) {
        Bytes g = fileBytes(geometry);
        std::memcpy(g.data(), &F, 4);
        std::memcpy(g.data() + 4, &V, 4);
        dir.write(geometry, std::string(g.begin(), g.end()));
    };
    struct Case {
        const char* name;
        bool pack;
        std::function<void()> damage;
        LevelError error;  // None: any error
    } cases[] = {
        {"geometry missing", false, [&] { fs::remove(dir.file(geometry)); }, LevelError::Missing},
        {"attributes missing", false, [&] { fs::remove(dir.file(attributes)); }, LevelError::NoAttributes},
        {"geometry short", false, [&] { cutFile(geometry, 631); }, LevelError::Short},
        {"geometry without counts", false, [&] { cutFile(geometry, 7); }, LevelError::Short},
        {"attributes short", false, [&] { cutFile(attributes, 617); }, LevelError::Short},
        {"corner beyond the mesh", false, damageCorner, LevelError::BadCorner},
        {"negative count", false, [&] { setCounts(96, -1); }, LevelError::BadCounts},
        {"half triangle", false, [&] { setCounts(95, 26); }, LevelError::BadCounts},
        {"huge counts", false, [&] { setCounts(96, 0x7FFFFFFF); }, LevelError::Short},
        {"packed geometry cut", true, [&] { cutFile(geometry, 40); }, LevelError::Unpack},
        {"packed attributes cut", true, [&] { cutFile(attributes, 3); }, LevelError::Unpack},
        {"packed level read as plain", true,
         [&] {
             scene.UndoFilePacked.clear();
             scene.MaxLevels = 18;
         },
         LevelError::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.LevelCount = 3;
        scene.MaxLevels = c.pack ? 21 : 18;
        scene.Geospheres[0].resize(3);
        ASSERT_EQ(stroke(1), TakeResult::Written);
        c.damage();
        TGeosphera before = taggedMesh(30, 60, 2);
        before.adj.assign(3, 2);  // rows as a model file may hold them
        setLive(before);
        const LevelError error = LoadLevel(scene, scene.live(0), 3, PackLevels(scene), dir.path());
        if (c.error == LevelError::None) {
            EXPECT_NE(error, LevelError::None);
        } else {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(UndoStep(scene, dir.path()), UndoResult::Dropped);
        EXPECT_EQ(scene.LevelCount, 3);
        const TGeosphera& m = scene.live(0);
        expectSameLevel(m, before);
        EXPECT_EQ(m.vertex, before.vertex);
        EXPECT_EQ(m.adj.size(), 3u);
        EXPECT_EQ(scene.ScreenPoints[0].size(), 30u);
    }
    EXPECT_EQ(services.binds, 0);
}

TEST_F(UndoFixture, TakeSkipsAndFailures)
{
    // The ring refuses a mouse-down pick outside the mesh; the level stays pending.
    scene.MaxLevels = 4;
    ASSERT_EQ(stroke(1), TakeResult::Written);
    scene.PendingUndoVertex = 40;
    setLive(taggedMesh(26, 96, 2));
    EXPECT_EQ(TakeUndoLevel(scene, dir.path(), 40), TakeResult::Skipped);
    EXPECT_EQ(scene.PendingUndoVertex, 40);
    EXPECT_EQ(TakeUndoLevel(scene, dir.path(), 25), TakeResult::Written);
    EXPECT_EQ(scene.PendingUndoVertex, -1);
    EXPECT_EQ(scene.LevelCount, 4);

    // No level for a mesh at the corner limit.
    scene.MaxLevels = 18;
    scene.live(0).faces_num = kUndoCornerLimit;
    EXPECT_EQ(TakeUndoLevel(scene, dir.path()), TakeResult::Skipped);
    EXPECT_EQ(scene.LevelCount, 4);

    // An unwritable folder: nothing counted, still pending, no stray file.
    setLive(taggedMesh(26, 96, 3));
    scene.PendingUndoVertex = 5;
    EXPECT_EQ(TakeUndoLevel(scene, dir.file("missing-folder")), TakeResult::Failed);
    EXPECT_EQ(scene.LevelCount, 4);
    EXPECT_EQ(scene.Geospheres[0].size(), 4u);
    EXPECT_EQ(scene.PendingUndoVertex, 5);

    // Levels of element 1 carry its number and leave element 0's undo alone.
    scene.SelIndex = 1;
    scene.live(1) = taggedMesh(26, 96, 7);
    EXPECT_EQ(TakeUndoLevel(scene, dir.path()), TakeResult::Written);
    EXPECT_TRUE(exists(LevelGeometryName(1, 4)));
    EXPECT_EQ(scene.LevelCount, 5);
    EXPECT_EQ(scene.Geospheres[1].size(), 5u);
    scene.SelIndex = 0;
    EXPECT_EQ(UndoStep(scene, dir.path()), UndoResult::Dropped);  // no 0temp_4.dat
    EXPECT_EQ(UndoStep(scene, dir.path()), UndoResult::Restored);
    EXPECT_EQ(liveTag(), 2.0f);
}

// A level that cannot be written whole (a full disk) leaves no file behind
// and says why; with a full ring the level it replaced is counted out, so
// Undo restores the level before instead of doing nothing.
TEST_F(UndoFixture, FullDiskLeavesNoLevelBehind)
{
    struct Case {
        const char* name;
        int setting;
        int strokes;         // levels written before the disk fills
        int32_t countAfter;  // LevelCount after the failed level
    } cases[] = {
        {"room left", kUndoSettingStart, 1, 4},
        {"room left, packed", 18, 1, 4},
        {"full ring", 2, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.LevelCount = kFirstUndoLevel;
        scene.Geospheres[0].resize(3);
        ApplyUndoSetting(scene, c.setting);
        for (int tag = 1; tag <= c.strokes; ++tag) ASSERT_EQ(stroke(tag), TakeResult::Written);
        // The next level (2,360 bytes of geometry) outgrows the 700 allowed.
        setLive(taggedMesh(98, 384, 9));
        int error = 0;
        {
            const test::FileSizeLimit full(700);
            ASSERT_EQ(TakeUndoLevel(scene, dir.path(), std::nullopt, &error), TakeResult::Failed);
        }
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(scene.LevelCount, c.countAfter);
        EXPECT_EQ(scene.Geospheres[0].size(), size_t(c.countAfter));
        for (int32_t n = c.countAfter; n < 20; ++n) {
            EXPECT_FALSE(exists(LevelGeometryName(0, n))) << n;
            EXPECT_FALSE(exists(LevelAttributeName(0, n))) << n;
        }
        ASSERT_EQ(UndoStep(scene, dir.path()), UndoResult::Restored);
        EXPECT_EQ(liveTag(), float(c.strokes));
    }
}

}  // namespace
}  // namespace tavro
