// The modeller's small windows: the start-up picture, About and the
// progress window of long builds.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavro {

// Borderless start-up picture (program folder "splash.jpg"), centred on the screen.
class TFormSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFormSplash(const QString& programFolder);
    QLabel* Image1 = nullptr;
};

// "About": a picture (program folder "about.jpg") and a flat "OK" that closes it.
class TFormAbout : public QWidget {
    Q_OBJECT
public:
    explicit TFormAbout(const QString& programFolder, QWidget* parent = nullptr);
    QLabel* Image1 = nullptr;
    QPushButton* ButtonOK = nullptr;
};

// Borderless progress window "Loading" shown while a geosphere is built.
class TFormCria : public QWidget {
    Q_OBJECT
public:
    explicit TFormCria(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

// The picture in `file`, or a null pixmap when it is missing or unreadable.
QPixmap loadPicture(const QString& file);

}  // namespace tavro
