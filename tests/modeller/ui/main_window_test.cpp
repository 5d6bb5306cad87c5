#include "main_window.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "caret_blink.h"
#include "display_focus_lock.h"
#include "forms.h"
#include "gl_panel.h"
#include "radio_group.h"
#include "file_dialog_answer.h"
#include "temp_dir.h"
#include "ui_services.h"
#include "undo_levels.h"

namespace tavro {
namespace {

// How long a test waits for the display server to map a window: only a bound
// for a hung server, never reached on a healthy machine however busy.
constexpr int kMapWaitMs = 60000;

// Records what the window asks of the services instead of showing boxes;
// undo levels are taken for real in the test's program folder.
struct FakeServices : SceneServices {
    std::vector<std::pair<std::string, std::string>> messages;
    Scene* scene = nullptr;
    std::filesystem::path folder;
    void showMessage(const std::string& text, const std::string& caption) override
    {
        messages.emplace_back(text, caption);
    }
    void takeUndoLevel(std::optional<int32_t> mouseDownVertex) override
    {
        if (scene) TakeUndoLevel(*scene, folder, mouseDownVertex);
    }
};

class MainWindow : public ::testing::Test {
protected:
    MainWindow() : form(scene, dir.path().string() + "/", nullptr, &services)
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, kMapWaitMs));
        services.messages.clear();
        services.scene = &scene;
        services.folder = dir.path();
    }

    // Presses a key the way the keyboard does: through the window.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(form.windowHandle(), k, mods);
    }

    test::TempDir dir;
    Scene scene;
    FakeServices services;
    TFormMain form;
};

TEST_F(MainWindow, StartsWithTheDefaultsAndTheMissingModelPath)
{
    test::TempDir empty;
    Scene s;
    FakeServices fake;
    TFormMain f(s, empty.path().string() + "/", nullptr, &fake);
    // A missing default model: the message, one retry, the message again, an empty element 0.
    // (The missing brush pictures report themselves after it.)
    const std::pair<std::string, std::string> err{"Error Loading Object! Error 57", "Error"};
    ASSERT_GE(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[0], err);
    EXPECT_EQ(fake.messages[1], err);
    EXPECT_EQ(std::count(fake.messages.begin(), fake.messages.end(), err), 2);
    EXPECT_EQ(f.windowTitle(), "Tavro 3D Modeller Beta 4.0");
    ASSERT_EQ(s.Geospheres.size(), 1u);
    EXPECT_EQ(s.Geospheres[0].size(), 3u);
    EXPECT_EQ(s.live(0).nome, "Principal");
    EXPECT_EQ(s.live(0).vertices_num, 0);
    EXPECT_EQ(s.live(0).tex, 9u);
    EXPECT_TRUE(s.SymmetryOn);
    EXPECT_FLOAT_EQ(s.BrushStrength, 10.0f / 1400);
    EXPECT_FLOAT_EQ(s.BrushRadiusPx, 30);
    EXPECT_EQ(s.TexturePixels[0][0].size(),
              size_t(f.PanelCentroTex->pixelWidth()) * f.PanelCentroTex->pixelHeight() * 3);
    EXPECT_EQ(s.services, &fake);
    EXPECT_GE(f.redrawCount(), 1);  // the first frame
}

// A window given its final geometry before creation draws at that size from
// the start, and the frame first seen is drawn with the whole start-up state:
// the grey clear colour and the view's own proportions.
TEST(MainWindowStart, TakesItsGeometryBeforeCreationAndShowsAFullFrame)
{
    test::TempDir empty;
    Scene s;
    FakeServices fake;
    PreparedStart prepared;
    prepared.geometry = QRect(0, 0, 900, 700);
    TFormMain f(s, empty.path().string() + "/", nullptr, &fake, std::move(prepared));
    EXPECT_EQ(f.size(), QSize(900, 700));
    EXPECT_EQ(f.PanelCentro->width(), 900);
    const int framesAtCreation = f.framesDrawn();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, kMapWaitMs));
    EXPECT_EQ(f.size(), QSize(900, 700));
    EXPECT_EQ(f.framesDrawn(), framesAtCreation + 1);  // one frame at the first show, no framebuffer anew
    const double halfW = std::round(f.PanelCentro->pixelWidth() / 2.0);
    const double halfH = std::round(f.PanelCentro->pixelHeight() / 2.0);
    EXPECT_NEAR(s.FrustumWidth, s.FrustumHeight * halfW / halfH, 1e-9);
    const QImage frame = f.PanelCentro->grabFramebuffer();
    const QColor corner = frame.pixelColor(frame.width() - 5, frame.height() - 5);
    EXPECT_NEAR(corner.red(), 38, 2);  // clear colour 0.15
    EXPECT_NEAR(corner.green(), 38, 2);
    EXPECT_NEAR(corner.blue(), 38, 2);
}

