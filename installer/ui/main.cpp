// Fardel: the installer builder, its emitted setups and their uninstallers.
#include <QApplication>

#include "exe_mod_startup.h"
#include "installer_main.h"

int main(int argc, char** argv)
{
    auto context = fardel::currentExeModContext(argc, argv);
    std::string failure;
    context.report = [&failure](const std::string& text) { failure = text; };
    const bool endRequested = fardel::InitializeExeMod(context);
    if (!failure.empty()) {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName("Kinto Installer");
        return fardel::ShowStartupFailure(failure);
    }
    return fardel::InstallerMain(argc, argv, endRequested);
}
