// Picking in the 3D view after the view was panned with the middle button,
// driven through the window's mouse events.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <set>

#include "gl_panel.h"
#include "main_window.h"
#include "paint_window_fixture.h"
#include "picking.h"
#include "temp_dir.h"

namespace tavro {
namespace {

// The main window with a main geosphere built by "Geosphere"; message
// boxes recorded.
class PannedView : public ::testing::Test {
protected:
    PannedView()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 60000));
        form.SpinFreq->setValue(3);
        form.ButGeo->click();
        services.messages.clear();
    }

    // One mouse event on the 3D view at pixel p.
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint p)
    {
        const QPointF at = QPointF(p) / form.PanelCentro->devicePixelRatioF();
        QMouseEvent e(type, at, form.PanelCentro->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(form.PanelCentro, &e);
    }

    // Window position of every vertex of element 0 in the frame last drawn.
    std::vector<TGLCoord> projected()
    {
        std::vector<TGLCoord> out;
        if (!form.PanelCentro->makeSurfaceCurrent()) return out;
        const TGeosphera& m = scene.live(0);
        for (int i = 0; i < m.vertices_num; ++i) {
            const TGLCoord& v = m.v[size_t(i)];
            out.push_back(Project(scene, v[0], v[1], v[2]));
        }
        return out;
    }

    test::TempDir dir;
    Scene scene;
    test::PaintServices services{form};
    TFormMain form{scene, dir.path().string() + "/", nullptr, &services};
};

// Guards picking from the window positions of before a middle-button pan:
// the hover and the stroke that follow the pan took the vertex that had
// been under the cursor before it, or none.
TEST_F(PannedView, HoverAndStrokeAfterAPanPickTheVertexUnderTheCursor)
{
    if (!form.PanelCentro->isValid()) GTEST_SKIP() << "no GL context";
    const QPoint centre(form.PanelCentro->pixelWidth() / 2, form.PanelCentro->pixelHeight() / 2);
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, centre);

    // Pan by (-70, -40) pixels in two steps.
    send(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, centre);
    send(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, centre + QPoint(-30, -20));
    send(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, centre + QPoint(-70, -40));
    send(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, centre + QPoint(-70, -40));
    ASSERT_NE(scene.PanX, 0.0f);

    // The front-most vertex as the panned view shows it, and every vertex
    // within a pixel of it: those the cursor there is over (rounded to
    // nearest, ties to even, as the cached positions are).
    const std::vector<TGLCoord> at = projected();
    ASSERT_FALSE(at.empty());
    size_t front = 0;
    for (size_t i = 1; i < at.size(); ++i)
        if (at[i][2] < at[front][2]) front = i;
    const QPoint cursor(int(std::lrint(at[front][0])), int(std::lrint(at[front][1])));
    ASSERT_TRUE(QRect(QPoint(0, 0), QSize(form.PanelCentro->pixelWidth(), form.PanelCentro->pixelHeight()))
                    .contains(cursor));
    std::set<int> under;
    for (size_t i = 0; i < at.size(); ++i)
        if (std::abs(std::lrint(at[i][0]) - cursor.x()) <= 1 &&
            std::abs(std::lrint(at[i][1]) - cursor.y()) <= 1)
            under.insert(int(i));

    // Hover: the vertex under the cursor is picked and the brush circle sits on it.
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, cursor);
    EXPECT_NE(scene.HitDepth, 0xFFFFFFFFu);
    EXPECT_TRUE(under.count(scene.PickedVertex)) << scene.PickedVertex;
    EXPECT_NEAR(scene.BrushCircleCenter[0], cursor.x(), 1.5);
    EXPECT_NEAR(scene.BrushCircleCenter[1], cursor.y(), 1.5);

    // Stroke: the press picks (and brushes) the vertex under the cursor.
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, cursor);
    EXPECT_NE(scene.HitDepth, 0xFFFFFFFFu);
    EXPECT_TRUE(under.count(scene.PickedVertex)) << scene.PickedVertex;
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, cursor);
    EXPECT_TRUE(services.messages.empty()) << services.messages[0].first;
}

}  // namespace
}  // namespace tavro