TEST_F(MainWindow, BrushKeysSelectAndRedrawUnlessShift)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int brush;
        bool redraw;
    };
    const Case cases[] = {
        {Qt::Key_S, Qt::NoModifier, kBrushSubtract, true},
        {Qt::Key_S, Qt::NoModifier, kBrushSubtract, true},  // again: only the redraw
        {Qt::Key_N, Qt::NoModifier, kBrushSnake, true},
        {Qt::Key_M, Qt::NoModifier, kBrushMove, true},
        {Qt::Key_C, Qt::NoModifier, kBrushClay, true},
        {Qt::Key_X, Qt::NoModifier, kBrushClay, true},     // other keys keep the brush
        {Qt::Key_A, Qt::ShiftModifier, kBrushAdd, false},  // Shift: selected, not redrawn
        {Qt::Key_S, Qt::ShiftModifier, kBrushSubtract, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        const int before = form.redrawCount();
        key(c.key, c.mods);
        EXPECT_EQ(form.RadioModel->ItemIndex(), c.brush);
        EXPECT_EQ(scene.BrushKind, c.brush);
        EXPECT_EQ(form.redrawCount() > before, c.redraw);
    }
    EXPECT_EQ(scene.BrushDirection, -1);  // "Subtract" applied by the list's own handler
    EXPECT_FLOAT_EQ(scene.BrushStrength, 10.0f / 1400);
}

TEST_F(MainWindow, KeysActWhileAnEditHasTheFocus)
{
    form.PanelAddSphere->show();
    form.EditName->setFocus();
    key(Qt::Key_S);
    EXPECT_EQ(scene.BrushKind, kBrushSubtract);
    EXPECT_EQ(form.EditName->text(), "s");  // the edit still gets its letter
}

TEST_F(MainWindow, HeldSpaceInvertsTheWheelModeOncePerKeyEvent)
{
    const bool start = scene.SpaceToggle;
    QTest::keyPress(form.windowHandle(), Qt::Key_Space);
    EXPECT_NE(scene.SpaceToggle, start);  // pressing Space inverts it
    const bool held = scene.SpaceToggle;
    key(Qt::Key_A);
    EXPECT_NE(scene.SpaceToggle, held);  // a key while Space is held inverts it again
    EXPECT_EQ(scene.BrushKind, kBrushAdd);
    QTest::keyRelease(form.windowHandle(), Qt::Key_Space);
    const bool released = scene.SpaceToggle;
    key(Qt::Key_A);
    EXPECT_EQ(scene.SpaceToggle, released);
}

TEST_F(MainWindow, SymmetryRefusedForImportedMeshes)
{
    form.CheckSym->setChecked(false);
    EXPECT_FALSE(scene.SymmetryOn);
    scene.live(0).tipo = 2;
    const int before = form.redrawCount();
    form.CheckSym->setChecked(true);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].first, "Symmetry not available for imported object.");
    EXPECT_FALSE(form.CheckSym->isChecked());
    EXPECT_FALSE(scene.SymmetryOn);
    EXPECT_GT(form.redrawCount(), before);

    scene.live(0).tipo = 1;
    form.CheckSym->setChecked(true);
    EXPECT_TRUE(scene.SymmetryOn);
    EXPECT_EQ(services.messages.size(), 1u);
}

