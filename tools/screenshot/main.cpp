// Starts the modeller's windows exactly as the program does, waits for the
// first frame of the 3D view to reach the screen and writes a PNG of the
// main window.  With --timing it also prints the start-up figures the
// start-up benchmark reads.
//
//   tavro_screenshot [--out FILE] [--program-folder DIR] [--design-size]
//                    [--show PANEL[,PANEL...]] [--no-splash-wait] [--timing] [--bare]
//                    [--paint]
// --bare shows only an empty GL window (the benchmark's peer).
// --paint paints a sample through the window's own handlers first.
//
// --timing prints one line of key=value figures, in milliseconds:
//   startup_ms           process start (the kernel's start time of this
//                        process, 10 ms steps) to the first frame on screen
//   splash_on_screen_ms  process start to the splash's picture on screen
//   pause_ms             the splash's pause
//   main_window_ms       end of the pause to the windows created
//   first_frame_ms       windows created to the first frame on screen
// and first_frame_clock_ns, the first frame's time on the steady clock (the
// system's monotonic clock, shared by every process), for a caller that
// took the time itself before starting this program.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "gl_headers.h"
#include "gl_panel.h"
#include "main_window.h"
#include "startup.h"
#include "status_bar.h"

namespace {

// The peer of the start-up benchmark: a bare window whose only content is
// one GL surface cleared once (what any Qt GL program pays to show a frame).
class BareSurface : public QOpenGLWidget {
protected:
    void paintGL() override
    {
        glClearColor(0.15f, 0.15f, 0.15f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

// Milliseconds since this process was started by the system.
double msSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string field;
    unsigned long long startTicks = 0;
    // Field 22 is the start time in clock ticks after boot; the command
    // name (field 2) has no blanks for this program.
    for (int i = 1; i <= 22 && stat >> field; ++i)
        if (i == 22) startTicks = std::stoull(field);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    return nowMs - double(startTicks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// --paint: a sample of texture painting through the window's own handlers.
// "Texture View" on, "Texture Edit", the texture panel shown; a red paint
// colour, reached across the paint tools as a user reaches it, and a wavy
// stroke on the editor surface; then green and a stroke over the model
// along the vertices of a row a quarter down the view.
void paintSample(tavro::TFormMain& form)
{
    auto mouse = [](QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    auto stroke = [&](QWidget* w, const std::vector<QPoint>& path) {
        if (path.empty()) return;
        mouse(w, QEvent::MouseButtonPress, path.front(), Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& p : path) mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        mouse(w, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
    };
    auto colour = [&](int r, int g, int b) {
        mouse(form.GroupPaint, QEvent::MouseMove, QPoint(4, 4), Qt::NoButton, Qt::NoButton);
        form.sldRed->setValue(r);
        form.sldGreen->setValue(g);
        form.sldBlue->setValue(b);
    };

    form.CheckTexture->setChecked(true);
    form.SpeedEditTex->click();
    if (!form.PanelTexture->isVisible()) form.SpeedView->click();
    form.edtBrushSize->setValue(24);
    colour(220, 30, 30);
    std::vector<QPoint> wave;
    for (int x = 40; x < form.PanelCentroTex->width() - 40; x += 4)
        wave.emplace_back(x, int(form.PanelCentroTex->height() / 2 + 60 * std::sin(x / 50.0)));
    stroke(form.PanelCentroTex, wave);

    colour(30, 200, 60);
    const tavro::Scene& s = form.scene();
    const tavro::TGeosphera& m = s.live(0);
    const int rowY = form.PanelCentro->pixelHeight() / 4;
    std::vector<QPoint> row;
    for (int i = 0; i < m.vertices_num && size_t(i) < s.ScreenPoints[0].size(); ++i) {
        const tavro::ScreenPoint p = s.ScreenPoints[0][size_t(i)];
        if (std::abs(int(p.Y) - rowY) <= 1) row.emplace_back(int(p.X), int(p.Y));
    }
    std::sort(row.begin(), row.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    const qreal dpr = form.PanelCentro->devicePixelRatioF();
    for (QPoint& p : row) p = QPoint(int(p.x() / dpr), int(p.y() / dpr));
    stroke(form.PanelCentro, row);
}

}  // namespace

int main(int argc, char** argv)
{
    const auto processStart = std::chrono::steady_clock::now();
    const double startOffsetMs = msSinceProcessStart();  // time spent before main
    using Clock = std::chrono::steady_clock;
    auto between = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    auto sinceStart = [&](Clock::time_point t) { return between(processStart, t) + startOffsetMs; };
    auto clockNs = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    };
    QApplication app(argc, argv);

    QString out = "screenshot.png";
    tavro::StartupOptions options;
    QStringList panels;
    bool timing = false;
    bool bare = false;
    bool paint = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == "--out")
            out = next();
        else if (a == "--program-folder")
            options.programFolder = next().toStdString();
        else if (a == "--design-size")
            options.maximized = false;
        else if (a == "--show")
            panels = next().split(',', Qt::SkipEmptyParts);
        else if (a == "--no-splash-wait")
            options.splashMilliseconds = 0;
        else if (a == "--timing")
            timing = true;
        else if (a == "--bare")
            bare = true;
        else if (a == "--paint")
            paint = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--out FILE] [--program-folder DIR] [--design-size] "
                         "[--show PANEL,...] [--no-splash-wait] [--timing] [--bare] [--paint]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!options.programFolder.empty() && options.programFolder.back() != '/') options.programFolder += '/';

    // Nobody is there to answer a message box: each one is reported and closed.
    QTimer dismisser;
    QObject::connect(&dismisser, &QTimer::timeout, &app, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "screenshot: message \"%s\" dismissed\n", qPrintable(box->text()));
            box->done(QMessageBox::Ok);
        }
    });
    dismisser.start(20);

