// The "Add GeoSphere", "Edit" and "HeightMap" panels driven through the
// window: controls, mouse events on the 3D view and the dialogs.
#include <gtest/gtest.h>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <cmath>
#include <functional>

#include "bmp_codec.h"
#include "elements.h"
#include "file_dialog_answer.h"
#include "float_spin_edit.h"
#include "gl_panel.h"
#include "height_map.h"
#include "hover.h"
#include "main_window.h"
#include "status_bar.h"
#include "status_bar_watch.h"
#include "status_bar_widget.h"
#include "temp_dir.h"
#include "undo_levels.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// Records messages instead of showing boxes; arrays are bound and undo
// levels taken for real, in the window's work folder.
struct RecordingServices : SceneServices {
    std::vector<std::pair<std::string, std::string>> messages;
    TFormMain* form = nullptr;
    void showMessage(const std::string& text, const std::string& caption) override
    {
        messages.emplace_back(text, caption);
    }
    void bindMeshArrays(TGeosphera& mesh) override
    {
        if (form) form->bindMeshArrays(mesh);
    }
    void takeUndoLevel(std::optional<int32_t> mouseDownVertex) override
    {
        if (form) TakeUndoLevel(form->scene(), form->WorkFolder(), mouseDownVertex);
    }
};

// Answers the next modal dialog of type D with `answer` once it is up.
template <typename D>
void answerNextDialog(std::function<void(D*)> answer)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(d);
        }
    });
    poll->start(10);
}

// A 24-bit BMP of one colour.
std::string plainBmp(uint8_t r, uint8_t g, uint8_t b)
{
    Picture p;
    p.width = 8;
    p.height = 4;
    p.channels = 3;
    p.pixels.resize(p.rowStride() * p.height);
    for (size_t i = 0; i + 2 < p.pixels.size(); i += 3) {
        p.pixels[i] = r;
        p.pixels[i + 1] = g;
        p.pixels[i + 2] = b;
    }
    return encodeBmp24(p);
}

class ElementsWindow : public ::testing::Test {
protected:
    ElementsWindow() : form(scene, programDir.path().string() + "/", nullptr, &services)
    {
        form.setWorkFolder(workDir.path().string());
        services.form = &form;
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 60000));
        // A small main geosphere, through the "Geosphere" button.
        form.SpinFreq->setValue(2);
        form.ButGeo->click();
        services.messages.clear();
    }

    // Adds an element with the Add panel, leaving it in placement mode.
    void add(float radius, int level = 1)
    {
        form.ButAdd->click();
        ASSERT_TRUE(form.PanelAddSphere->isVisible());
        form.FloatSpinRaio->SetValue(radius);
        form.SpinEsfera->setValue(level);
        form.SpeedAdd->click();
        ASSERT_FALSE(form.PanelAddSphere->isVisible());
        ASSERT_TRUE(scene.PositionMode);
    }

    // Places the element being placed: a move and a click at `first` (left
    // view next), a move and a click at `second`.
    void place(QPoint first, QPoint second)
    {
        test::hoverAt(form.PanelCentro, first);
        QTest::mouseClick(form.PanelCentro, Qt::LeftButton, {}, first);
        test::hoverAt(form.PanelCentro, second);
        QTest::mouseClick(form.PanelCentro, Qt::LeftButton, {}, second);
    }

    QPoint viewPoint(double fx, double fy) const
    {
        return QPoint(int(form.PanelCentro->width() * fx), int(form.PanelCentro->height() * fy));
    }

    test::TempDir programDir;
    test::TempDir workDir;
    test::TempDir files;
    Scene scene;
    RecordingServices services;
    TFormMain form;
};