TEST_F(MainWindow, ViewPresetsSetTheRotationAndRedraw)
{
    struct Case {
        const char* item;
        Rotation3 rotation;
    };
    const Case cases[] = {
        {"Left", {0, 0, 180}}, {"Right", {0, 0, 0}}, {"Back", {0, 0, 90}}, {"Front", {0, 0, -90}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const int before = form.redrawCount();
        form.ComboPosition->setCurrentText(c.item);
        EXPECT_EQ(scene.ViewRotation.X, c.rotation.X);
        EXPECT_EQ(scene.ViewRotation.Y, c.rotation.Y);
        EXPECT_EQ(scene.ViewRotation.Z, c.rotation.Z);
        EXPECT_EQ(form.redrawCount(), before + 1);
    }
}

TEST_F(MainWindow, RightButtonDragMovesAPanelAndRedraws)
{
    QWidget* panel = form.PanelMenu;
    const QPoint start = panel->pos();
    const int before = form.redrawCount();
    QTest::mousePress(panel, Qt::RightButton, {}, QPoint(50, 5));
    EXPECT_TRUE(form.Capturing);
    QTest::mouseMove(panel, QPoint(80, 25));
    EXPECT_EQ(panel->pos(), start + QPoint(30, 20));
    EXPECT_GT(form.redrawCount(), before);
    // The pointer is where the drag started inside the moved panel.
    QTest::mouseRelease(panel, Qt::RightButton, {}, QPoint(50, 5));
    EXPECT_FALSE(form.Capturing);
    EXPECT_EQ(panel->pos(), start + QPoint(30, 20));

    // Moving without a button redraws but moves nothing.
    const int idle = form.redrawCount();
    QMouseEvent hover(QEvent::MouseMove, QPointF(60, 40), panel->mapToGlobal(QPointF(60, 40)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &hover);
    EXPECT_EQ(panel->pos(), start + QPoint(30, 20));
    EXPECT_GT(form.redrawCount(), idle);
}

TEST_F(MainWindow, TexturePanelMovesWithoutRedrawingTheView)
{
    form.PanelTexture->show();
    form.PanelPaint->show();
    const QPoint start = form.PanelTexture->pos();
    const int before = form.redrawCount();
    // Dragging the "Paint Tools" box moves the texture panel.
    QTest::mousePress(form.GroupPaint, Qt::LeftButton, {}, QPoint(60, 8));
    QTest::mouseMove(form.GroupPaint, QPoint(50, 18));
    QTest::mouseRelease(form.GroupPaint, Qt::LeftButton, {}, QPoint(60, 8));
    EXPECT_EQ(form.PanelTexture->pos(), start + QPoint(-10, 10));
    EXPECT_EQ(form.redrawCount(), before);
    if (form.PanelCentroTex->isValid()) {
        EXPECT_EQ(currentPanel(), form.PanelCentroTex);
    }
}

TEST_F(MainWindow, MenuItemsInOrder)
{
    auto captions = [](const QList<QAction*>& actions) {
        std::vector<std::string> out;
        for (QAction* a : actions) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    };
    EXPECT_EQ(captions(form.MainMenu1->actions()), (std::vector<std::string>{"File", "Edit", "Help"}));
    EXPECT_EQ(
        captions(form.File1->actions()),
        (std::vector<std::string>{"Open", "Save As...", " ____________", "Export", "Import", "-", "Exit"}));
    EXPECT_EQ(captions(form.Edit1->actions()), (std::vector<std::string>{"Undo", "Configuration"}));
    EXPECT_EQ(captions(form.Help1->actions()), (std::vector<std::string>{"About"}));
}

TEST_F(MainWindow, FloatingPanelsAtTheirPlaces)
{
    struct Case {
        const char* name;
        QRect rect;
        bool visible;
    };
    const Case cases[] = {
        {"PanelMenu", {9, 6, 152, 601}, true},          {"PanelModeling", {167, 613, 690, 49}, true},
        {"PanelTexture", {416, 299, 689, 313}, false},  {"PanelAddSphere", {167, 9, 257, 161}, false},
        {"PanelEditSphere", {167, 7, 309, 193}, false}, {"PanelAlpha", {167, 24, 257, 248}, false},
        {"PanelConfig", {167, 10, 241, 82}, false},     {"PanelCentroTex", {7, 5, 672, 273}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = form.findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.rect);
        EXPECT_EQ(!w->isHidden(), c.visible);
    }
    // The paint tools keep to the 3D view's right edge.
    EXPECT_EQ(form.PanelPaint->x(), form.PanelCentro->width() - (form.PanelPaint->width() + 15));
    EXPECT_TRUE(form.PanelPaint->isHidden());
    for (const char* hidden : {"SpeedButton4", "SpeedButton9", "SpeedLoop", "SpeedCatmull", "SpeedCube"}) {
        SCOPED_TRACE(hidden);
        EXPECT_TRUE(form.findChild<QWidget*>(hidden)->isHidden());
    }
}

TEST_F(MainWindow, EveryNamedControlExists)
{
    const char* names[] = {
        "PanelFundo",     "PanelCentro",    "StatusBar1",   "MainMenu1",      "ButGeo",
        "SpinFreq",       "CheckGrid",      "CheckLine",    "CheckPoints",    "CheckSym",
        "ComboPosition",  "ScrollSize",     "LabSize",      "ScrollRadius",   "LabRadius",
        "LabSubd",        "SpeedSubdivide", "ButAdd",       "SpeedEditar",    "CheckTexture",
        "SpeedEditTex",   "RadioTipos",     "RadioEixo",    "RadioModel",     "SpeedOnlyTex",
        "SpeedUVWrap",    "ButTexture",     "SpeedSave",    "SpeedButton11",  "EditName",
        "FloatSpinRaio",  "SpinEsfera",     "SpeedAdd",     "SpeedButton2",   "ListElementos",
        "EditNameEsfera", "SpeedButton6",   "SpeedButton1", "SpeedButton3",   "SpeedButton5",
        "SpeedDeletar",   "SpeedButton8",   "ImageAlpha",   "ScrollAlphaInt", "SpeedImportPict",
        "SpeedButton7",   "SpinEditUndo",   "SpeedUndo",    "SpeedSair",      "PanelPaint",
        "GroupPaint",     "bdefault",       "bsoft",        "bdisform",       "bdiffuse",
        "blines",         "bstones",        "bdisc",        "bload",          "shpColor",
        "sldRed",         "sldGreen",       "sldBlue",      "sldAlpha",       "edtBrushSize",
        "LabValueSize",   "SpeedView",      "SpeedAlpha",   "SpeedPaint",     "SpeedClose"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        EXPECT_NE(form.findChild<QObject*>(n), nullptr);
    }
    EXPECT_EQ(form.RadioModel->count(), 11);
    EXPECT_EQ(form.RadioEixo->ItemIndex(), 1);
    EXPECT_EQ(form.RadioTipos->ItemIndex(), 0);
}

TEST_F(MainWindow, GeosphereRebuildsTheMainElement)
{
    form.CheckSym->setChecked(false);
    form.SpinFreq->setValue(2);
    form.ButGeo->click();
    EXPECT_EQ(scene.live(0).vertices_num, 290);
    EXPECT_EQ(scene.live(0).faces_num, 512 * 3);
    EXPECT_EQ(scene.HalfVertexCount, 145);
    EXPECT_TRUE(form.CheckSym->isChecked());
    EXPECT_TRUE(scene.SymmetryOn);
    EXPECT_EQ(form.LabSubd->text(), "0");
}

// "Geosphere" throws the imported mesh away before ticking "Symmetry": no
// warning, and the box and the setting agree.
TEST_F(MainWindow, GeosphereAfterImportTicksSymmetryWithoutWarning)
{
    form.CheckSym->setChecked(false);
    scene.live(0).tipo = 2;
    form.SpinFreq->setValue(1);
    form.ButGeo->click();
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(scene.live(0).tipo, 1);
    EXPECT_TRUE(form.CheckSym->isChecked());
    EXPECT_TRUE(scene.SymmetryOn);
}

// Answers the next file dialog with `path` once it is open.
void chooseFileInNextDialog(const QString& path)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        poll->stop();
        poll->deleteLater();
        test::acceptFileDialog(dialog, path);
    });
    poll->start(0);
}

