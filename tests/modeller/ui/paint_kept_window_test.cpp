// Painting that no redraw of the editor throws away, and painting commands
// whose outcome does not depend on the path the pointer took to reach them:
// through the main window's own handlers, as in the other paint tests.
#include <QAbstractEventDispatcher>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include "paint_window_fixture.h"

namespace tavro {
namespace {

using namespace test;
namespace fs = std::filesystem;

class PaintKept : public PaintWindow {
protected:
    PaintKept() { form.setWorkFolder(work.path().string()); }

    // The pointer comes to a control straight from the 3D view: the view's
    // own mouse move made its context current.
    void fromTheView()
    {
        const QPointF at(form.PanelCentro->width() / 2.0, form.PanelCentro->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, form.PanelCentro->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form.PanelCentro, &move);
        ASSERT_EQ(currentPanel(), form.PanelCentro);
    }

    // The pointer crosses a floating panel other than the texture panel
    // (whose mouse moves redraw the 3D view).
    void overPanel(QWidget* panel)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
    }

    // The editor's pixel at (x, y) from its top-left corner, as "#rrggbb".
    std::string editorPixel(int x, int y)
    {
        return form.PanelCentroTex->grabFramebuffer().pixelColor(x, y).name().toStdString();
    }

    test::TempDir work;
};

// Guards the loss of element 0's painting by "Delete" with the editor open:
// the editor showed the deleted sphere's picture while element 0 was
// selected, and the next click on it (a right click is enough) copied that
// picture into element 0's buffer.
TEST_F(PaintKept, DeleteWithTheEditorOpenKeepsElementZerosPixels)
{
    openPaintTools();
    form.SpeedView->click();
    clickSurface(Qt::LeftButton, 100, 100);
    ASSERT_TRUE(isRed(texel(100, h - 100)));
    const AByte painted = buffer(0);

    addPlaced();  // leaves the paint tools; the new sphere is selected
    loadBluePictureIntoEditor();
    clickSurface(Qt::RightButton, 5, 5);
    ASSERT_EQ(texel(300, 100, 1).b, 255) << "the sphere's texture is the blue picture";

    form.SpeedEditar->click();
    QListWidget* list = form.ListElementos;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(scene.SelIndex, 1);
    form.SpeedView->click();  // selecting hid the texture panel: open it again
    ASSERT_TRUE(form.PanelTexture->isVisible());
    overPanel(form.PanelEditSphere);
    form.SpeedDeletar->click();
    ASSERT_EQ(scene.SelIndex, 0);
    ASSERT_EQ(scene.LastElement, 0);

    EXPECT_EQ(editorPixel(100, 100), "#ff0000") << "the editor shows element 0's texture";
    EXPECT_EQ(editorPixel(300, 200), "#ffffff");
    clickSurface(Qt::RightButton, 5, 5);
    EXPECT_TRUE(buffer(0) == painted) << "element 0's painting is kept";
    EXPECT_TRUE(services.messages.empty()) << services.messages[0].first;
}

// Guards the loss of everything painted since "Load Texture": a window
// repaint (here with the editor current, as after the pointer went straight
// from the texture panel to the menu) drew the editor again from the
// picture file, and the next click on the editor or stroke on the model
// copied the bare picture into the element.
TEST_F(PaintKept, WindowRepaintAfterPaintingKeepsThePaintedPixels)
{
    form.CheckTexture->setChecked(true);
    loadBluePictureIntoEditor();
    clickSurface(Qt::LeftButton, 200, 100);
    ASSERT_TRUE(isRed(texel(200, h - 100)));
    ASSERT_EQ(texel(50, 50).b, 255);

    for (const bool editorCurrent : {true, false}) {
        SCOPED_TRACE(editorCurrent ? "editor current" : "3D view current");
        if (editorCurrent)
            overTexturePanel();
        else
            fromTheView();
        form.repaint();
        EXPECT_EQ(editorPixel(200, 100), "#ff0000") << "the editor still shows the stroke";

        // The next click on the editor, and a stroke on the model.
        clickSurface(Qt::RightButton, 5, 5);
        EXPECT_TRUE(isRed(texel(200, h - 100)));
        int vertex = -1;
        const QPoint at = vertexNearCentre(vertex);
        QTest::mousePress(form.PanelCentro, Qt::LeftButton, {}, at);
        QTest::mouseMove(form.PanelCentro, at);
        QTest::mouseRelease(form.PanelCentro, Qt::LeftButton, {}, at);
        EXPECT_TRUE(isRed(texel(200, h - 100)));
        EXPECT_EQ(texel(50, 50).b, 255) << "the picture under the painting stays too";
    }
    EXPECT_TRUE(services.messages.empty()) << services.messages[0].first;
}

// Guards strokes coming out black under a red swatch: the track bar reached
// straight from the 3D view set the colour of the view's context.  Every
// colour control sets the editor's colour and leaves the view current.
TEST_F(PaintKept, ColourSetWhileTheViewIsCurrentIsTheColourPainted)
{
    form.SpeedEditTex->click();
    form.edtBrushSize->setValue(20);
    struct Case {
        const char* name;
        std::function<void()> set;
        QColor expected;
    };
    const Case cases[] = {
        {"red track bar", [this] { form.sldRed->setValue(255); }, QColor(255, 0, 0)},
        {"colour dialog",
         [this] {
             whenShown<QColorDialog>([](QColorDialog* d) {
                 d->setCurrentColor(QColor(0, 0, 255));
                 d->accept();
             });
             form.shpColorMouseUp();
         },
         QColor(0, 0, 255)},
    };
    int x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fromTheView();
        c.set();
        EXPECT_EQ(currentPanel(), form.PanelCentro) << "what was current stays current";
        QTest::mousePress(form.PanelCentroTex, Qt::LeftButton, {}, QPoint(x, 100));
        QTest::mouseRelease(form.PanelCentroTex, Qt::LeftButton, {}, QPoint(x, 100));
        const Rgb t = texel(x, h - 100);
        EXPECT_LT(std::abs(t.r - c.expected.red()) + std::abs(t.g - c.expected.green()) +
                      std::abs(t.b - c.expected.blue()),
                  60)
            << t.r << " " << t.g << " " << t.b;
        x += 100;
    }
}

