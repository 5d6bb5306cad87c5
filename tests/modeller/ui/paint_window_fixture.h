// The main window with the program folder's data files, for the tests of
// texture painting and the texture commands: message boxes recorded, the
// editor and the 3D view read back, dialogs answered once they are up.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "bmp_codec.h"
#include "file_dialog_answer.h"
#include "gl_headers.h"
#include "gl_panel.h"
#include "hover.h"
#include "main_window.h"
#include "mesh_utils.h"
#include "radio_group.h"
#include "temp_dir.h"
#include "texture_layout.h"
#include "ui_services.h"

namespace tavro::test {

namespace fs = std::filesystem;

// The window's own services (surfaces, painting from the 3D view, undo
// levels), with message boxes recorded instead of shown.
struct PaintServices : UiServices {
    using UiServices::UiServices;
    std::vector<std::pair<std::string, std::string>> messages;
    void showMessage(const std::string& text, const std::string& caption) override
    {
        messages.emplace_back(text, caption);
    }
    void showError(const std::string& text, const std::string& caption) override
    {
        messages.emplace_back(text, caption);
    }
    void showErrorDialog(const std::string& text, DialogButton) override
    {
        messages.emplace_back(text, "Error");
    }
};

// Runs `act` on the next modal dialog of type D once it is shown (the
// handler under test opens it and waits in its own event loop).
template <class D>
inline void whenShown(std::function<void(D*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// Chooses `name` in the next file dialog (cancels it when empty).  With
// `removeAfter` the file is removed once chosen, before the command reads it.
inline void chooseFile(const std::string& name, bool removeAfter = false)
{
    whenShown<QFileDialog>([name, removeAfter](QFileDialog* d) {
        if (name.empty()) return d->reject();
        test::acceptFileDialog(d, QString::fromStdString(name));
        if (removeAfter) fs::remove(name);
    });
}

// Copies the data files of the program folder the build made.
inline bool copyProgramData(const fs::path& to)
{
    const char* from = std::getenv("TAVRO_PROGRAM_DIR");
    if (!from) return false;
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".rvx" || ext == ".tga" || ext == ".bmp")
            fs::copy_file(entry.path(), to / entry.path().filename());
    }
    return true;
}

struct Rgb {
    int r, g, b;
};

class PaintWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    PaintWindow()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 60000));
    }
    void SetUp() override
    {
        if (!haveData) GTEST_SKIP() << "TAVRO_PROGRAM_DIR is set by ctest";
        if (!form.PanelCentroTex->isValid() || !form.PanelCentro->isValid()) GTEST_SKIP() << "no GL";
        ASSERT_TRUE(services.messages.empty()) << services.messages[0].first;
        w = form.PanelCentroTex->pixelWidth();
        h = form.PanelCentroTex->pixelHeight();
    }
    // "Add Geosphere", "Add", and the two clicks that place the new sphere
    // near the upper right corner of the 3D view.
    void addPlaced()
    {
        form.ButAdd->click();
        form.SpeedAdd->click();
        ASSERT_TRUE(scene.PositionMode);
        const QPoint at(form.PanelCentro->width() * 4 / 5, form.PanelCentro->height() / 5);
        for (const QPoint p : {at, at + QPoint(5, 5)}) {
            test::hoverAt(form.PanelCentro, p);
            QTest::mouseClick(form.PanelCentro, Qt::LeftButton, {}, p);
        }
        ASSERT_FALSE(scene.PositionMode);
    }

    AByte& buffer(int element = 0) { return scene.TexturePixels[size_t(element)][0]; }
    Rgb texel(int x, int y, int element = 0)
    {
        const uint8_t* p = buffer(element).data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
        return {p[0], p[1], p[2]};
    }
    static bool isRed(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
    static bool isWhite(Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; }

    // The paint tools open; reaching the colour controls across the paint
    // tools (which makes the editor current) gives a red paint colour and a
    // 20-pixel brush.
    void openPaintTools()
    {
        form.SpeedEditTex->click();
        overTexturePanel();
        form.sldRed->setValue(255);
        form.sldGreen->setValue(0);
        form.sldBlue->setValue(0);
        form.edtBrushSize->setValue(20);
    }

    // The pointer passes over the texture panel (which makes the editor
    // current, as reaching its buttons does).
    void overTexturePanel()
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), form.PanelTexture->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.PanelTexture, &move);
    }

    // A click on the editor surface at (x, y) from its top-left corner.
    void clickSurface(Qt::MouseButton button, int x, int y)
    {
        QTest::mousePress(form.PanelCentroTex, button, {}, QPoint(x, y));
        QTest::mouseRelease(form.PanelCentroTex, button, {}, QPoint(x, y));
    }

    // A front vertex of element 0 near the middle of the 3D view whose
    // texture coordinate lies well inside the texture; its window position.
    QPoint vertexNearCentre(int& vertex)
    {
        const TGeosphera& m = scene.live(0);
        const QPoint centre(form.PanelCentro->pixelWidth() / 2, form.PanelCentro->pixelHeight() / 2);
        int best = -1;
        int bestDist = 1 << 30;
        for (int i = 0; i < m.vertices_num; ++i) {
            const ScreenPoint& p = scene.ScreenPoints[0][size_t(i)];
            const int d = std::abs(int(p.X) - centre.x()) + std::abs(int(p.Y) - centre.y());
            const TGLUV uv = m.map[size_t(i)];
            if (d < bestDist && m.v[size_t(i)][0] > 0 && uv[0] > 0.1f && uv[0] < 0.9f && uv[1] > 0.1f &&
                uv[1] < 0.9f) {
                best = i;
                bestDist = d;
            }
        }
        vertex = best;
        const ScreenPoint& p = scene.ScreenPoints[0][size_t(best)];
        return QPoint(int(p.X), int(p.Y));
    }

    // "Load Texture" of an all-blue 8 x 8 picture on the selected element,
    // with the paint tools and the texture viewer open.
    void loadBluePictureIntoEditor()
    {
        const std::string picture = writeBluePicture();
        openPaintTools();
        form.SpeedView->click();
        overTexturePanel();
        chooseFile(picture);
        form.ButTexture->click();
    }

    // An all-blue 8 x 8 picture "blue.bmp" in the test's folder; its path.
    std::string writeBluePicture()
    {
        Picture blue{.width = 8, .height = 8, .channels = 3, .pixels = {}};
        for (int i = 0; i < 64; ++i) blue.pixels.insert(blue.pixels.end(), {0, 0, 255});
        return dir.write("blue.bmp", encodeBmp24(blue)).string();
    }

    QColor viewPixel(QPoint p) { return form.PanelCentro->grabFramebuffer().pixelColor(p); }

    test::TempDir dir;
    bool haveData = copyProgramData(dir.path());
    Scene scene;
    PaintServices services{form};  // serves the window below from its creation on
    TFormMain form{scene, dir.path().string() + "/", nullptr, &services};
    int w = 0, h = 0;
};

}  // namespace tavro::test
