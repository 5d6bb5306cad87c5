#include "startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QThread>
#include <future>
#include <system_error>

#include "auric_style.h"
#include "forms.h"
#include "main_window.h"
#include "model_loader.h"

namespace tavro {

namespace {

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
    splash->show();
    app.processEvents();
    splash->repaint();
    app.processEvents();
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