// A file that cannot be read leaves the model, the undo levels and the
// "Symmetry" box as they were; a good one replaces the model.
TEST_F(MainWindow, FailedOpenAndImportKeepTheScene)
{
    form.SpinFreq->setValue(1);
    form.ButGeo->click();
    scene.Geospheres[0].resize(5);
    scene.LevelCount = 5;
    ASSERT_TRUE(form.CheckSym->isChecked());
    const auto before = scene.live(0).v;
    const auto bad = dir.write("cut.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2");
    services.messages.clear();

    chooseFileInNextDialog(QString::fromStdString(bad.string()));
    form.Import1Click();
    chooseFileInNextDialog(QString::fromStdString(bad.string()));
    form.Abrir1Click();
    ASSERT_EQ(services.messages.size(), 2u);
    EXPECT_EQ(services.messages[0].first, "Error Loading Object! Error 57");
    EXPECT_EQ(services.messages[1].first, "Error Loading Object! Error 57");
    EXPECT_TRUE(form.CheckSym->isChecked());
    EXPECT_TRUE(scene.SymmetryOn);
    EXPECT_EQ(scene.live(0).v, before);
    EXPECT_EQ(scene.LevelCount, 5);
    EXPECT_EQ(scene.Geospheres[0].size(), 5u);

    const auto good = dir.write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    chooseFileInNextDialog(QString::fromStdString(good.string()));
    form.Import1Click();
    EXPECT_EQ(services.messages.size(), 2u);
    EXPECT_FALSE(form.CheckSym->isChecked());
    EXPECT_EQ(scene.live(0).vertices_num, 3);
    EXPECT_EQ(scene.live(0).tipo, 2);
}

