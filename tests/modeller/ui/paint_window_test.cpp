// Texture painting and the texture commands through the main window's own
// handlers, on the default model and the brush pictures of the program
// folder that the build makes.
#include "paint_window_fixture.h"

namespace tavro {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A stroke over the default model in paint mode, through the 3D view's own
// mouse handlers: each step stamps at the picked vertex's texel, the
// element's buffer takes the stamp and the 3D view shows it there.
TEST_F(PaintWindow, StrokeOnTheModelPaintsTheBufferAndTheView)
{
    form.CheckTexture->setChecked(true);
    openPaintTools();
    EXPECT_TRUE(scene.PaintMode);
    EXPECT_TRUE(form.PanelPaint->isVisible());
    int vertex = -1;
    const QPoint at = vertexNearCentre(vertex);
    ASSERT_GE(vertex, 0);
    form.redraw();
    const QColor before = viewPixel(at);

    QTest::mousePress(form.PanelCentro, Qt::LeftButton, {}, at);
    QTest::mouseMove(form.PanelCentro, at);
    const int picked = scene.PickedVertex;
    ASSERT_GE(picked, 0);
    QTest::mouseRelease(form.PanelCentro, Qt::LeftButton, {}, at);

    const SurfacePoint t = TexelOf(scene.live(0).map[size_t(picked)], w, h);
    EXPECT_TRUE(isRed(texel(t.x, t.y)));
    EXPECT_TRUE(isWhite(texel(t.x + 15, t.y)));  // a 20-pixel stamp reaches 10 pixels out
    EXPECT_EQ(scene.LevelCount, 3) << "painting takes no undo level";
    EXPECT_EQ(currentPanel(), form.PanelCentro);
    const QColor after = viewPixel(at);
    EXPECT_LT(after.green(), before.green() - 40) << "the 3D view shows the red texel";
    EXPECT_GT(after.red(), after.green() + 40);
    EXPECT_TRUE(services.messages.empty());
}

// Outside paint mode a drag over the model sculpts and paints nothing; the
// editor surface paints either way.
TEST_F(PaintWindow, ModelPaintsOnlyInPaintModeTheEditorAlways)
{
    openPaintTools();
    form.SpeedPaint->click();
    EXPECT_FALSE(scene.PaintMode);
    int vertex = -1;
    const QPoint at = vertexNearCentre(vertex);
    const AByte white = buffer();
    const Tvertices shape = scene.live(0).v;
    QTest::mousePress(form.PanelCentro, Qt::LeftButton, {}, at);
    QTest::mouseMove(form.PanelCentro, at);
    QTest::mouseRelease(form.PanelCentro, Qt::LeftButton, {}, at);
    EXPECT_TRUE(buffer() == white);
    EXPECT_NE(scene.live(0).v, shape) << "the stroke sculpted";

    clickSurface(Qt::LeftButton, 100, 50);
    EXPECT_TRUE(isRed(texel(100, h - 50)));
    EXPECT_TRUE(isWhite(texel(120, h - 50)));
}

// What a press and release on the editor surface do to a black buffer: the
// release always copies the (white) surface in; only the left button
// stamps, and size 0 stamps nothing.
TEST_F(PaintWindow, ReleaseCopiesTheSurfaceLeftButtonStamps)
{
    openPaintTools();
    struct Case {
        const char* name;
        Qt::MouseButton button;
        int size;
        bool stamped;
    };
    const Case cases[] = {
        {"left click stamps", Qt::LeftButton, 20, true},
        {"right click copies without stamping", Qt::RightButton, 20, false},
        {"size 0 stamps nothing", Qt::LeftButton, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        overTexturePanel();
        form.SpeedOnlyTex->click();  // a white surface
        std::fill(buffer().begin(), buffer().end(), uint8_t(0));
        form.edtBrushSize->setValue(c.size);
        clickSurface(c.button, 300, 100);
        EXPECT_EQ(isRed(texel(300, h - 100)), c.stamped);
        EXPECT_TRUE(isWhite(texel(10, 10)));
        EXPECT_EQ(currentPanel(), form.PanelCentro) << "the upload makes the 3D view current";
    }
}

// "Texture Viewer" draws the editor only on its first showing after a load;
// the second press hides the panel.  "Close" only hides it; "Exit" leaves
// the paint tools with the 3D view current.
TEST_F(PaintWindow, ViewerCloseAndExit)
{
    form.SpeedEditTex->click();
    EXPECT_TRUE(scene.TexPanelFresh);
    int before = form.redrawCount();
    form.SpeedView->click();
    EXPECT_TRUE(form.PanelTexture->isVisible());
    EXPECT_FALSE(scene.TexPanelFresh);
    EXPECT_EQ(form.redrawCount(), before + 1);
    before = form.redrawCount();
    form.SpeedView->click();
    EXPECT_FALSE(form.PanelTexture->isVisible());
    EXPECT_EQ(form.redrawCount(), before);

    form.SpeedView->click();
    form.SpeedButton11->click();
    EXPECT_FALSE(form.PanelTexture->isVisible());
    EXPECT_TRUE(form.PanelPaint->isVisible());
    EXPECT_TRUE(scene.PaintMode);

    form.SpeedView->click();
    overTexturePanel();
    EXPECT_EQ(currentPanel(), form.PanelCentroTex);
    form.SpeedClose->click();
    EXPECT_FALSE(form.PanelTexture->isVisible());
    EXPECT_FALSE(form.PanelPaint->isVisible());
    EXPECT_FALSE(scene.PaintMode);
    EXPECT_EQ(currentPanel(), form.PanelCentro);
}

// "Open" and "Import" make the next "Texture Viewer" draw the editor again.
TEST_F(PaintWindow, OpenAndImportMakeTheViewerDrawAgain)
{
    dir.write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    form.SpeedEditTex->click();
    form.SpeedView->click();
    form.SpeedView->click();
    ASSERT_FALSE(scene.TexPanelFresh);
    struct Case {
        const char* name;
        QAction* action;
        const char* file;
    };
    const Case cases[] = {{"Open", form.Abrir1, "ball6.rvx"}, {"Import", form.Import1, "tri.obj"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseFile((dir.path() / c.file).string());
        c.action->trigger();
        EXPECT_TRUE(scene.TexPanelFresh);
        const int before = form.redrawCount();
        form.SpeedView->click();
        EXPECT_EQ(form.redrawCount(), before + 1);
        EXPECT_FALSE(scene.TexPanelFresh);
        form.SpeedView->click();
    }
}

// The colour controls set the colour of the surface that is current: the
// editor's after the pointer crossed the paint tools, and not the 3D view's.
TEST_F(PaintWindow, PaintColourGoesToTheCurrentSurface)
{
    openPaintTools();
    form.PanelCentro->makeSurfaceCurrent();
    glColor4ub(1, 2, 3, 4);
    overTexturePanel();
    form.sldGreen->setValue(128);
    form.sldAlpha->setValue(64);
    auto colourOf = [](TGLPanel* p) {
        p->makeSurfaceCurrent();
        std::array<float, 4> c{};
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return std::array<int, 4>{int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)),
                                  int(std::lround(c[2] * 255)), int(std::lround(c[3] * 255))};
    };
    EXPECT_EQ(colourOf(form.PanelCentroTex), (std::array<int, 4>{255, 128, 0, 64}));
    EXPECT_EQ(colourOf(form.PanelCentro), (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(form.LabValueSize->text(), "20");
    EXPECT_EQ(scene.BrushSize, 20);
}

// The colour dialog sets red, green and blue and leaves alpha; cancelled,
// it changes nothing.
TEST_F(PaintWindow, ColourDialogKeepsAlpha)
{
    openPaintTools();
    form.sldAlpha->setValue(100);
    overTexturePanel();
    whenShown<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(10, 20, 30));
        d->accept();
    });
    form.shpColorMouseUp();
    EXPECT_EQ(form.sldRed->value(), 10);
    EXPECT_EQ(form.sldGreen->value(), 20);
    EXPECT_EQ(form.sldBlue->value(), 30);
    EXPECT_EQ(form.sldAlpha->value(), 100);
    whenShown<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(200, 200, 200));
        d->reject();
    });
    form.shpColorMouseUp();
    EXPECT_EQ(form.sldRed->value(), 10);
}

