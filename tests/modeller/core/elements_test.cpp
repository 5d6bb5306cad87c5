#include "elements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "geosphere.h"
#include "subdivision.h"
#include "temp_dir.h"
#include "tiny_meshes.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// Records the texture requests of an Add besides what RecordingServices keeps.
struct ElementServices : test::RecordingServices {
    std::vector<int> blankTextures;
    std::vector<std::string> loaded;
    std::vector<uint32_t> bound;
    uint32_t nextTexture = 10;
    void createBlankTexture(Scene&, int element) override { blankTextures.push_back(element); }
    void loadTexture(Scene&, const std::string& path, uint32_t& texture) override
    {
        loaded.push_back(path);
        texture = nextTexture++;
    }
    void bindTexture(Scene&, uint32_t texture) override { bound.push_back(texture); }
};

class Elements : public ::testing::Test {
protected:
    Elements()
    {
        scene.services = &services;
        applyStartupValues(scene, 800, 600, kTexW, kTexH);
        scene.live(0) = test::singleTriangle();
        scene.live(0).nome = "Principal";
        scene.live(0).fixapos = 2;
    }

    AddElementParams params(const std::string& name, int frequency = 0, float radius = 1.0f)
    {
        AddElementParams p;
        p.name = name;
        p.frequency = frequency;
        p.radius = radius;
        p.texWidth = kTexW;
        p.texHeight = kTexH;
        p.programFolder = "/opt/tavro";
        return p;
    }

    // Adds an element and places it where it was built.
    void addPlaced(const std::string& name, float radius)
    {
        ASSERT_TRUE(AddElement(scene, params(name, 0, radius)).ok());
        EndPlacement(scene);
    }

    static constexpr int kTexW = 8, kTexH = 4;
    ElementServices services;
    Scene scene;
};

TEST_F(Elements, AddBuildsASelectedElementInPlacementMode)
{
    EXPECT_EQ(ProposedElementName(scene), "Sphere1");
    scene.BrushedVertices = {0, 1};
    ASSERT_TRUE(AddElement(scene, params("Ball", 1, 2.5f)).ok());

    EXPECT_EQ(scene.ElementCount, 2);
    EXPECT_EQ(scene.LastElement, 1);
    EXPECT_EQ(scene.SelIndex, 1);
    ASSERT_EQ(scene.Geospheres.size(), 2u);
    ASSERT_EQ(scene.Geospheres[1].size(), 3u);
    ASSERT_EQ(scene.ScreenPoints.size(), 2u);
    const TGeosphera& m = scene.live(1);
    EXPECT_EQ(m.nome, "Ball");
    EXPECT_EQ(m.freq, 1);
    EXPECT_FLOAT_EQ(m.raio, 2.5f);
    EXPECT_EQ(m.tipo, 1);
    EXPECT_EQ(m.cor, (TRGB32{127, 127, 153, 178}));  // B, G, R, A
    EXPECT_EQ(m.scale, (TGLCoord{1, 1, 1}));
    EXPECT_EQ(m.centro, (TGLCoord{0, 0, 0}));
    EXPECT_EQ(m.fixapos, 0);
    EXPECT_EQ(m.subd, 0);
    EXPECT_EQ(m.vertices_num, GeosphereVertexCount(1));
    EXPECT_EQ(m.f.size(), size_t(m.faces_num) + 1);
    {
        // The generator's own sphere of that level and radius.
        Scene reference;
        ASSERT_TRUE(CreateGeosphere(reference, 1, 2.5f).ok());
        EXPECT_EQ(m.v, reference.live(0).v);
    }
    EXPECT_TRUE(scene.PositionMode);
    EXPECT_TRUE(scene.BrushedVertices.empty());

    // Its blank picture, texture and white pixel buffer.
    EXPECT_EQ(services.blankTextures, std::vector<int>{1});
    EXPECT_EQ(scene.TextureFileName, "circ1.bmp");
    EXPECT_EQ(services.loaded, std::vector<std::string>{"/opt/tavro/circ1.bmp"});
    EXPECT_EQ(m.tex, 10u);
    EXPECT_EQ(scene.EditTexture, 10u);
    EXPECT_EQ(scene.CurrentTex, 10);
    EXPECT_EQ(services.bound, std::vector<uint32_t>{10});
    ASSERT_EQ(scene.TexturePixels.size(), 2u);
    EXPECT_EQ(scene.TexturePixels[1], std::vector<AByte>{AByte(kTexW * kTexH * 3, 255)});

    // The next name proposed, and element 0 untouched.
    EXPECT_EQ(ProposedElementName(scene), "Sphere2");
    EXPECT_EQ(scene.live(0).v, test::singleTriangle().v);
    EXPECT_EQ(ElementNames(scene), (std::vector<std::string>{"Principal", "Ball"}));
}

