// "Geosphere" and the "Edit" panel's "Color" driven through the window:
// what the status bar and the colour dialog show.
#include <gtest/gtest.h>
#include <QApplication>
#include <QColorDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <array>

#include "elements.h"
#include "main_window.h"
#include "paint_window_fixture.h"
#include "status_bar.h"
#include "status_bar_watch.h"
#include "status_bar_widget.h"
#include "temp_dir.h"

namespace tavro {
namespace {

// The main window with a main geosphere of frequency 2 built by
// "Geosphere"; message boxes recorded.
class ElementCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    ElementCommands()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 60000));
        form.SpinFreq->setValue(2);
        form.ButGeo->click();
        services.messages.clear();
    }

    test::TempDir dir;
    Scene scene;
    test::PaintServices services{form};
    TFormMain form{scene, dir.path().string() + "/", nullptr, &services};
};

// Guards the stale counts after "Geosphere": the status bar showed the old
// mesh's triangles and vertices until the mouse next moved over the view.
TEST_F(ElementCommands, GeosphereShowsTheNewCountsAtOnce)
{
    test::StatusBarWatch bar(form, scene);
    const auto& shown = bar.shown;
    const std::string before = shown[1];

    form.SpinFreq->setValue(3);
    form.ButGeo->click();
    ASSERT_NE(StatusPanelText(scene, 1, 0), before);
    EXPECT_TRUE(bar.showsTheScene(10000)) << shown[0] << ", " << shown[1];
}

// Answers the next colour dialog as soon as it is shown: notes the colour
// it opened at, then chooses `choice` (cancels when `choice` is invalid).
class ColourDialogAnswer : public QObject {
public:
    explicit ColourDialogAnswer(QColor choice) : choice_(choice) { qApp->installEventFilter(this); }
    ~ColourDialogAnswer() override { qApp->removeEventFilter(this); }

    bool shown = false;
    QColor openedAt;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* d = e->type() == QEvent::Show ? qobject_cast<QColorDialog*>(o) : nullptr;
        if (!d || shown) return false;
        shown = true;
        openedAt = d->currentColor();
        // Answered from the dialog's own event loop, once it runs.
        QMetaObject::invokeMethod(
            d,
            [d, c = choice_] {
                if (!c.isValid()) return d->reject();
                d->setCurrentColor(c);
                d->accept();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QColor choice_;
};

// Guards the colour dialog opening at black, or at the colour last chosen
// for another element: it opens at the selected element's colour.
TEST_F(ElementCommands, ColourDialogOpensAtTheSelectedElementsColour)
{
    form.ButAdd->click();
    form.SpeedAdd->click();
    EndPlacement(scene);
    ASSERT_EQ(scene.LastElement, 1);
    form.SpeedEditar->click();

    const QColor start(153, 127, 127);  // every new element's colour
    const QColor blue(0, 0, 255), green(10, 200, 30), none;
    struct Step {
        int row;
        QColor choice, openedAt;
        TRGB32 cor;  // the element's colour after the step (B, G, R, A)
    } steps[] = {
        {0, blue, start, {255, 0, 0, 178}},
        {1, green, start, {30, 200, 10, 178}},
        {0, none, blue, {255, 0, 0, 178}},  // cancelled: unchanged
        {1, none, green, {30, 200, 10, 178}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        form.ListElementos->setCurrentRow(s.row);
        ASSERT_EQ(scene.SelIndex, s.row);
        ColourDialogAnswer answer(s.choice);
        form.SpeedButton3->click();
        ASSERT_TRUE(answer.shown);
        EXPECT_EQ(answer.openedAt.name().toStdString(), s.openedAt.name().toStdString());
        EXPECT_EQ(scene.live(s.row).cor, s.cor);
    }
    EXPECT_TRUE(services.messages.empty()) << services.messages[0].first;
}

}  // namespace
}  // namespace tavro
