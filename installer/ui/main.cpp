// Fardel: the installer builder, its emitted setups and their uninstallers.
#include <QApplication>

#include <cstdio>

#include "exe_mod_startup.h"
#include "installer_main.h"
#include "xdg_folders.h"

int main(int argc, char** argv)
{
    std::string failure;
    bool endRequested = false;
    fardel::useOwnHome();
    try {
        auto context = fardel::currentExeModContext(argc, argv);
        context.report = [&failure](const std::string& text) { failure = text; };
        endRequested = fardel::InitializeExeMod(context);
    } catch (const std::exception& e) {
        // The program's own file cannot be found (no /proc): say so, never abort.
        failure = e.what();
    }
    if (!failure.empty()) {
        // note: said on stderr before the application exists, which needs a display.
        std::fprintf(stderr, "Fardel: %s\n", failure.c_str());
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName("Kinto Installer");
        return fardel::ShowStartupFailure(failure, false);
    }
    return fardel::InstallerMain(argc, argv, endRequested);
}