// "Subdivide" waits for the added element to be placed.
TEST_F(Elements, SubdivideIsRefusedUntilPlaced)
{
    ASSERT_TRUE(AddElement(scene, params("Sphere1")).ok());
    EXPECT_TRUE(SubdivideSelected(scene).refused);
    EXPECT_EQ(scene.live(1).subd, 0);
    scene.live(1).position = {1, 2, 3};
    const TGLCoord v0 = scene.live(1).v[0];
    EndPlacement(scene);
    EXPECT_FALSE(scene.PositionMode);
    EXPECT_EQ(scene.live(1).fixapos, 2);
    EXPECT_EQ(scene.live(1).v[0], (TGLCoord{v0[0] + 1, v0[1] + 2, v0[2] + 3}));
    EXPECT_EQ(scene.live(1).centro, (TGLCoord{1, 2, 3}));
    EXPECT_EQ(scene.live(1).position, (TGLCoord{0, 0, 0}));
    EXPECT_TRUE(SubdivideSelected(scene).ok());
    EXPECT_EQ(scene.live(1).subd, 1);
}

// A level the geosphere command would cap is capped, and a build the memory
// guard or the allocator refuses adds nothing: the scene is as it was.
TEST_F(Elements, RefusedBuildAddsNothing)
{
    struct Exhausting : ElementServices {
        void progressStep() override { throw std::bad_alloc(); }
    } exhausting;
    scene.services = &exhausting;
    scene.SelIndex = 0;
    scene.HalfVertexCount = 2;
    scene.BrushedVertices = {1};
    for (int frequency : {2, 12, 99}) {
        SCOPED_TRACE(frequency);
        exhausting.progressSteps = 0;
        const MeshResult r = AddElement(scene, params("Big", frequency));
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.message, kGeosphereMemoryError);
        // Frequency 12 and 99 build (or are refused as) frequency 10.
        EXPECT_TRUE(exhausting.progressSteps == 0 ||
                    exhausting.progressSteps == std::min(frequency, kMaxGeosphereFrequency) + 1);
        EXPECT_EQ(scene.Geospheres.size(), 1u);
        EXPECT_EQ(scene.ScreenPoints.size(), 1u);
        EXPECT_EQ(scene.TexturePixels.size(), 1u);
        EXPECT_EQ(scene.TexturePictures, std::vector<std::string>{"circ0.bmp"});
        EXPECT_EQ(scene.ElementCount, 1);
        EXPECT_EQ(scene.LastElement, 0);
        EXPECT_EQ(scene.SelIndex, 0);
        EXPECT_EQ(scene.HalfVertexCount, 2);
        EXPECT_FALSE(scene.PositionMode);
        EXPECT_EQ(scene.BrushedVertices, std::vector<int32_t>{1});
        EXPECT_TRUE(exhausting.blankTextures.empty());
    }
}