// "Save Image": the name gets ".bmp" unless it ends in exactly that; a
// fresh element saves all white; a stamp near the top of the surface lands
// in the picture's first rows (our reader gives rows bottom-up).
TEST_F(PaintWindow, SaveImageNamesAndOrientation)
{
    chooseFile((dir.path() / "fresh").string());
    form.SpeedSave->click();
    PictureResult r = loadBmpFile((dir.path() / "fresh.bmp").string());
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(int(r.picture.width), w);
    ASSERT_EQ(int(r.picture.height), h);
    for (uint8_t b : r.picture.pixels) ASSERT_EQ(b, 255);

    openPaintTools();
    form.SpeedView->click();
    clickSurface(Qt::LeftButton, 100, 5);  // 5 pixels below the top edge
    chooseFile((dir.path() / "top.BMP").string());
    form.SpeedSave->click();
    EXPECT_FALSE(fs::exists(dir.path() / "top.BMP"));
    r = loadBmpFile((dir.path() / "top.BMP.bmp").string());
    ASSERT_TRUE(r.ok());
    const size_t stride = r.picture.rowStride();
    auto pictureRowFromTop = [&](int row, int x) {
        const uint8_t* p = r.picture.pixels.data() + size_t(h - 1 - row) * stride + size_t(x) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_TRUE(isRed(pictureRowFromTop(5, 100)));
    EXPECT_TRUE(isWhite(pictureRowFromTop(h - 6, 100)));
    EXPECT_TRUE(services.messages.empty());

    // Cancelled: nothing is written.
    const auto files = std::distance(fs::directory_iterator(dir.path()), {});
    chooseFile("");
    form.SpeedSave->click();
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), files);
}