TEST_F(ElementsWindow, AddPlaceColourSaveAndOpenAgain)
{
    if (!form.PanelCentro->isValid()) GTEST_SKIP() << "no GL context";
    add(1.0f);
    EXPECT_EQ(form.EditName->text(), "Sphere1");
    // "Subdivide" waits for the placement.
    form.SpeedSubdivide->click();
    EXPECT_EQ(scene.live(1).subd, 0);
    place(viewPoint(0.7, 0.3), viewPoint(0.75, 0.35));
    EXPECT_FALSE(scene.PositionMode);
    EXPECT_EQ(scene.live(1).fixapos, 2);
    EXPECT_NE(scene.live(1).centro, (TGLCoord{0, 0, 0}));
    form.SpeedSubdivide->click();
    EXPECT_EQ(scene.live(1).subd, 1);
    EXPECT_EQ(form.LabSubd->text(), "1");

    form.ButAdd->click();
    EXPECT_EQ(form.EditName->text(), "Sphere2");
    form.EditName->setText("Moon");
    form.FloatSpinRaio->SetValue(0.5);
    form.SpinEsfera->setValue(2);
    form.SpeedAdd->click();
    place(viewPoint(0.3, 0.7), viewPoint(0.25, 0.6));
    EXPECT_EQ(scene.LastElement, 2);
    EXPECT_EQ(scene.live(2).nome, "Moon");
    EXPECT_EQ(scene.live(2).freq, 2);
    EXPECT_FLOAT_EQ(scene.live(2).raio, 0.5f);
    EXPECT_NE(scene.live(2).centro, scene.live(1).centro);

    // Colour element 1 pure blue through the Edit panel's dialog.
    form.SpeedEditar->click();
    ASSERT_EQ(form.ListElementos->count(), 3);
    form.ListElementos->setCurrentRow(1);
    EXPECT_EQ(scene.SelIndex, 1);
    EXPECT_EQ(form.EditNameEsfera->text(), "Sphere1");
    answerNextDialog<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(Qt::blue);
        d->accept();
    });
    form.SpeedButton3->click();
    EXPECT_EQ(scene.live(1).cor, (TRGB32{255, 0, 0, 178}));

    // Save, then open the file again.
    const Scene saved = scene;
    const fs::path file = files.path() / "scene.rvx";
    answerNextDialog<QFileDialog>(
        [file](QFileDialog* d) { test::acceptFileDialog(d, QString::fromStdString(file.string())); });
    form.A1->trigger();
    ASSERT_TRUE(fs::exists(file));
    scene.SelIndex = 0;
    answerNextDialog<QFileDialog>(
        [file](QFileDialog* d) { test::acceptFileDialog(d, QString::fromStdString(file.string())); });
    form.Abrir1->trigger();
    EXPECT_TRUE(services.messages.empty());
    ASSERT_EQ(scene.LastElement, 2);
    for (int e = 0; e <= 2; ++e) {
        SCOPED_TRACE(e);
        const TGeosphera& was = saved.live(e);
        const TGeosphera& now = scene.live(e);
        EXPECT_EQ(now.nome, was.nome);
        EXPECT_EQ(now.cor, was.cor);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(now.centro[k], was.centro[k], 1e-5);  // written as text
        ASSERT_EQ(now.vertices_num, was.vertices_num);
        for (int i = 0; i < now.vertices_num; ++i)
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(now.v[size_t(i)][k], was.v[size_t(i)][k], 1e-6) << i;
    }
    form.SpeedEditar->click();
    EXPECT_EQ(form.ListElementos->item(2)->text(), "Moon");
}