// Elements 0 .. 3, each store marked with its element's number.
TEST_F(Elements, DeleteMovesEveryStoreDown)
{
    test::TempDir undo;
    for (int e = 1; e <= 3; ++e) addPlaced("Sphere" + std::to_string(e), float(e));
    for (int e = 0; e <= 3; ++e) {
        scene.ScreenPoints[size_t(e)] = {ScreenPoint{uint32_t(e), uint32_t(e)}};
        scene.TexturePixels[size_t(e)] = {AByte(3, uint8_t(e))};
        undo.write(std::to_string(e) + "temp_3.dat", "geometry " + std::to_string(e));
        undo.write(std::to_string(e) + "temp3.dat", "attributes " + std::to_string(e));
        scene.UndoFilePacked[std::to_string(e) + "temp_3.dat"] = e % 2 == 0;
    }
    undo.write("notes.dat", "kept");
    const Tvertices mesh2 = scene.live(2).v, mesh3 = scene.live(3).v;

    scene.SelIndex = 1;
    ASSERT_TRUE(DeleteElement(scene, undo.path()));
    EXPECT_EQ(scene.ElementCount, 3);
    EXPECT_EQ(scene.LastElement, 2);
    EXPECT_EQ(scene.SelIndex, 0);
    EXPECT_EQ(ElementNames(scene), (std::vector<std::string>{"Principal", "Sphere2", "Sphere3"}));
    EXPECT_EQ(scene.live(1).v, mesh2);
    EXPECT_EQ(scene.live(2).v, mesh3);
    ASSERT_EQ(scene.ScreenPoints.size(), 3u);
    ASSERT_EQ(scene.TexturePixels.size(), 3u);
    const int former[] = {0, 2, 3};
    for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(scene.ScreenPoints[size_t(e)][0].X, uint32_t(former[e]));
        EXPECT_EQ(scene.TexturePixels[size_t(e)][0][0], former[e]);
        EXPECT_EQ(test::TempDir::read(undo.file(std::to_string(e) + "temp_3.dat")),
                  "geometry " + std::to_string(former[e]));
        EXPECT_EQ(test::TempDir::read(undo.file(std::to_string(e) + "temp3.dat")),
                  "attributes " + std::to_string(former[e]));
    }
    EXPECT_FALSE(fs::exists(undo.file("3temp_3.dat")));
    EXPECT_FALSE(fs::exists(undo.file("3temp3.dat")));
    EXPECT_TRUE(fs::exists(undo.file("notes.dat")));
    EXPECT_EQ(
        scene.UndoFilePacked,
        (std::map<std::string, bool>{{"0temp_3.dat", true}, {"1temp_3.dat", true}, {"2temp_3.dat", false}}));

    // Element 1 again: the former 0 and 3 remain.
    scene.SelIndex = 1;
    ASSERT_TRUE(DeleteElement(scene, undo.path()));
    EXPECT_EQ(ElementNames(scene), (std::vector<std::string>{"Principal", "Sphere3"}));
    EXPECT_EQ(scene.live(1).v, mesh3);
    EXPECT_EQ(scene.TexturePixels[1][0][0], 3);
    EXPECT_EQ(scene.ElementCount, 2);
    EXPECT_EQ(scene.LastElement, 1);
}

// Each element keeps the picture its editor shows while its `load` is 1
// ("Load Texture" on element 0, then Adds, each naming its own blank picture
// in `TextureFileName`): the pictures follow their elements through Add and
// Delete.
TEST_F(Elements, PicturesFollowTheirElements)
{
    test::TempDir undo;
    EXPECT_EQ(scene.TexturePictures, std::vector<std::string>{"circ0.bmp"});
    SetElementPicture(scene, 0, "/pictures/wood.jpg");
    EXPECT_EQ(scene.TextureFileName, "/pictures/wood.jpg");
    for (int e = 1; e <= 3; ++e) addPlaced("Sphere" + std::to_string(e), 1);
    EXPECT_EQ(scene.TextureFileName, "circ3.bmp");
    EXPECT_EQ(scene.TexturePictures,
              (std::vector<std::string>{"/pictures/wood.jpg", "circ1.bmp", "circ2.bmp", "circ3.bmp"}));
    EXPECT_EQ(ElementPicture(scene, 0), "/pictures/wood.jpg");

    SetElementPicture(scene, 2, "/pictures/stone.bmp");
    scene.SelIndex = 1;
    ASSERT_TRUE(DeleteElement(scene, undo.path()));
    EXPECT_EQ(scene.TexturePictures,
              (std::vector<std::string>{"/pictures/wood.jpg", "/pictures/stone.bmp", "circ3.bmp"}));
    EXPECT_EQ(ElementPicture(scene, 1), "/pictures/stone.bmp");
    EXPECT_EQ(ElementPicture(scene, 2), "circ3.bmp");
    EXPECT_EQ(scene.TexturePictures.size(), scene.TexturePixels.size());

    // A slot no picture was ever given (a scene made by hand) shows the
    // picture named last.
    EXPECT_EQ(ElementPicture(scene, 7), scene.TextureFileName);
}

