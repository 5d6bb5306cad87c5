/*
 * Builds the modeller's three small windows in code: a frameless splash centred on the primary
 * screen, an About dialog whose flat OK button closes it, and a frameless tool window with a
 * caption and a progress bar. Pictures come from the program folder through loadPicture and are
 * stretched over a rectangle by pictureLabel. Each constructor fixes its window's size, colours
 * and child geometry, and the three share no state.
 */
#include "forms.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "auric_style.h"

namespace tavro {

QPixmap loadPicture(const QString& file)
{
    QPixmap p;
    // A missing file is never loaded, and a failed load also leaves the pixmap null, so callers
    // test only isNull().
    if (QFile::exists(file)) p.load(file);
    return p;
}

namespace {

// A label showing the picture stretched over the whole rectangle; without
// a picture it shows the window colour.
QLabel* pictureLabel(QWidget* parent, const QString& file, const QRect& r)
{
    auto* l = new QLabel(parent);
    l->setGeometry(r);
    l->setScaledContents(true);
    const QPixmap p = loadPicture(file);
    if (!p.isNull()) l->setPixmap(p);
    return l;
}

}  // namespace

TFormSplash::TFormSplash(const QString& programFolder)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("FormSplash");
    constexpr int kBorder = 3;
    // The window is 3 pixels larger than the picture on each side (755×288), so the dark
    // background shows as a frame around it.
    setFixedSize(749 + 2 * kBorder, 282 + 2 * kBorder);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, auric::kDarkShadow);
    setPalette(pal);
    setAutoFillBackground(true);
    Image1 = pictureLabel(this, programFolder + "splash.jpg", QRect(kBorder, kBorder, 749, 282));
    // Moves the widget so its centre lands on the centre of the free screen area; without a
    // primary screen the window keeps its default position.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TFormAbout::TFormAbout(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("FormAbout");
    setWindowTitle("About");
    setFixedSize(639, 240);
    // After setFixedSize, rect() is 639×240 at the origin, so the picture fills the dialog and the
    // OK button sits on top of it.
    Image1 = pictureLabel(this, programFolder + "about.jpg", rect());
    ButtonOK = new QPushButton("OK", this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setGeometry(552, 208, 57, 22);
    ButtonOK->setFlat(true);
    ButtonOK->setStyleSheet(
        "QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,90); }"
        "QPushButton:hover { border-color: #d4a84a; }");
    // Without WA_DeleteOnClose, close only hides the dialog, so it can be shown again.
    connect(ButtonOK, &QPushButton::clicked, this, &QWidget::close);
}

TFormCria::TFormCria(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName("FormCria");
    setWindowTitle("Loading");
    setFixedSize(567, 26);
    move(413, 60);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, auric::kMediumGrey);
    setPalette(pal);
    setAutoFillBackground(true);
    Label1 = new QLabel("Creating Geosphere.", this);
    Label1->setGeometry(16, 4, 134, 18);
    Label1->setStyleSheet("color: white;");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(152, 8, 409, 13);
    ProgressBar1->setTextVisible(false);
    // The bar starts empty on a 0 to 100 scale.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

}  // namespace tavro
