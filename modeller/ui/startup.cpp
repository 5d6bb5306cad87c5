#include "startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <future>
#include <system_error>

#include <xcb/xcb.h>

#include "auric_style.h"
#include "forms.h"
#include "main_window.h"
#include "model_loader.h"

namespace tavro {

namespace {

// How long start-up waits for the display to show the splash: far longer
// than any display takes, but a display that never shows it (nothing maps
// the window, or something covers it whole) cannot hold the start for good.
constexpr int kSplashShowLimitMs = 10000;

// Returns once the X server has carried out every request this program has
// sent so far (one round trip on Qt's own connection).  Other window
// systems have nothing to wait for here.
void waitForDisplayServer()
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* connection = x11->connection())
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Shows the splash and returns once its picture is on the screen: the
// window mapped and exposed, painted, and the paint carried out by the
// display server.  Under a window manager the window is mapped and exposed
// only after a few round trips between the manager and the server, which
// need this program's event loop running; waiting for a fixed time instead
// (or sleeping at once) leaves the window blank.  Returns whether the
// display showed it within the limit.
bool showSplashOnScreen(QApplication& app, QWidget& splash)
{
    splash.show();
    QWindow* window = splash.windowHandle();
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(kSplashShowLimitMs);
    while (window && !window->isExposed() && limit.isActive())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    splash.repaint();
    waitForDisplayServer();
    return window && window->isExposed();
}

// Loads and starts the system's OpenGL (driver libraries, its worker
// threads) with a throwaway context, so the main window's surfaces later
// find it running.  Nothing is shown.
void warmUpOpenGL()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) return;
    context.doneCurrent();
}

}  // namespace

std::string executableFolder()
{
    return QCoreApplication::applicationDirPath().toStdString() + "/";
}

std::unique_ptr<Modeller> startModeller(QApplication& app, const StartupOptions& options)
{
    const std::string folder = options.programFolder.empty() ? executableFolder() : options.programFolder;
    const QString qFolder = QString::fromStdString(folder);
    auto m = std::make_unique<Modeller>();
    m->scene = std::make_unique<Scene>();

    // The default model is read on a thread of its own from now until the
    // main window's creation puts it into the scene (without a thread the
    // creation reads it itself).
    PreparedStart prepared;
    try {
        prepared.defaultModel =
            std::async(std::launch::async, ReadModelFile, std::filesystem::path(folder) / kDefaultModelName,
                       kLoadModelFile);
    } catch (const std::system_error&) {
    }

    // The splash is shown and painted at once, then stays for a moment.
    auto* splash = new TFormSplash(qFolder);
    m->splashShown = showSplashOnScreen(app, *splash);
    m->splashOnScreen = std::chrono::steady_clock::now();
    // The wait is spent on work that shows nothing; what is left of it is slept.
    QElapsedTimer wait;
    wait.start();
    warmUpOpenGL();
    const qint64 left = options.splashMilliseconds - wait.elapsed();
    if (left > 0) QThread::msleep(unsigned(left));
    const auto splashDone = std::chrono::steady_clock::now();

    QCoreApplication::setApplicationName("Tavro 3D Modeller Beta 4.0");
    applyAuricStyle(app);

    m->splashDone = splashDone;
    // Without a window manager nobody maximizes: a maximized start takes the
    // screen's free area, given before creation so nothing is sized twice.
    if (options.maximized)
        if (QScreen* screen = QGuiApplication::primaryScreen())
            prepared.geometry = screen->availableGeometry();
    // The main window's creation frees the splash as its last step.
    m->workFolder = std::make_unique<WorkFolder>(defaultWorkFolderBase());
    m->FormMain = std::make_unique<TFormMain>(*m->scene, folder, splash, nullptr, std::move(prepared));
    m->FormMain->setWorkFolder(m->workFolder->path().string());
    m->FormAbout = new TFormAbout(qFolder, m->FormMain.get());
    m->FormCria = new TFormCria(m->FormMain.get());
    m->FormMain->setAboutWindow(m->FormAbout);
    m->FormMain->setProgressWindow(m->FormCria);
    m->mainCreated = std::chrono::steady_clock::now();

    if (options.maximized)
        m->FormMain->showMaximized();
    else
        m->FormMain->show();

    // Said once; undo and Add then report their own failures as they happen.
    if (!m->workFolder->ok()) {
        auto* box = new QMessageBox(QMessageBox::Warning, "Warning",
                                    QString::fromStdString(workFolderErrorMessage(*m->workFolder)),
                                    QMessageBox::Ok, m->FormMain.get());
        box->setObjectName("WorkFolderMessage");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    return m;
}

}  // namespace tavro