// A file that cannot be written: a clear message, no partly written file,
// the texture as it was.  (A folder in the way fails for every user; a
// read-only folder only for users other than root.)
TEST_F(PaintWindow, SaveImageThatCannotBeWrittenReportsAndKeepsTheTexture)
{
    fs::create_directory(dir.path() / "taken.bmp");
    fs::create_directory(dir.path() / "locked");
    ::chmod((dir.path() / "locked").c_str(), 0500);
    struct Case {
        const char* name;
        fs::path chosen;
        bool skipAsRoot;
    };
    const Case cases[] = {
        {"a folder has the name", dir.path() / "taken", false},
        {"read-only folder", dir.path() / "locked" / "tex", true},
    };
    const AByte texture = buffer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.skipAsRoot && ::geteuid() == 0) continue;
        services.messages.clear();
        const auto files = std::distance(fs::directory_iterator(c.chosen.parent_path()), {});
        chooseFile(c.chosen.string());
        form.SpeedSave->click();
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0].second, "Error");
        EXPECT_NE(services.messages[0].first.find(c.chosen.string() + ".bmp"), std::string::npos)
            << services.messages[0].first;
        EXPECT_EQ(std::distance(fs::directory_iterator(c.chosen.parent_path()), {}), files);
        EXPECT_TRUE(buffer() == texture);
    }
    ::chmod((dir.path() / "locked").c_str(), 0700);
}