// The texture panel's commands reached straight from the 3D view draw into
// the editor, never into the view, and leave the view current.
TEST_F(PaintKept, TexturePanelCommandsDrawIntoTheEditorFromAnyPath)
{
    const std::string blue = writeBluePicture();
    openPaintTools();  // draws the white buffer: the viewer's first draw shows it black
    std::fill(buffer().begin(), buffer().end(), uint8_t(0));
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* atCentre;  // the editor's pixel at its centre afterwards
    };
    const Case cases[] = {
        {"Texture Viewer (its first draw)", [this] { form.SpeedView->click(); }, "#000000"},
        {"Load Texture",
         [this, blue] {
             chooseFile(blue);
             form.ButTexture->click();
         },
         "#0000ff"},
        {"New Texture", [this] { form.SpeedOnlyTex->click(); }, "#ffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fromTheView();
        c.run();
        EXPECT_EQ(currentPanel(), form.PanelCentro);
        EXPECT_EQ(editorPixel(w / 2, h / 2), c.atCentre);
    }
    for (uint8_t b : buffer()) ASSERT_EQ(b, 255) << "New Texture read the white editor back";
    form.SpeedEditTex->click();
    EXPECT_EQ(editorPixel(w / 2, h / 2), "#ffffff") << "the white texture, not the picture loaded before it";

    // "UV unwrap": its lines reach the texture at the next release.
    std::fill(buffer().begin(), buffer().end(), uint8_t(0));
    form.SpeedEditTex->click();
    fromTheView();
    form.SpeedUVWrap->click();
    EXPECT_EQ(currentPanel(), form.PanelCentro);
    clickSurface(Qt::RightButton, 5, 5);
    const TGeosphera& m = scene.live(0);
    const SurfacePoint p = TexelOf(m.map[size_t(m.vertices_num / 3)], w, h);
    bool lit = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            lit = lit || isWhite(texel(std::clamp(p.x + dx, 0, w - 1), std::clamp(p.y + dy, 0, h - 1)));
    EXPECT_TRUE(lit) << "a corner of the layout lies on a white line";
    EXPECT_TRUE(services.messages.empty()) << services.messages[0].first;
}