    if (bare) {
        BareSurface surface;
        surface.resize(1275, 687);
        bool shown = false;
        QObject::connect(&surface, &QOpenGLWidget::frameSwapped, &app, [&] { shown = true; });
        surface.show();
        QElapsedTimer guard;
        guard.start();
        while (!shown && guard.elapsed() < 10000) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        const auto frameAt = std::chrono::steady_clock::now();
        std::printf("startup_ms=%.3f first_frame_clock_ns=%lld rss_bytes=%llu presented=%d\n",
                    sinceStart(frameAt), (long long)clockNs(frameAt),
                    (unsigned long long)tavro::ProcessMemoryUsed(), shown ? 1 : 0);
        return shown ? 0 : 1;
    }

    const auto modeller = tavro::startModeller(app, options);
    tavro::TFormMain& form = *modeller->FormMain;
    for (const QString& name : panels) {
        if (auto* w = form.findChild<QWidget*>(name)) w->show();
    }
    if (paint) paintSample(form);

    // The first frame is on screen once the window is exposed, a frame was
    // drawn into the shown view and the window was composed after it.
    bool presented = false;
    QObject::connect(form.PanelCentro, &QOpenGLWidget::frameSwapped, &app, [&] {
        if (form.windowHandle() && form.windowHandle()->isExposed() && form.framesDrawn() > 1)
            presented = true;
    });
    QElapsedTimer guard;
    guard.start();
    while (!presented && guard.elapsed() < 10000) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    const auto frameAt = std::chrono::steady_clock::now();
    const uint64_t rss = tavro::ProcessMemoryUsed();

    // Let the view settle, then capture what the window shows.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) app.processEvents(QEventLoop::AllEvents, 20);
    QImage shot = form.grab().toImage();
    // A picture of one colour means nothing was drawn.
    const QRgb first = shot.pixel(0, 0);
    bool blank = true;
    for (int y = 0; blank && y < shot.height(); y += 7)
        for (int x = 0; blank && x < shot.width(); x += 7) blank = shot.pixel(x, y) == first;
    if (blank) {
        std::fprintf(stderr, "screenshot: the window is blank\n");
        return 1;
    }
    if (!shot.save(out)) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(out));
        return 1;
    }
    if (timing)
        std::printf(
            "startup_ms=%.3f splash_on_screen_ms=%.3f pause_ms=%.3f main_window_ms=%.3f first_frame_ms=%.3f "
            "first_frame_clock_ns=%lld rss_bytes=%llu presented=%d splash_shown=%d\n",
            sinceStart(frameAt), sinceStart(modeller->splashOnScreen),
            between(modeller->splashOnScreen, modeller->splashDone),
            between(modeller->splashDone, modeller->mainCreated), between(modeller->mainCreated, frameAt),
            (long long)clockNs(frameAt), (unsigned long long)rss, presented ? 1 : 0,
            modeller->splashShown ? 1 : 0);
    else
        std::printf("screenshot: %s (%dx%d)\n", qPrintable(out), shot.width(), shot.height());
    return presented ? 0 : 1;
}
