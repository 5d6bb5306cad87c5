// Tavro 3D Modeller: start-up, then the event loop until the main window closes.
#include <QApplication>

#include "main_window.h"
#include "startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto modeller = tavro::startModeller(app, {});
    return app.exec();
}