TEST_F(ElementsWindow, EditPanelRenamesRepositionsAndDeletes)
{
    add(1.0f);
    EndPlacement(scene);
    add(0.5f);
    EndPlacement(scene);
    add(0.25f);
    EndPlacement(scene);
    const Tvertices third = scene.live(3).v;

    form.SpeedEditar->click();
    EXPECT_FALSE(form.PanelAddSphere->isVisible());
    EXPECT_EQ(form.ListElementos->currentRow(), 3);  // the selected element's line
    EXPECT_EQ(form.EditNameEsfera->text(), "Sphere3");

    // A click on the selected line runs the selection once more.
    scene.PaintMode = true;
    form.PanelTexture->show();
    const int redraws = form.redrawCount();
    const QRect line = form.ListElementos->visualItemRect(form.ListElementos->item(3));
    QTest::mouseClick(form.ListElementos->viewport(), Qt::LeftButton, {}, line.center());
    EXPECT_FALSE(scene.PaintMode);
    EXPECT_FALSE(form.PanelTexture->isVisible());
    EXPECT_EQ(form.redrawCount(), redraws + 1);
    EXPECT_EQ(scene.SelIndex, 3);
    // A click on another line selects it, once.
    const QRect other = form.ListElementos->visualItemRect(form.ListElementos->item(1));
    QTest::mouseClick(form.ListElementos->viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(scene.SelIndex, 1);
    EXPECT_EQ(form.redrawCount(), redraws + 2);

    // Rename, then reopen: the list shows the new name.
    form.ListElementos->setCurrentRow(2);
    form.EditNameEsfera->setText("Ear");
    form.SpeedButton6->click();
    EXPECT_EQ(form.ListElementos->item(2)->text(), "Sphere2");  // until it is filled again
    form.SpeedButton8->click();
    EXPECT_FALSE(form.PanelEditSphere->isVisible());
    form.SpeedEditar->click();
    EXPECT_EQ(form.ListElementos->item(2)->text(), "Ear");

    // "Position" on line 0 refuses; on line 1 it starts the placement.
    form.ListElementos->setCurrentRow(0);
    form.SpeedButton5->click();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].first, kMainCannotMove);
    EXPECT_FALSE(scene.PositionMode);
    EXPECT_FALSE(form.PanelEditSphere->isVisible());
    form.SpeedEditar->click();
    form.ListElementos->setCurrentRow(1);
    form.SpeedButton5->click();
    EXPECT_TRUE(scene.PositionMode);
    EXPECT_EQ(scene.live(1).fixapos, 0);

    // "Dimension" toggles the wheel's scaling.
    form.SpeedButton1->click();
    EXPECT_TRUE(scene.DimensionMode);
    form.SpeedButton1->click();
    EXPECT_FALSE(scene.DimensionMode);

    // Delete element 1 while it is being placed and the texture editor shows.
    form.PanelTexture->show();
    form.SpeedEditar->click();
    ASSERT_EQ(scene.SelIndex, 1);
    form.SpeedDeletar->click();
    EXPECT_FALSE(scene.PositionMode);
    EXPECT_EQ(scene.SelIndex, 0);
    EXPECT_EQ(scene.LastElement, 2);
    EXPECT_EQ(scene.EditTexture, scene.live(0).tex);
    ASSERT_EQ(form.ListElementos->count(), 3);
    EXPECT_EQ(form.ListElementos->item(1)->text(), "Ear");
    EXPECT_EQ(form.ListElementos->currentRow(), 0);
    EXPECT_EQ(form.EditNameEsfera->text(), "Principal");
    EXPECT_EQ(scene.live(2).v, third);

    // With element 0 selected Delete only says so.
    services.messages.clear();
    form.SpeedDeletar->click();
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].first, kMainCannotDelete);
    EXPECT_EQ(scene.LastElement, 2);
    EXPECT_EQ(form.ListElementos->count(), 3);

    // The radius field writes the selected element's radius.
    form.ListElementos->setCurrentRow(2);
    form.FloatSpinRaio->SetValue(0.75);
    EXPECT_FLOAT_EQ(scene.live(2).raio, 0.75f);
}

// Guards the stale status bar after "Delete": the triangle and vertex counts
// of the remaining elements show at once, not at the next mouse move over
// the 3D view.
TEST_F(ElementsWindow, DeleteShowsTheNewCountsAtOnce)
{
    add(1.0f, 2);
    EndPlacement(scene);
    test::StatusBarWatch bar(form, scene);
    const auto& shown = bar.shown;
    const std::string before = shown[0];

    form.SpeedEditar->click();
    form.ListElementos->setCurrentRow(1);
    form.SpeedDeletar->click();
    ASSERT_EQ(scene.LastElement, 0);
    ASSERT_NE(StatusPanelText(scene, 0, 0), before);
    EXPECT_TRUE(bar.showsTheScene(10000)) << shown[0] << ", " << shown[1];
}

// A level typed beyond the field's range is held to it (the core caps it too).
TEST_F(ElementsWindow, LevelFieldHoldsItsRange)
{
    form.SpinEsfera->setValue(42);
    EXPECT_EQ(form.SpinEsfera->value(), 10);
}

class HeightMapWindow : public ElementsWindow {
protected:
    void choosePicture(const std::string& bytes)
    {
        form.OpenPictureDialog1.FileName = QString::fromStdString(files.write("map.bmp", bytes).string());
    }
};