// "Load Texture" with a file the loader refuses: its message, the element
// keeps `load` 1 and the name, every later editor draw tries the file again
// and nothing breaks: painting still reaches the buffer.
TEST_F(PaintWindow, LoadTextureThatFailsKeepsTheElementUsable)
{
    const std::string blank = test::TempDir::read(dir.path() / "circ0.bmp");
    dir.write("short.bmp", blank.substr(0, 200));
    dir.write("words.bmp", "not a picture at all");
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"missing.bmp", "Error opening "},
        {"short.bmp", "Error reading bitmap data"},
        {"words.bmp", "Error reading bitmap data"},
    };
    openPaintTools();
    form.SpeedView->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        services.messages.clear();
        overTexturePanel();
        const std::string name = (dir.path() / c.file).string();
        const bool missing = !fs::exists(name);
        if (missing) dir.write(c.file, "");
        chooseFile(name, missing);
        form.ButTexture->click();
        ASSERT_EQ(services.messages.size(), 2u) << "the load and the editor draw";
        EXPECT_EQ(services.messages[0].first.rfind(c.message, 0), 0u) << services.messages[0].first;
        EXPECT_EQ(scene.live(0).load, 1);
        EXPECT_EQ(scene.TextureFileName, name);

        form.SpeedEditTex->click();
        EXPECT_EQ(services.messages.size(), 3u) << "tried again at the next draw";
        clickSurface(Qt::LeftButton, 200, 100);
        EXPECT_TRUE(isRed(texel(200, h - 100)));
    }
}

// After "Load Texture" the buffer (and so the model) keeps its content
// until the next release on the surface, which reads the picture in.
TEST_F(PaintWindow, LoadedPictureReachesTheBufferAtTheNextRelease)
{
    loadBluePictureIntoEditor();
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(isWhite(texel(50, 50)));
    const QImage shown = form.PanelCentroTex->grabFramebuffer();
    EXPECT_EQ(shown.pixelColor(50, 50), QColor(0, 0, 255)) << "the editor shows the picture";

    clickSurface(Qt::RightButton, 300, 100);
    const Rgb t = texel(50, 50);
    EXPECT_EQ(t.b, 255);
    EXPECT_EQ(t.r, 0);
}

// Guards "Load Texture" acting on the 3D view: when the file dialog closes,
// the window system moves the pointer onto whatever lies beneath it (here
// the 3D view) before the dialog's call returns; the command still loads
// into the editor, whose context was current when it was clicked.
TEST_F(PaintWindow, LoadTextureKeepsItsSurfaceWhenThePointerCrossesTheView)
{
    const std::string name = writeBluePicture();
    openPaintTools();
    form.SpeedView->click();
    overTexturePanel();
    whenShown<QFileDialog>([this, name](QFileDialog* d) {
        const QPointF at(form.PanelCentro->width() / 2.0, form.PanelCentro->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, form.PanelCentro->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.PanelCentro, &move);
        test::acceptFileDialog(d, QString::fromStdString(name));
    });
    form.ButTexture->click();
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(form.PanelCentroTex->grabFramebuffer().pixelColor(50, 50), QColor(0, 0, 255))
        << "the editor shows the picture";
}

// "UV unwrap" draws the layout onto the surface; the next stroke end makes
// the lines part of the texture: every corner's texel is then white.
TEST_F(PaintWindow, UVUnwrapLinesBecomeTextureAtTheNextRelease)
{
    std::fill(buffer().begin(), buffer().end(), uint8_t(0));
    openPaintTools();  // draws the black buffer onto the surface
    form.SpeedView->click();
    overTexturePanel();
    form.SpeedUVWrap->click();
    for (uint8_t b : buffer()) ASSERT_EQ(b, 0) << "not read back yet";
    clickSurface(Qt::RightButton, 5, 5);
    const TGeosphera& m = scene.live(0);
    int lit = 0, checked = 0;
    for (size_t i = 0; i < size_t(m.vertices_num); i += 97) {
        SurfacePoint p = TexelOf(m.map[i], w, h);
        p.x = std::clamp(p.x, 1, w - 2);
        p.y = std::clamp(p.y, 1, h - 2);
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) near = near || isWhite(texel(p.x + dx, p.y + dy));
        lit += near;
        ++checked;
    }
    EXPECT_EQ(lit, checked);
    EXPECT_EQ(form.sldRed->value(), 255);
}

// "New Texture" whitens the surface and the buffer.
TEST_F(PaintWindow, NewTextureWhitensTheBuffer)
{
    openPaintTools();
    clickSurface(Qt::LeftButton, 300, 100);
    ASSERT_TRUE(isRed(texel(300, h - 100)));
    overTexturePanel();
    form.SpeedOnlyTex->click();
    for (uint8_t b : buffer()) ASSERT_EQ(b, 255);
}