TEST_F(Elements, MainElementIsNeverDeleted)
{
    addPlaced("Sphere1", 1);
    for (int sel : {0, -1, 2}) {
        SCOPED_TRACE(sel);
        scene.SelIndex = sel;
        EXPECT_FALSE(DeleteElement(scene, "/nonexistent"));
        EXPECT_EQ(scene.LastElement, 1);
        EXPECT_EQ(scene.Geospheres.size(), 2u);
    }
}

// Deleting the element being placed ends the placement: element 0, now
// selected, must not start following the mouse.
TEST_F(Elements, DeleteDuringPlacementEndsIt)
{
    addPlaced("Sphere1", 1);
    ASSERT_TRUE(AddElement(scene, params("Sphere2")).ok());
    scene.live(2).position = {0, 1, 0};
    ASSERT_TRUE(scene.PositionMode);
    ASSERT_TRUE(DeleteElement(scene, "/nonexistent"));
    EXPECT_FALSE(scene.PositionMode);
    EXPECT_EQ(scene.LastElement, 1);
    EXPECT_EQ(scene.live(0).fixapos, 2);
    EXPECT_EQ(scene.live(1).fixapos, 2);

    // An unplaced element that stays is left where it stands.
    ASSERT_TRUE(AddElement(scene, params("Sphere2")).ok());
    scene.live(2).position = {0, 2, 0};
    const TGLCoord v0 = scene.live(2).v[0];
    scene.SelIndex = 1;
    ASSERT_TRUE(DeleteElement(scene, "/nonexistent"));
    EXPECT_FALSE(scene.PositionMode);
    EXPECT_EQ(scene.live(1).nome, "Sphere2");
    EXPECT_EQ(scene.live(1).fixapos, 2);
    EXPECT_EQ(scene.live(1).v[0], (TGLCoord{v0[0], v0[1] + 2, v0[2]}));
}

// Adding while the last element still follows the mouse leaves that one
// where it stands (its translation in its vertices) and places the new one.
TEST_F(Elements, AddDuringPlacementPlacesTheFormerElement)
{
    ASSERT_TRUE(AddElement(scene, params("Sphere1")).ok());
    scene.live(1).position = {0, 1.5f, 0};
    const TGLCoord v0 = scene.live(1).v[0];
    ASSERT_TRUE(AddElement(scene, params("Sphere2")).ok());
    EXPECT_EQ(scene.live(1).fixapos, 2);
    EXPECT_EQ(scene.live(1).v[0], (TGLCoord{v0[0], v0[1] + 1.5f, v0[2]}));
    EXPECT_EQ(scene.live(2).fixapos, 0);
    EXPECT_TRUE(scene.PositionMode);
    EXPECT_EQ(scene.SelIndex, 2);
}

TEST_F(Elements, RenameAndColour)
{
    addPlaced("Sphere1", 1);
    RenameElement(scene, 1, "Head");
    RenameElement(scene, 5, "nobody");  // ignored
    EXPECT_EQ(ElementNames(scene), (std::vector<std::string>{"Principal", "Head"}));
    // A pasted line break would start a line of its own in a saved model.
    RenameElement(scene, 1, "Left\nv 1 2 3\r");
    EXPECT_EQ(scene.live(1).nome, "Left v 1 2 3 ");
    ASSERT_TRUE(AddElement(scene, params("Two\nLines")).ok());
    EXPECT_EQ(scene.live(2).nome, "Two Lines");

    struct Case {
        const char* name;
        uint32_t bgr;
        TRGB32 cor;
    };
    const Case cases[] = {
        {"pure blue", 255u * 65536, TRGB32{255, 0, 0, 178}},
        {"pure red", 255u, TRGB32{0, 0, 255, 178}},
        {"mixed", 0x102030u, TRGB32{0x10, 0x20, 0x30, 178}},
        {"white", 0xFFFFFFu, TRGB32{255, 255, 255, 178}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ElementColor(c.bgr), c.cor);
    }
}

}  // namespace
}  // namespace tavro
