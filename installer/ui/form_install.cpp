// The wizard window: its seven stacked pages, the button bar, and what the
// setup and the uninstaller share (script, pictures, ending the program).
#include "form_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>

#include <filesystem>
#include <utility>

#include "exe_mod.h"
#include "form_creating.h"
#include "form_install_pictures.h"
#include "form_install_text.h"
#include "install_files.h"
#include "install_plan.h"
#include "shared_state.h"
#include "start_program.h"

namespace fardel {
namespace {

constexpr int kWidth = 528;
constexpr int kPageHeight = 328;
constexpr int kHeaderHeight = 58;

QWidget* makePage(QWidget* owner, const char* name)
{
    auto* page = new QWidget(owner);
    page->setObjectName(name);
    page->setGeometry(0, 0, kWidth, kPageHeight);
    page->hide();
    return page;
}

QTextEdit* makeText(QWidget* page, const char* name, const QRect& rect, bool framed = false)
{
    auto* box = new QTextEdit(page);
    box->setObjectName(name);
    box->setGeometry(rect);
    box->setReadOnly(true);
    box->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
    box->setVerticalScrollBarPolicy(framed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!framed) box->viewport()->setAutoFillBackground(false);
    return box;
}

QLabel* makePicture(QWidget* page, const char* name, const QRect& rect)
{
    auto* view = new QLabel(page);
    view->setObjectName(name);
    view->setGeometry(rect);
    view->setScaledContents(true);
    return view;
}

// The white strip at the top of the inner pages: header text and small picture.
QTextEdit* makeHeader(QWidget* page, const char* headerName, QLabel*& picture, const char* pictureName)
{
    auto* strip = new QFrame(page);
    strip->setGeometry(0, 0, kWidth, kHeaderHeight);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, Qt::white);
    strip->setPalette(palette);
    auto* line = new QFrame(page);
    line->setGeometry(0, kHeaderHeight, kWidth, 2);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    picture = makePicture(page, pictureName, QRect(kWidth - 60, 2, 55, 55));
    return makeText(page, headerName, QRect(0, 0, kWidth - 64, kHeaderHeight));
}

// The white left-hand side of the welcome and last pages.
void whiteBackground(QWidget* page)
{
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
}

}  // namespace

std::function<void()>& TFormInstall::ProgramEnd()
{
    static std::function<void()> end = [] {
        // The builder window is the main window: its close handler ends the program.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* builder = qobject_cast<TFormCreating*>(window)) builder->ButCloseClick();
        }
        // note: a quit asked for before the message loop runs is forgotten
        // when it starts; the queued one ends it then.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    return end;
}

std::function<void(std::string_view)>& TFormInstall::StageSeam()
{
    static std::function<void(std::string_view)> seam;
    return seam;
}

void TFormInstall::stage(std::string_view name)
{
    if (StageSeam()) StageSeam()(name);
}

TFormInstall::TFormInstall(QWidget* parent) : QWidget(parent)
{
    setObjectName("FormInstall");
    setWindowTitle(QCoreApplication::applicationName());
    setFixedSize(kWidth, 376);
    // The pages are laid out for a small dialog font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    buildPages();
    FormCreate();
}

TFormInstall::~TFormInstall()
{
    removeTempCopy();
    if (startedWithFd_ >= 0) ::close(startedWithFd_);
}