// The progress window is on screen from the start of a build, although no
// events are processed while the build runs.
TEST_F(MainWindow, ProgressWindowIsOnScreenDuringABuild)
{
    TFormCria cria(&form);
    UiServices ui(form);
    ui.setProgressWindow(&cria);
    ui.setMapWait(kMapWaitMs);  // a busy display server may take longer than the program waits
    ui.progressStart("Creating Geosphere.", 3);
    ASSERT_TRUE(cria.windowHandle());
    EXPECT_TRUE(cria.windowHandle()->isExposed());
    ui.progressStep();
    EXPECT_EQ(cria.ProgressBar1->value(), 1);
    ui.progressEnd();
    EXPECT_FALSE(cria.isVisible());
    EXPECT_EQ(cria.ProgressBar1->value(), 0);
}

// Subdivide takes an undo level first, so Edit > "Undo" brings the mesh back.
TEST_F(MainWindow, SubdivideThenUndoRestoresTheMesh)
{
    form.SpinFreq->setValue(1);
    form.ButGeo->click();
    const auto before = scene.live(0).v;
    const int32_t vertices = scene.live(0).vertices_num;
    form.SpeedSubdivide->click();
    EXPECT_GT(scene.live(0).vertices_num, vertices);
    EXPECT_EQ(form.LabSubd->text(), "1");
    EXPECT_EQ(scene.LevelCount, 4);
    form.Undo1->trigger();
    EXPECT_EQ(scene.LevelCount, 3);
    ASSERT_EQ(scene.live(0).vertices_num, vertices);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + vertices, scene.live(0).v.begin()));
}

TEST_F(MainWindow, HiddenCommandsAreNeverShownButWork)
{
    for (QWidget* w : std::initializer_list<QWidget*>{form.SpeedButton4, form.SpeedButton9, form.SpeedLoop,
                                                      form.SpeedCatmull, form.SpeedCube})
        EXPECT_FALSE(w->isVisible());
    form.SpinFreq->setValue(0);
    form.ButGeo->click();
    const int32_t triangles = scene.live(0).faces_num / 3;
    form.SpeedLoop->click();  // "Triângulo": one Loop step, no undo level
    EXPECT_EQ(scene.live(0).faces_num / 3, 4 * triangles);
    EXPECT_EQ(scene.LevelCount, 3);
}

TEST_F(MainWindow, TeardownKeepsOtherDatFiles)
{
    dir.write("0temp_3.dat", "g");
    dir.write("0temp3.dat", "a");
    dir.write("notes.dat", "mine");
    form.FormDestroy();
    EXPECT_FALSE(std::filesystem::exists(dir.file("0temp_3.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("0temp3.dat")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("notes.dat")));
}

// Paint events reaching one widget.
struct PaintCounter : QObject {
    int count = 0;
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// "class name(object name) interval" of every timer running for the window,
// its children and the application.
QStringList runningTimers(QWidget& window)
{
    QList<QObject*> objects = window.findChildren<QObject*>();
    objects << &window << qApp << qApp->children();
    QStringList timers;
    for (QObject* o : objects)
        for (const auto& t : QAbstractEventDispatcher::instance()->registeredTimers(o))
            timers << QString("%1(%2) %3").arg(o->metaObject()->className(), o->objectName()).arg(t.interval);
    return timers;
}

// With the "Frequency" field focused a caret blink repaints the field, never
// the 3D view; once the window has been idle for the idle delay the caret
// stops blinking and nothing runs on a timer any more; a key brings the
// blinking back.
TEST_F(MainWindow, IdleWindowRunsNothing)
{
    test::DisplayFocusLock focus;
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, kMapWaitMs));
    form.SpinFreq->setFocus(Qt::OtherFocusReason);
    PaintCounter field(form.SpinFreq->findChild<QLineEdit*>()), view(form.PanelCentro);
    const int frames = form.framesDrawn();
    QTRY_VERIFY_WITH_TIMEOUT(field.count >= 4, 30000);  // blinks
    EXPECT_EQ(view.count, 0);
    EXPECT_EQ(form.framesDrawn(), frames);
    ASSERT_TRUE(form.CaretBlink->blinking());

    form.CaretBlink->setIdleDelay(0);
    QTRY_VERIFY_WITH_TIMEOUT(!form.CaretBlink->blinking(), 60000);
    EXPECT_EQ(runningTimers(form).join("; ").toStdString(), "");

    form.CaretBlink->setIdleDelay(kCaretIdleMs);
    key(Qt::Key_Shift);
    EXPECT_TRUE(form.CaretBlink->blinking());
    EXPECT_GT(QApplication::cursorFlashTime(), 0);
}

}  // namespace
}  // namespace tavro
