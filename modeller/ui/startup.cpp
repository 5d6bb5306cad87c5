#include "startup.h"

#include <QApplication>
#include <QScreen>
#include <QThread>

#include "auric_style.h"
#include "forms.h"
#include "main_window.h"

namespace tavro {

std::string executableFolder() { return QCoreApplication::applicationDirPath().toStdString() + "/"; }

std::unique_ptr<Modeller> startModeller(QApplication& app, const StartupOptions& options)
{
    const std::string folder = options.programFolder.empty() ? executableFolder() : options.programFolder;
    const QString qFolder = QString::fromStdString(folder);

    // The splash is shown and painted at once, then stays for a moment.
    auto* splash = new TFormSplash(qFolder);
    splash->show();
    app.processEvents();
    splash->repaint();
    app.processEvents();
    if (options.splashMilliseconds > 0) QThread::msleep(unsigned(options.splashMilliseconds));
    const auto splashDone = std::chrono::steady_clock::now();

    QCoreApplication::setApplicationName("Tavro 3D Modeller Beta 4.0");
    applyAuricStyle(app);

    auto m = std::make_unique<Modeller>();
    m->splashDone = splashDone;
    m->scene = std::make_unique<Scene>();
    // The main window's creation frees the splash as its last step.
    m->FormMain = std::make_unique<TFormMain>(*m->scene, folder, splash);
    m->FormAbout = new TFormAbout(qFolder, m->FormMain.get());
    m->FormCria = new TFormCria(m->FormMain.get());
    m->FormMain->setAboutWindow(m->FormAbout);
    m->FormMain->setProgressWindow(m->FormCria);

    if (options.maximized) {
        // Without a window manager nobody maximizes: take the screen's free area first.
        if (QScreen* screen = m->FormMain->screen()) m->FormMain->setGeometry(screen->availableGeometry());
        m->FormMain->showMaximized();
    }
    else m->FormMain->show();
    return m;
}

}  // namespace tavro