// Guards an opened scene taking the painting of the scene before: after
// "Open" the editor still showed the old element 1's painting, and the next
// click on it copied that into the new element 1.
TEST_F(PaintKept, OpenWithTheEditorOpenKeepsTheOpenedElementsPixels)
{
    addPlaced();
    ASSERT_EQ(scene.SelIndex, 1);
    openPaintTools();
    form.SpeedView->click();
    clickSurface(Qt::LeftButton, 100, 100);
    ASSERT_TRUE(isRed(texel(100, h - 100, 1)));

    const std::string file = (dir.path() / "two.rvx").string();
    chooseFile(file);
    form.A1->trigger();
    ASSERT_TRUE(fs::exists(file));
    chooseFile(file);
    form.Abrir1->trigger();
    ASSERT_TRUE(services.messages.empty()) << services.messages[0].first;
    ASSERT_EQ(scene.SelIndex, 1);
    const AByte opened = buffer(1);
    ASSERT_TRUE(isWhite(texel(100, h - 100, 1)));

    overTexturePanel();
    clickSurface(Qt::RightButton, 5, 5);
    EXPECT_TRUE(buffer(1) == opened) << "the opened element's texture is kept";
    EXPECT_EQ(editorPixel(100, 100), "#ffffff") << "the editor shows the opened element's texture";
}

// Guards the editor showing the scene before "Open" and "Import": the old
// element's painting stayed on it until the next click, though the opened
// scene's element had its own texture.  Right after the command the editor
// shows the selected element's pixels.
TEST_F(PaintKept, OpenAndImportRedrawTheEditorAtOnce)
{
    dir.write("two.obj",
              "g One\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
              "g Two\nv 0 0 1\nv 1 0 1\nv 0 1 1\nf 4 5 6\n");
    const std::string saved = (dir.path() / "two.rvx").string();
    struct Case {
        const char* name;
        QAction* action;
        std::string file;
    };
    const Case cases[] = {{"Open", form.Abrir1, saved},
                          {"Import", form.Import1, (dir.path() / "two.obj").string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPlaced();
        openPaintTools();
        if (!form.PanelTexture->isVisible()) form.SpeedView->click();
        clickSurface(Qt::LeftButton, 100, 100);
        ASSERT_TRUE(isRed(texel(100, h - 100, scene.SelIndex)));
        ASSERT_EQ(editorPixel(100, 100), "#ff0000");
        if (!fs::exists(saved)) {
            chooseFile(saved);
            form.A1->trigger();
            ASSERT_TRUE(fs::exists(saved));
        }

        chooseFile(c.file);
        c.action->trigger();
        ASSERT_TRUE(services.messages.empty()) << services.messages[0].first;
        const QImage editor = form.PanelCentroTex->grabFramebuffer();
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb t = texel(x, h - 1 - y, scene.SelIndex);
                differ += editor.pixelColor(x, y) != QColor(t.r, t.g, t.b);
            }
        EXPECT_EQ(differ, 0) << "editor pixels that are not element " << scene.SelIndex << "'s";
        EXPECT_EQ(editorPixel(100, 100), "#ffffff");
    }
}

// Guards "Texture View" depending on the pointer's path: ticked with the
// editor current, it switched the editor's texture coordinates on and the
// model was drawn untextured.
TEST_F(PaintKept, TextureViewActsOnTheModelFromAnyPath)
{
    openPaintTools();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "ticked" : "unticked");
        overTexturePanel();
        ASSERT_EQ(currentPanel(), form.PanelCentroTex);
        form.CheckTexture->setChecked(on);
        ASSERT_EQ(scene.TextureView, on);
        ASSERT_TRUE(form.PanelCentro->makeSurfaceCurrent());
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_TRUE, on);
    }
}