void TFormInstall::buildPages()
{
    // Welcome: big picture on the left, text on the right.
    Panel1 = makePage(this, "Panel1");
    whiteBackground(Panel1);
    ImageInstall = makePicture(Panel1, "ImageInstall", QRect(0, 0, 164, kPageHeight));
    RichEdit1 = makeText(Panel1, "RichEdit1", QRect(172, 0, kWidth - 176, kPageHeight));

    // Destination.
    Panel2 = makePage(this, "Panel2");
    RichEditDestination = makeHeader(Panel2, "RichEditDestination", ImageSetup, "ImageSetup");
    RichEditFolder = makeText(Panel2, "RichEditFolder", QRect(20, 64, kWidth - 40, 260));
    EditFolder = new QLineEdit(Panel2);
    EditFolder->setObjectName("EditFolder");
    EditFolder->setGeometry(40, 164, 340, 24);
    // note: the destination changes only through Browser; typed text would
    // never be used, so the field only shows it.
    EditFolder->setReadOnly(true);
    ButBrowser = new QPushButton("Browser", Panel2);
    ButBrowser->setObjectName("ButBrowser");
    ButBrowser->setGeometry(392, 163, 96, 26);
    connect(ButBrowser, &QPushButton::clicked, this, &TFormInstall::ButBrowserClick);

    // Licence.
    Panel3 = makePage(this, "Panel3");
    RichEditMenu1 = makeHeader(Panel3, "RichEditMenu1", ImageLicense, "ImageLicense");
    RichEditLicense1 = makeText(Panel3, "RichEditLicense1", QRect(20, 62, kWidth - 40, 40));
    RichEditLicense0 = makeText(Panel3, "RichEditLicense0", QRect(40, 104, kWidth - 80, 160), true);
    RichEditLicense0->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RadioButton1 = new QRadioButton("I accept the agreement.", Panel3);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setGeometry(40, 272, 400, 22);
    RadioButton2 = new QRadioButton("I do not accept the agreement.", Panel3);
    RadioButton2->setObjectName("RadioButton2");
    RadioButton2->setGeometry(40, 296, 400, 22);
    RadioButton2->setChecked(true);

    // Ready.
    Panel4 = makePage(this, "Panel4");
    RichEditReadyMenu = makeHeader(Panel4, "RichEditReadyMenu", ImageReady, "ImageReady");
    RichEditReady1 = makeText(Panel4, "RichEditReady1", QRect(20, 62, kWidth - 40, 56));
    RichEditReady = makeText(Panel4, "RichEditReady", QRect(40, 120, kWidth - 80, 196), true);

    // Installing (also the uninstaller's progress page).
    Panel5 = makePage(this, "Panel5");
    RichEditInstallMenu = makeHeader(Panel5, "RichEditInstallMenu", ImageProgress, "ImageProgress");
    RichEditInstall1 = makeText(Panel5, "RichEditInstall1", QRect(20, 62, kWidth - 40, 120));
    ProgressBar1 = new QProgressBar(Panel5);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(40, 190, kWidth - 80, 20);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);

    // Finished.
    Panel6 = makePage(this, "Panel6");
    whiteBackground(Panel6);
    ImageFinal = makePicture(Panel6, "ImageFinal", QRect(0, 0, 164, kPageHeight));
    RichEditFinal = makeText(Panel6, "RichEditFinal", QRect(172, 0, kWidth - 176, 290));
    CheckExecute = new QCheckBox("Execute application.", Panel6);
    CheckExecute->setObjectName("CheckExecute");
    CheckExecute->setGeometry(190, 296, 320, 22);
    CheckExecute->setChecked(true);

    // Uninstall.
    PanelUninstall = makePage(this, "PanelUninstall");
    whiteBackground(PanelUninstall);
    ImageUninstall = makePicture(PanelUninstall, "ImageUninstall", QRect(0, 0, 164, kPageHeight));
    RichEditUninstall =
        makeText(PanelUninstall, "RichEditUninstall", QRect(172, 0, kWidth - 176, kPageHeight));

    // The button bar.
    auto* line = new QFrame(this);
    line->setGeometry(0, kPageHeight, kWidth, 2);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    ButBack = new QPushButton("< Back", this);
    ButBack->setObjectName("ButBack");
    ButBack->setGeometry(262, 340, 84, 26);
    ButNext = new QPushButton("Next >", this);
    ButNext->setObjectName("ButNext");
    ButNext->setGeometry(346, 340, 84, 26);
    ButNext->setDefault(true);
    ButCancel = new QPushButton("Cancel", this);
    ButCancel->setObjectName("ButCancel");
    ButCancel->setGeometry(438, 340, 84, 26);
    connect(ButBack, &QPushButton::clicked, this, &TFormInstall::ButBackClick);
    connect(ButNext, &QPushButton::clicked, this, &TFormInstall::ButNextClick);
    connect(ButCancel, &QPushButton::clicked, this, &TFormInstall::ButCancelClick);
}

void TFormInstall::FormCreate()
{
    const char mode = RunMode();
    if (mode == kModeSetup) {
        FormCreateSetup();
    } else if (mode == kModeUninstall) {
        FormCreateUninstall();
    }
}

void TFormInstall::showPage(QWidget* page)
{
    for (QWidget* p : {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6, PanelUninstall})
        p->setVisible(p == page);
    current_ = page;
    if (uninstallMode_) return;
    ButNext->setText(page == Panel4 ? "Install" : page == Panel6 ? "Finish" : "Next >");
    ButBack->setVisible(page != Panel6);
    ButCancel->setVisible(page != Panel6);
}