TEST_F(HeightMapWindow, ForwardDisplacesAndTakesALevelBackwardUndoes)
{
    choosePicture(plainBmp(255, 255, 255));
    const Tvertices before = scene.live(0).v;
    const int levels = scene.LevelCount;
    scene.MapType = 0;
    form.ScrollAlphaInt->setValue(1);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_NE(scene.live(0).v, before);
    EXPECT_EQ(scene.MapType, 1);
    EXPECT_EQ(scene.DisplaceLastPos, 1);
    EXPECT_FLOAT_EQ(scene.DisplaceIntensity, 1e-7f);
    EXPECT_EQ(scene.LevelCount, levels + 1);  // taken by the mouse-up path
    EXPECT_EQ(scene.PendingUndoVertex, -1);
    const Tvertices once = scene.live(0).v;
    form.ScrollAlphaInt->setValue(3);
    EXPECT_EQ(scene.LevelCount, levels + 2);
    // Back one: the newest level holds the mesh as it is.
    form.ScrollAlphaInt->setValue(2);
    EXPECT_EQ(scene.DisplaceLastPos, 2);
    EXPECT_EQ(scene.LevelCount, levels + 1);
    form.ScrollAlphaInt->setValue(1);
    EXPECT_EQ(scene.live(0).v, once);
}

// Guards the red circle left in the 3D view's lower left corner by the
// slider, whose handlers act as for a release at (0, 0): the view shows no
// brush circle and no picked-vertex marker (both pure red) where the mouse
// is not.
TEST_F(HeightMapWindow, SliderLeavesNoBrushCircleInTheView)
{
    if (!form.PanelCentro->isValid()) GTEST_SKIP() << "no GL context";
    choosePicture(plainBmp(255, 255, 255));
    auto redPixels = [&] {
        const QImage frame = form.PanelCentro->grabFramebuffer();
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 40 && c.blue() < 40;
            }
        return n;
    };
    form.redraw();
    ASSERT_EQ(redPixels(), 0);
    for (int position : {1, 2}) {
        SCOPED_TRACE(position);
        form.ScrollAlphaInt->setValue(position);
        EXPECT_EQ(redPixels(), 0);
    }
}

TEST_F(HeightMapWindow, BackwardWithAnAddedElementSelectedChangesNoMesh)
{
    add(1.0f);
    EndPlacement(scene);
    choosePicture(plainBmp(255, 255, 255));
    form.ScrollAlphaInt->setValue(2);
    const Tvertices main = scene.live(0).v, added = scene.live(1).v;
    const int levels = scene.LevelCount;
    form.ScrollAlphaInt->setValue(1);
    EXPECT_EQ(scene.live(0).v, main);
    EXPECT_EQ(scene.live(1).v, added);
    EXPECT_EQ(scene.LevelCount, levels);
    EXPECT_EQ(scene.DisplaceLastPos, 1);
}

TEST_F(HeightMapWindow, NoPictureWarnsOnceAndResets)
{
    form.ScrollAlphaInt->setValue(4);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0], (std::pair<std::string, std::string>{kHeightMapNoPicture, "Warning"}));
    EXPECT_EQ(form.ScrollAlphaInt->value(), 0);
    EXPECT_TRUE(form.ScrollAlphaInt->isEnabled());
}

