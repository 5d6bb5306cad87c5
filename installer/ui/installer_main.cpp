#include "installer_main.h"

#include <QApplication>
#include <QMetaObject>

#include <cstdio>
#include <memory>

#include "exe_mod.h"
#include "form_creating.h"
#include "form_install.h"

namespace fardel {

int InstallerMain(int& argc, char** argv, bool endRequested)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Kinto Installer");
    SetMessagePump([] { QCoreApplication::processEvents(); });
    try {
        ReadExeImage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fardel: %s\n", e.what());
        return 1;
    }
    const bool showMain = RunMode() == kModeBuilder;

    // The builder window first (the main window in every mode), then the wizard.
    auto builder = std::make_unique<TFormCreating>();
    auto wizard = std::make_unique<TFormInstall>();
    if (showMain) builder->show();
    if (endRequested) QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    const int code = app.exec();
    SetMessagePump({});
    return code;
}

}  // namespace fardel
