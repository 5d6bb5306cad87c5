// What the status bar last painted in its "Triangles: " and "Vertex: "
// panels, for tests that wait until the bar shows a command's new counts
// without a mouse move over the view.
#pragma once

#include <QTest>

#include <array>
#include <string>

#include "main_window.h"
#include "status_bar.h"
#include "status_bar_widget.h"

namespace tavro::test {

class StatusBarWatch {
public:
    // Hooks the bar's panel drawing until the watch ends, then waits until
    // it has painted the counts the scene has now.
    StatusBarWatch(TFormMain& form, const Scene& scene)
        : bar_(*form.StatusBar1), scene_(scene), draw_(bar_.onDrawPanel)
    {
        bar_.onDrawPanel = [this](QPainter& p, int panel, const QRect& r) {
            draw_(p, panel, r);
            if (panel < 2) shown[size_t(panel)] = StatusPanelText(scene_, panel, 0);
        };
        bar_.update();
        EXPECT_TRUE(showsTheScene(60000));
    }
    ~StatusBarWatch() { bar_.onDrawPanel = draw_; }
    StatusBarWatch(const StatusBarWatch&) = delete;
    StatusBarWatch& operator=(const StatusBarWatch&) = delete;

    // Whether the bar comes to show the scene's counts within `ms`.
    bool showsTheScene(int ms)
    {
        return QTest::qWaitFor(
            [this] {
                return shown[0] == StatusPanelText(scene_, 0, 0) && shown[1] == StatusPanelText(scene_, 1, 0);
            },
            ms);
    }

    std::array<std::string, 2> shown;  // what the bar last painted in panels 0 and 1

private:
    TStatusBar& bar_;
    const Scene& scene_;
    decltype(TStatusBar::onDrawPanel) draw_;
};

}  // namespace tavro::test