// A picture that is no readable BMP: a message, nothing displaced, no level,
// and the slider goes on working with a good picture.
TEST_F(HeightMapWindow, UnreadablePictureLeavesTheSliderUsable)
{
    choosePicture(std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j'));
    const Tvertices before = scene.live(0).v;
    const int levels = scene.LevelCount;
    form.ScrollAlphaInt->setValue(2);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_NE(services.messages[0].first.find("map.bmp"), std::string::npos);
    EXPECT_EQ(scene.live(0).v, before);
    EXPECT_EQ(scene.LevelCount, levels);
    EXPECT_EQ(form.ScrollAlphaInt->value(), 0);
    EXPECT_EQ(scene.DisplaceLastPos, 0);
    EXPECT_TRUE(form.ScrollAlphaInt->isEnabled());

    choosePicture(plainBmp(255, 255, 255));
    form.ScrollAlphaInt->setValue(2);
    EXPECT_EQ(services.messages.size(), 1u);
    EXPECT_NE(scene.live(0).v, before);
    EXPECT_EQ(scene.LevelCount, levels + 1);
}

TEST_F(HeightMapWindow, ImportShowsThePictureAndMarksTheTextureSource)
{
    const fs::path picture = files.write("import.bmp", plainBmp(0, 0, 255));
    answerNextDialog<QFileDialog>(
        [picture](QFileDialog* d) { test::acceptFileDialog(d, QString::fromStdString(picture.string())); });
    form.SpeedImportPict->click();
    EXPECT_EQ(form.OpenPictureDialog1.FileName.toStdString(), picture.string());
    EXPECT_EQ(scene.TextureFileName, picture.string());
    EXPECT_EQ(ElementPicture(scene, scene.SelIndex), picture.string());
    EXPECT_EQ(scene.selected().load, 1);
    EXPECT_EQ(scene.EditTexture, scene.selected().tex);
    EXPECT_EQ(form.ImageAlpha->pixmap().size(), QSize(8, 4));
    // The slider now displaces by it.
    const Tvertices before = scene.live(0).v;
    form.ScrollAlphaInt->setValue(1);
    EXPECT_NE(scene.live(0).v, before);
}

// Guards the crease of the height map: the meridian at u = 1 sampled
// outside the picture and stayed where it was.  An added sphere ("Add
// Geosphere", Level 3), a white picture imported through the panel and the
// slider stepped forward 30 times: the sphere swells evenly, every vertex of
// its surface as far from its centre as every other.
TEST_F(HeightMapWindow, WhitePictureSwellsAnAddedSphereEvenly)
{
    add(1.0f, 3);
    // Placed on the view's vertical centre line, where the meridian at
    // u = 1 runs through the vertices of the sphere's mirror plane.
    place(viewPoint(0.5, 0.3), viewPoint(0.5, 0.35));
    ASSERT_FALSE(scene.PositionMode);
    ASSERT_EQ(scene.SelIndex, 1);
    form.SpeedAlpha->click();
    ASSERT_TRUE(form.PanelAlpha->isVisible());
    const fs::path picture = files.write("white.bmp", plainBmp(255, 255, 255));
    answerNextDialog<QFileDialog>(
        [picture](QFileDialog* d) { test::acceptFileDialog(d, QString::fromStdString(picture.string())); });
    form.SpeedImportPict->click();
    ASSERT_EQ(form.OpenPictureDialog1.FileName.toStdString(), picture.string());
    const Tvertices main = scene.live(0).v;
    for (int position = 1; position <= 30; ++position) form.ScrollAlphaInt->setValue(position);
    EXPECT_TRUE(services.messages.empty()) << services.messages[0].first;
    EXPECT_EQ(scene.DisplaceLastPos, 30);
    EXPECT_EQ(scene.live(0).v, main);

    // Steps 1 .. 30 move the surface out by 4 * 1677 * (1 + ... + 30) / 10^7.
    const TGeosphera& m = scene.live(1);
    const double swollen = 1.0 + 4 * 1677 * 465 / 1e7;
    std::vector<bool> used(size_t(m.vertices_num), false);  // copies no triangle uses stay
    for (size_t c = 0; c < size_t(m.faces_num); ++c) used[m.f[c]] = true;
    int behind = 0, first = -1;
    for (size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) continue;
        double sq = 0;
        for (int k = 0; k < 3; ++k) sq += std::pow(double(m.v[i][k]) - m.centro[k], 2);
        if (std::abs(std::sqrt(sq) - swollen) > 0.01 * swollen) {
            ++behind;
            if (first < 0) first = int(i);
        }
    }
    EXPECT_EQ(behind, 0) << "the first vertex left behind: " << first;
    // The run reached the meridian: its last step sampled the grid's last
    // row, round(W u) = W.
    const double w = form.PanelCentroTex->pixelWidth();
    int atUOne = 0;
    for (size_t i = 0; i < used.size(); ++i) atUOne += used[i] && w * double(m.map[i][0]) >= w - 0.5;
    EXPECT_GT(atUOne, 0) << "centre " << m.centro[0] << ", " << m.centro[1] << ", " << m.centro[2];
}

TEST_F(HeightMapWindow, PanelToggles)
{
    EXPECT_FALSE(form.PanelAlpha->isVisible());
    form.SpeedAlpha->click();
    EXPECT_TRUE(form.PanelAlpha->isVisible());
    form.SpeedAlpha->click();
    EXPECT_FALSE(form.PanelAlpha->isVisible());
    form.SpeedAlpha->click();
    form.SpeedButton7->click();
    EXPECT_FALSE(form.PanelAlpha->isVisible());
}

}  // namespace
}  // namespace tavro