bool TFormInstall::readScript(bool setupMode)
{
    if (const auto problem = checkPayload(ExeImage, setupMode)) {
        QMessageBox::critical(
            this, windowTitle(),
            QString::fromStdString(std::string(setupMode ? "This setup" : "This uninstaller") +
                                   " is damaged or incomplete: " + problem->what +
                                   ".\r\n\r\nNothing was changed on this computer." +
                                   (setupMode ? " Please get the setup again." : "")));
        return false;
    }
    // The script copy goes to the temporary folder, as a new file only this
    // user can read; a link or another user's file at that name stays as it is.
    // It is removed again when the program is done with it.
    const auto packed = packedScript(ExeImage);
    try {
        const std::filesystem::path copy = std::filesystem::temp_directory_path() / packed->fileName;
        writeTempCopy(copy, packed->text);
        // note: what the name holds now is the file just made (nobody else
        // may replace this user's file in a shared temporary folder); it is
        // remembered so that only that very file is ever removed.
        struct stat made {};
        if (::lstat(copy.c_str(), &made) == 0 && S_ISREG(made.st_mode) && made.st_uid == ::geteuid())
            tempCopy_ = TempCopy{copy, made.st_dev, made.st_ino};
    } catch (const std::exception&) {
        // The copy is only for reference; the script is read from the payload.
    }
    script_ = *ReadSetupScript(packed->text, !setupMode).script;
    // The values the builder window shares with this one.
    SetupGuid = script_.SetupGuid;
    FileFormat = script_.FileFormat;
    BigImageExt = script_.BigImageExt;
    SmallImageExt = script_.SmallImageExt;
    return true;
}

void TFormInstall::setStatusLine(int line, const QString& text)
{
    while (statusLines_.size() <= line) statusLines_.append(QString());
    statusLines_[line] = text;
    RichEditInstall1->setPlainText(statusLines_.join('\n'));
}

std::unique_ptr<FolderLock> TFormInstall::lockFolder(const std::string& folder, const QString& waiter)
{
    const QStringList before = statusLines_;
    FolderLock::Wait wait;
    wait.limit = folderLockWait();
    wait.waiting = [&] {
        setStatusLine(3, q("Another setup or uninstaller is working in the folder " + folder + "."));
        setStatusLine(4, waiter + " waits until it has finished. Click Cancel to exit.");
        waitingForLock_ = true;
        ButCancel->setEnabled(true);
    };
    wait.givenUp = [this] { return ending_; };
    auto lock = std::make_unique<FolderLock>(folder, wait);
    waitingForLock_ = false;
    ButCancel->setEnabled(false);
    statusLines_ = before;
    RichEditInstall1->setPlainText(statusLines_.join('\n'));
    return lock;
}

void TFormInstall::endProgram()
{
    if (ending_) return;
    ending_ = true;
    hide();
    removeTempCopy();
    ProgramEnd()();
}

void TFormInstall::removeTempCopy()
{
    if (!tempCopy_) return;
    const TempCopy copy = *std::exchange(tempCopy_, std::nullopt);
    const int dir = ::open(copy.path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    // note: looked at and removed through the folder, never through a link;
    // a file put at the name since (another run's copy, a link, another
    // user's file) is not ours and stays.
    const std::string name = copy.path.filename().string();
    struct stat now {};
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
        now.st_uid == ::geteuid() && now.st_dev == copy.device && now.st_ino == copy.inode)
        ::unlinkat(dir, name.c_str(), 0);
    ::close(dir);
}

void TFormInstall::closeEvent(QCloseEvent* event)
{
    event->accept();
    FormClose();
}

void TFormInstall::FormClose()
{
    const char mode = RunMode();
    if (mode == kModeSetup || mode == kModeUninstall) endProgram();
}

void TFormInstall::ButNextClick()
{
    if (uninstallMode_) {
        if (current_ == PanelUninstall) Uninstallation();
        return;
    }
    if (current_ == Panel1) {
        showPage(Panel2);
    } else if (current_ == Panel2) {
        showPage(LicenseText.empty() ? Panel4 : Panel3);
    } else if (current_ == Panel3) {
        if (RadioButton1->isChecked()) {
            showPage(Panel4);
        } else if (QMessageBox::information(this, windowTitle(), QString::fromLatin1(kExitQuestion),
                                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            endProgram();
        }
    } else if (current_ == Panel4) {
        Installation();
    } else if (current_ == Panel6) {
        const std::string program = fileNameOf(script_.ShortcutTarget);
        if (CheckExecute->isChecked() && !program.empty()) StartDetached(InstallDir + program, {});
        endProgram();
    }
}

void TFormInstall::ButBackClick()
{
    if (current_ == Panel2) {
        showPage(Panel1);
    } else if (current_ == Panel3) {
        showPage(Panel2);
    } else if (current_ == Panel4) {
        showPage(LicenseText.empty() ? Panel2 : Panel3);
    }
}

void TFormInstall::ButCancelClick()
{
    if (uninstallMode_) {
        if (current_ == PanelUninstall || waitingForLock_) endProgram();
        return;
    }
    if (QMessageBox::information(this, windowTitle(), QString::fromLatin1(kExitQuestion),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        endProgram();
    }
}

}  // namespace fardel
