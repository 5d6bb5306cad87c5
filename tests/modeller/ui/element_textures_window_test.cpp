// Textures of elements added beside element 0 through the main window's own
// handlers: blank pictures in the work folder, texture names of their own,
// and the picture each element's editor shows.
#include "paint_window_fixture.h"

namespace tavro {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Elements added beside element 0, whose texture is a picture file; the
// modeller writes its blank pictures into a work folder of its own, apart
// from the program folder and from the current folder.
class ElementTextures : public PaintWindow {
protected:
    ElementTextures() { form.setWorkFolder(work.path().string()); }

    // "Load Texture" of an all-blue picture on the selected element; a click
    // on the editor surface makes it the element's texture (its buffer is
    // then the texture's source); "Exit".
    void loadBluePicture()
    {
        loadBluePictureIntoEditor();
        ASSERT_EQ(scene.live(0).load, 1);
        clickSurface(Qt::RightButton, 300, 100);
        form.SpeedClose->click();
        ASSERT_EQ(texel(50, 50).b, 255);
        ASSERT_EQ(scene.live(0).load, 0);
    }

    test::TempDir work;
};

// Guards "Error opening circ1.bmp": after an Add, "Texture Edit" on an
// element showing a picture file reads the blank picture the Add wrote, from
// the work folder where it was written.
TEST_F(ElementTextures, TextureEditAfterAddReadsTheBlankPictureFromTheWorkFolder)
{
    loadBluePicture();
    addPlaced();
    EXPECT_EQ(scene.TextureFileName, "circ1.bmp");
    ASSERT_TRUE(fs::exists(work.path() / "circ1.bmp"));
    ASSERT_FALSE(fs::exists("circ1.bmp")) << "the current folder must not hold it";
    form.SpeedEditar->click();
    form.ListElementos->setCurrentRow(0);
    ASSERT_EQ(scene.SelIndex, 0);
    form.SpeedEditTex->click();
    EXPECT_TRUE(services.messages.empty()) << services.messages[0].first;
}

// Guards the loss of element 0's picture after an Add: the Add names the new
// element's white blank picture last, yet "Texture Edit" on element 0 shows
// element 0's own picture, and the end of a stroke keeps that picture, not
// white, in element 0's pixel buffer.
TEST_F(ElementTextures, TextureEditAfterAddShowsTheElementsOwnPicture)
{
    loadBluePicture();
    addPlaced();
    form.SpeedEditar->click();
    form.ListElementos->setCurrentRow(0);
    ASSERT_EQ(scene.SelIndex, 0);
    form.SpeedEditTex->click();
    EXPECT_EQ(form.PanelCentroTex->grabFramebuffer().pixelColor(w / 2, h / 2).name().toStdString(),
              "#0000ff");

    // A red stamp near the lower left corner; the rest stays blue.
    QTest::mousePress(form.PanelCentroTex, Qt::LeftButton, {}, QPoint(40, h - 40));
    QTest::mouseRelease(form.PanelCentroTex, Qt::LeftButton, {}, QPoint(40, h - 40));
    EXPECT_TRUE(isRed(texel(40, 40)));
    for (const auto& [x, y] : {std::pair{w / 2, h / 2}, {w - 10, h - 10}, {10, h - 10}}) {
        const Rgb c = texel(x, y);
        EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b == 255)
            << x << "," << y << ": " << c.r << " " << c.g << " " << c.b;
    }
    EXPECT_TRUE(services.messages.empty()) << services.messages[0].first;
}

// Guards "Add wipes the texture of element 0": with the texture view on,
// element 0 keeps showing its picture after an element is added and placed.
TEST_F(ElementTextures, AddKeepsElementZerosPictureOnTheModel)
{
    loadBluePicture();
    form.CheckTexture->setChecked(true);
    int vertex = -1;
    const QPoint at = vertexNearCentre(vertex);
    // note: the frames are drawn without brush circles: the pointer of the
    // display the test programs share may hover over the view and pick a
    // vertex, whose circle could cross the pixel looked at.
    const auto frameWithoutCircles = [&] {
        scene.PickedVertex = -1;
        form.redraw();
        return viewPixel(at);
    };
    const QColor before = frameWithoutCircles();
    ASSERT_GT(before.blue(), before.red() + 40) << "element 0 shows its blue picture";
    addPlaced();
    EXPECT_EQ(frameWithoutCircles().name(), before.name());
    EXPECT_TRUE(services.messages.empty());
}

// An added element gets a texture name no other element holds, also when
// the name counter has reached its limit (where loads otherwise reuse the
// selected element's name).
TEST_F(ElementTextures, AddedElementsGetTextureNamesOfTheirOwn)
{
    for (int k = 0; k < 2; ++k) {
        scene.CurrentTex = 11;
        addPlaced();
    }
    const std::set<uint32_t> names{scene.live(0).tex, scene.live(1).tex, scene.live(2).tex};
    EXPECT_EQ(names.size(), 3u);
    EXPECT_GT(*names.begin(), 6u) << "the 3D view draws only names above 6 with their own buffer";
}

}  // namespace
}  // namespace tavro
