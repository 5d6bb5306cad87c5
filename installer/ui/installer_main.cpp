#include "installer_main.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

#include <cstdio>
#include <memory>
#include <optional>

#include "exe_mod.h"
#include "form_creating.h"
#include "form_install.h"

namespace fardel {

int ShowStartupFailure(const std::string& text, bool toStderr)
{
    if (toStderr) std::fprintf(stderr, "Fardel: %s\n", text.c_str());
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(), QString::fromStdString(text));
    return 1;
}

int InstallerMain(int& argc, char** argv, bool endRequested)
{
    // The application of the program (a test brings its own).
    std::optional<QApplication> own;
    if (QCoreApplication::instance() == nullptr) own.emplace(argc, argv);
    QCoreApplication::setApplicationName("Kinto Installer");
    SetMessagePump([] { QCoreApplication::processEvents(); });
    // note: the start-up step may have read the image already; it is the same
    // file, and a replacing copy's file may be gone by now.
    if (ExeImage.empty()) {
        try {
            ReadExeImage();
        } catch (const std::exception& e) {
            SetMessagePump({});
            return ShowStartupFailure(e.what());
        }
    }
    const char mode = RunMode();
    if (mode != kModeBuilder && mode != kModeSetup && mode != kModeUninstall) {
        // No window would ever show: say so and end.
        SetMessagePump({});
        return ShowStartupFailure("This file is not a valid setup.");
    }
    const bool showMain = mode == kModeBuilder;

    // The builder window first (the main window in every mode), then the wizard.
    auto builder = std::make_unique<TFormCreating>();
    auto wizard = std::make_unique<TFormInstall>();
    if (showMain) builder->show();
    if (endRequested)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    const int code = QCoreApplication::exec();
    SetMessagePump({});
    return code;
}

}  // namespace fardel
