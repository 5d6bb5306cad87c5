#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label("Tavro 3D Modeller Beta 4.0");
    label.show();
    return app.exec();
}