// Messages come up as real modal boxes, which the test closes as soon as
// they show; what the slider's repeat is doing is noted at that moment.
struct BoxServices : PaintServices {
    using PaintServices::PaintServices;
    QScrollBar* watched = nullptr;
    std::vector<int> timersWhileShown;
    void showMessage(const std::string& text, const std::string& caption) override
    {
        messages.emplace_back(text, caption);
        whenShown<QMessageBox>([this](QMessageBox* box) {
            timersWhileShown.push_back(
                int(QAbstractEventDispatcher::instance()->registeredTimers(watched).size()));
            box->accept();
        });
        QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
    }
    void showError(const std::string& text, const std::string& caption) override
    {
        showMessage(text, caption);
    }
};

class HeldSliderBox : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    HeldSliderBox()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 60000));
        form.setWorkFolder(dir.path().string());
    }
    // Where a press holds the slider's arrow that steps forward.
    QPoint addArrow()
    {
        QScrollBar* bar = form.ScrollAlphaInt;
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.subControls = QStyle::SC_All;
        opt.orientation = bar->orientation();
        if (opt.orientation == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.upsideDown = bar->invertedAppearance();
        return bar->style()
            ->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, bar)
            .center();
    }
    int barTimers()
    {
        return int(QAbstractEventDispatcher::instance()->registeredTimers(form.ScrollAlphaInt).size());
    }

    test::TempDir dir;
    bool haveData = copyProgramData(dir.path());
    Scene scene;
    BoxServices services{form};
    TFormMain form{scene, dir.path().string() + "/", nullptr, &services};
};

// Guards a held arrow of "Displacement" running on under a message box
// (which takes the mouse release): one click displaced at every repeat,
// filled the undo levels and stacked box on box.  Here the box comes from
// the editor's redraw in the step: a BMP height map named ".jpg", which the
// height map reads and the texture loader refuses.
TEST_F(HeldSliderBox, MessageBoxDuringAHeldArrowGivesOneStep)
{
    if (!haveData) GTEST_SKIP() << "TAVRO_PROGRAM_DIR is set by ctest";
    if (!form.PanelCentroTex->isValid() || !form.PanelCentro->isValid()) GTEST_SKIP() << "no GL";
    services.watched = form.ScrollAlphaInt;
    Picture blue{.width = 8, .height = 8, .channels = 3, .pixels = {}};
    for (int i = 0; i < 64; ++i) blue.pixels.insert(blue.pixels.end(), {0, 0, 255});
    const std::string map = dir.write("height.jpg", encodeBmp24(blue)).string();

    form.SpeedEditTex->click();
    form.SpeedAlpha->click();
    ASSERT_TRUE(form.ScrollAlphaInt->isVisible());
    chooseFile(map);
    form.SpeedImportPict->click();
    ASSERT_TRUE(services.messages.empty()) << services.messages[0].first;
    const int levels = scene.LevelCount;
    const int idleTimers = barTimers();
    const Tvertices before = scene.live(0).v;

    const QPoint arrow = addArrow();
    QTest::mousePress(form.ScrollAlphaInt, Qt::LeftButton, {}, arrow);
    ASSERT_EQ(services.messages.size(), 1u) << "the editor's redraw could not load the picture";
    EXPECT_EQ(services.messages[0].first.rfind("Couldn't load JPG", 0), 0u) << services.messages[0].first;
    ASSERT_EQ(services.timersWhileShown.size(), 1u);
    EXPECT_EQ(services.timersWhileShown[0], idleTimers) << "the repeat stopped when the box came up";
    EXPECT_EQ(barTimers(), idleTimers) << "no repeat after the box";
    EXPECT_EQ(form.ScrollAlphaInt->value(), 1);
    EXPECT_EQ(scene.LevelCount, levels + 1);
    EXPECT_NE(scene.live(0).v, before) << "the one step displaced";
    EXPECT_TRUE(form.ScrollAlphaInt->isEnabled());
    QTest::mouseRelease(form.ScrollAlphaInt, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(form.ScrollAlphaInt->value(), 1);
}

}  // namespace
}  // namespace tavro