// "Axis" and "UVW Mapping" lay new coordinates over the selected element
// only.
TEST_F(PaintWindow, MappingChangesTheSelectedElementOnly)
{
    scene.Geospheres.push_back(scene.Geospheres[0]);
    scene.TexturePixels.push_back(scene.TexturePixels[0]);
    scene.ScreenPoints.push_back(scene.ScreenPoints[0]);
    scene.LastElement = 1;
    scene.ElementCount = 2;
    const Tuv other = scene.live(1).map;
    form.RadioEixo->setItemIndex(0);
    EXPECT_TRUE(scene.MapAxis.x && !scene.MapAxis.y && !scene.MapAxis.z);
    EXPECT_EQ(scene.MapType, 0);
    EXPECT_NE(scene.live(0).map, other);
    EXPECT_EQ(scene.live(1).map, other);
    EXPECT_EQ(scene.live(0).map[5], ComputeUV(0, true, false, {0, 0, 0}, {10, 10, 10}, scene.live(0).v[5]));

    scene.SelIndex = 1;
    const Tuv first = scene.live(0).map;
    form.RadioTipos->setItemIndex(2);
    EXPECT_EQ(scene.MapType, 2);
    EXPECT_EQ(scene.live(0).map, first);
    EXPECT_EQ(scene.live(1).map[5], ComputeUV(2, true, false, {0, 0, 0}, {10, 10, 10}, scene.live(1).v[5]));
}

// "Texture View" off keeps every texture and buffer; on again the model
// shows its painted buffer as before.
TEST_F(PaintWindow, TextureViewOffAndOnKeepsTheBuffers)
{
    form.CheckTexture->setChecked(true);
    std::fill(buffer().begin(), buffer().end(), uint8_t(0));
    for (size_t i = 0; i < buffer().size(); i += 3) buffer()[i] = 255;  // all red
    form.redraw();
    int vertex = -1;
    const QPoint at = vertexNearCentre(vertex);
    const QColor painted = viewPixel(at);
    EXPECT_GT(painted.red(), painted.green() + 40);
    const AByte kept = buffer();
    const uint32_t tex = scene.live(0).tex;
    form.CheckTexture->setChecked(false);
    EXPECT_FALSE(scene.TextureView);
    const QColor plain = viewPixel(at);
    EXPECT_NE(plain, painted);
    form.CheckTexture->setChecked(true);
    EXPECT_TRUE(buffer() == kept);
    EXPECT_EQ(scene.live(0).tex, tex);
    EXPECT_EQ(viewPixel(at), painted);
}

// The editor keeps its picture while its panel is hidden: painting from
// the 3D view stamps into it and the earlier strokes stay.
TEST_F(PaintWindow, HiddenEditorKeepsItsPictureAndTakesStrokes)
{
    openPaintTools();
    form.SpeedView->click();
    clickSurface(Qt::LeftButton, 40, 40);
    ASSERT_TRUE(isRed(texel(40, h - 40)));
    form.SpeedButton11->click();
    ASSERT_FALSE(form.PanelTexture->isVisible());
    // Something else over the panel's place does not matter either.
    form.PanelAddSphere->setGeometry(form.PanelTexture->geometry());
    form.PanelAddSphere->show();
    form.PanelAddSphere->raise();

    int vertex = -1;
    const QPoint at = vertexNearCentre(vertex);
    QTest::mousePress(form.PanelCentro, Qt::LeftButton, {}, at);
    QTest::mouseMove(form.PanelCentro, at);
    const int picked = scene.PickedVertex;
    QTest::mouseRelease(form.PanelCentro, Qt::LeftButton, {}, at);
    ASSERT_GE(picked, 0);
    const SurfacePoint t = TexelOf(scene.live(0).map[size_t(picked)], w, h);
    EXPECT_TRUE(isRed(texel(t.x, t.y)));
    EXPECT_TRUE(isRed(texel(40, h - 40))) << "the earlier stroke is still on the surface";
}

