// BMP pictures of every common kind as element textures and height maps,
// driven through the window: "Load Texture", a click on the editor, "Save
// Image", and the height map's "Import" and "Displacement" slider.
#include <QScrollBar>

#include "../core/bmp_kinds.h"
#include "paint_window_fixture.h"

namespace tavro {
namespace {

using namespace test;

// Colours every kind below holds exactly: a colour table takes any, and the
// red and blue levels are 5-bit ones and green is 0 or 255, which 5-5-5 and
// 5-6-5 both keep.
const std::vector<test::Colour> kExactColours = {{0, 0, 0},     {255, 255, 255}, {66, 0, 197},
                                                 {197, 255, 0}, {132, 0, 132},   {255, 0, 66}};

class BmpTextures : public PaintWindow {
protected:
    struct Seen {
        QImage editor;      // the editor surface after the load
        AByte texels;       // the element's pixel buffer after a click on the editor
        QImage model;       // the 3D view drawing that buffer
        std::string saved;  // the file "Save Image" writes of it
    };

    // "Load Texture" of `bytes` (as `name`) on element 0, a right click on
    // the editor (which reads the surface into the element's buffer and
    // uploads it) and "Save Image"; what each shows.
    Seen loadAndSave(const std::string& name, const std::string& bytes)
    {
        const std::string file = dir.write(name + ".bmp", bytes).string();
        overTexturePanel();
        chooseFile(file);
        form.ButTexture->click();
        Seen seen;
        seen.editor = form.PanelCentroTex->grabFramebuffer();
        clickSurface(Qt::RightButton, 300, 100);
        seen.texels = buffer();
        scene.PickedVertex = -1;  // no brush circle where the shared display's pointer may hover
        form.redraw();
        seen.model = form.PanelCentro->grabFramebuffer();
        const fs::path saved = dir.path() / (name + "_saved.bmp");
        chooseFile(saved.string());
        form.SpeedSave->click();
        seen.saved = TempDir::read(saved);
        return seen;
    }
};

// Guards "Error reading bitmap data" from "Load Texture" for every BMP but
// 24-bit ones: the same picture stored as 8-bit, 4-bit, run-length, 16-bit
// and OS/2 BMPs gives the 24-bit copy's texels in the editor, in the
// element's buffer, on the model and in the saved picture.
TEST_F(BmpTextures, LoadTextureShowsEveryKindAsItsTwentyFourBitCopy)
{
    const TestPicture picture = patterned(kExactColours);
    openPaintTools();
    form.SpeedView->click();
    form.CheckTexture->setChecked(true);
    const Seen expected = loadAndSave("rgb24", bmpOfKind(picture, BmpKind::Rgb24));
    ASSERT_TRUE(services.messages.empty()) << services.messages[0].first;
    ASSERT_NE(expected.texels, AByte(expected.texels.size(), 255)) << "the picture reached the buffer";
    ASSERT_FALSE(expected.saved.empty());

    struct Case {
        const char* name;
        BmpKind kind;
    };
    const Case cases[] = {
        {"palette8", BmpKind::Palette8},
        {"palette4", BmpKind::Palette4},
        {"rle8", BmpKind::Rle8},
        {"rle4", BmpKind::Rle4},
        {"rgb555", BmpKind::Rgb555},
        {"bitfields565", BmpKind::Bitfields565},
        {"palette8_top_down", BmpKind::Palette8TopDown},
        {"os2_core4", BmpKind::Core4},
        {"os2_v2_palette8", BmpKind::Os2v2Palette8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.messages.clear();
        // Something else in between, so a load that shows nothing new fails.
        loadAndSave(std::string("white_before_") + c.name,
                    bmpOfKind(patterned({{255, 255, 255}}), BmpKind::Rgb24));
        const Seen seen = loadAndSave(c.name, bmpOfKind(picture, c.kind));
        for (const auto& m : services.messages) ADD_FAILURE() << m.second << ": " << m.first;
        EXPECT_TRUE(seen.editor == expected.editor) << "the editor";
        EXPECT_TRUE(seen.texels == expected.texels) << "the element's pixels";
        EXPECT_TRUE(seen.model == expected.model) << "the model";
        EXPECT_TRUE(seen.saved == expected.saved) << "the saved picture";
    }
}

// Guards the box "Error reading bitmap data" at every step of the
// "Displacement" slider with an imported 8-bit height map (the picture is
// also the element's texture, which the step draws in the editor): the step
// displaces, says nothing, and the editor shows the picture as it shows the
// picture's 24-bit copy.
TEST_F(BmpTextures, EightBitHeightMapStepsWithoutAMessage)
{
    const TestPicture picture = patterned({{0, 0, 0}, {90, 90, 90}, {180, 180, 180}, {255, 255, 255}});
    openPaintTools();
    form.SpeedView->click();
    form.SpeedAlpha->click();
    ASSERT_TRUE(form.PanelAlpha->isVisible());
    std::vector<QImage> editor;
    int position = 0;
    // The 8-bit picture first: a load that fails leaves the editor showing
    // what it showed before, the blank picture.
    for (BmpKind kind : {BmpKind::Palette8, BmpKind::Rgb24}) {
        SCOPED_TRACE(int(kind));
        const std::string file =
            dir.write(kind == BmpKind::Rgb24 ? "height24.bmp" : "height8.bmp", bmpOfKind(picture, kind))
                .string();
        chooseFile(file);
        form.SpeedImportPict->click();
        ASSERT_EQ(scene.live(0).load, 1);
        const Tvertices before = scene.live(0).v;
        const int levels = scene.LevelCount;
        form.ScrollAlphaInt->setValue(++position);
        for (const auto& m : services.messages) ADD_FAILURE() << m.second << ": " << m.first;
        services.messages.clear();
        EXPECT_NE(scene.live(0).v, before) << "displaced";
        EXPECT_EQ(scene.LevelCount, levels + 1);
        EXPECT_EQ(form.ScrollAlphaInt->value(), position);
        // The picture is the element's texture too: the editor shows it.
        form.SpeedEditTex->click();
        for (const auto& m : services.messages) ADD_FAILURE() << m.second << ": " << m.first;
        services.messages.clear();
        editor.push_back(form.PanelCentroTex->grabFramebuffer());
    }
    EXPECT_TRUE(editor[0] == editor[1]) << "the editor shows the 8-bit picture as its 24-bit copy";
}

}  // namespace
}  // namespace tavro