// A framebuffer made anew (a size or screen change) gets the element's
// buffer drawn into it; the surface that was current stays current.
TEST_F(PaintWindow, NewEditorFramebufferShowsTheBuffer)
{
    openPaintTools();
    clickSurface(Qt::LeftButton, 60, 60);
    form.PanelCentroTex->makeSurfaceCurrent();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    form.PanelCentro->makeSurfaceCurrent();
    form.PanelCentroTex->onFramebufferReset();
    EXPECT_EQ(currentPanel(), form.PanelCentro);
    const QImage shown = form.PanelCentroTex->grabFramebuffer();
    EXPECT_EQ(shown.pixelColor(60, 60), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(200, 200), QColor(255, 255, 255));
}

// A brush picture missing from the program folder: the loader's message,
// and the stroke still ends: the surface reaches the buffer, and a stroke
// over the model stops instead of repeating the message at every move.
TEST_F(PaintWindow, MissingBrushPictureEndsTheStrokeCleanly)
{
    fs::remove(dir.path() / "round.tga");
    openPaintTools();
    std::fill(buffer().begin(), buffer().end(), uint8_t(0));
    QTest::mousePress(form.PanelCentroTex, Qt::LeftButton, {}, QPoint(80, 80));
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].first, "File not found  - " + (dir.path() / "round.tga").string());
    EXPECT_TRUE(isWhite(texel(10, 10))) << "the surface was read back at once";
    const AByte readBack = buffer();
    QTest::mouseRelease(form.PanelCentroTex, Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_TRUE(buffer() == readBack) << "the release reads nothing else in (the 3D view is current now)";

    services.messages.clear();
    int vertex = -1;
    const QPoint at = vertexNearCentre(vertex);
    QTest::mousePress(form.PanelCentro, Qt::LeftButton, {}, at);
    QTest::mouseMove(form.PanelCentro, at);
    QTest::mouseMove(form.PanelCentro, at);
    QTest::mouseMove(form.PanelCentro, at);
    QTest::mouseRelease(form.PanelCentro, Qt::LeftButton, {}, at);
    EXPECT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(scene.MouseState, 0);
}

// The window repaint draws the texture into whichever surface is current;
// into the 3D view (double-buffered, so never shown until the next frame
// clears it) it leaves no pixel, and in either it leaves the unpack
// alignment the texture loaders rely on.
TEST_F(PaintWindow, RepaintLeavesTheViewsPixelsAndTheUnpackAlignment)
{
    form.CheckTexture->setChecked(true);
    std::fill(buffer().begin(), buffer().end(), uint8_t(0));
    form.redraw();
    const QImage before = form.PanelCentro->grabFramebuffer();
    form.PanelCentro->makeSurfaceCurrent();
    form.FormPaint();
    EXPECT_EQ(form.PanelCentro->grabFramebuffer(), before);
    GLint alignment = 0;
    form.PanelCentro->makeSurfaceCurrent();
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);

    // Into the editor it shows the element's buffer.
    form.SpeedEditTex->click();  // sets up the editor's own coordinates
    buffer()[0] = 255;
    form.PanelCentroTex->makeSurfaceCurrent();
    form.FormPaint();
    EXPECT_EQ(form.PanelCentroTex->grabFramebuffer().pixelColor(0, h - 1), QColor(255, 0, 0));
}

// The brush buttons choose their pictures' indices and show the pictures.
TEST_F(PaintWindow, BrushButtonsChooseTheirIndices)
{
    const std::pair<QToolButton*, int> buttons[] = {
        {form.bdefault, 0}, {form.bsoft, 1},  {form.bdiffuse, 2}, {form.bdisform, 3},
        {form.bstones, 4},  {form.blines, 5}, {form.bdisc, 6},    {form.bload, 7},
    };
    for (const auto& [button, index] : buttons) {
        SCOPED_TRACE(index);
        button->click();
        EXPECT_EQ(scene.BrushIndex, index);
        EXPECT_FALSE(button->icon().isNull());
    }
}

}  // namespace
}  // namespace tavro
