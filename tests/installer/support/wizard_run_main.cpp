// The setup or the uninstaller whose file it is given, as a program of its
// own, driven as a user would: the setup is clicked through Welcome,
// Destination and Ready to Install, the uninstaller's Ok is clicked, and
// every message box is answered with OK.  The window tests start it beside
// the wizard they drive in their own process and read what it did from its
// standard output, one line each:
//
//   message: <the box's text, each line break shown as " | ">
//   waiting            (once: it waits for another program's lock)
//   held: <stage>      (with --hold-at, see below)
//   page: <the object name of the page in front at the end>
//   ended
//
//   fardel_wizard_run <program-file> [--kill-at STAGE[:N]] [--hold-at STAGE]
//
// --kill-at ends the process by SIGKILL at the N-th (default first) time the
// wizard reaches STAGE (TFormInstall::StageSeam); --hold-at stops there until
// a line or the end of the standard input.  Everything is bounded: an alarm
// ends a run that hangs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "exe_mod.h"
#include "form_install.h"

namespace {

struct Options {
    std::string program;
    std::string killAt;
    int killAtCall = 1;
    std::string holdAt;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--kill-at" && i + 1 < argc) {
            options.killAt = argv[++i];
            if (const auto colon = options.killAt.find(':'); colon != std::string::npos) {
                options.killAtCall = std::atoi(options.killAt.c_str() + colon + 1);
                options.killAt.resize(colon);
                if (options.killAtCall < 1) return false;
            }
        } else if (arg == "--hold-at" && i + 1 < argc) {
            options.holdAt = argv[++i];
        } else if (options.program.empty() && !arg.starts_with("--")) {
            options.program = arg;
        } else {
            return false;
        }
    }
    return !options.program.empty();
}

// One line of output, at once (the reader acts on it while this program runs).
void say(const std::string& line)
{
    std::cout << line << std::endl;
}

std::string oneLine(std::string text)
{
    for (const std::string_view lineBreak : {"\r\n", "\n"}) {
        for (auto at = text.find(lineBreak); at != std::string::npos; at = text.find(lineBreak, at + 3))
            text.replace(at, lineBreak.size(), " | ");
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace fardel;
    // note: the last guard against a hang; a wait for another program's
    // lock ends long before.
    ::alarm(120);
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: fardel_wizard_run <program-file> [--kill-at STAGE[:N]] [--hold-at STAGE]\n";
        return 2;
    }
    QApplication app(argc, argv);
    // The program's file is read now, as the real program reads its own at
    // its start.  note: a running program's file keeps its inode while the
    // program runs, even once removed, so no file made meanwhile gets that
    // identity; holding the file open does the same here.
    const int held = ::open(options.program.c_str(), O_RDONLY | O_CLOEXEC);
    SetExecutablePath(options.program);
    ExeImage.assign({});
    try {
        ReadExeImage();
    } catch (const std::exception& e) {
        std::cerr << "fardel_wizard_run: " << e.what() << "\n";
        return 2;
    }
    // As in the real program, waits run the message loop (the poll below too).
    SetMessagePump([] { QCoreApplication::processEvents(); });

    int calls = 0;
    TFormInstall::StageSeam() = [&](std::string_view stage) {
        if (stage == options.killAt && ++calls == options.killAtCall) ::raise(SIGKILL);
        if (stage == options.holdAt) {
            say("held: " + std::string(stage));
            std::string line;
            std::getline(std::cin, line);
        }
    };
    bool ended = false;
    TFormInstall::ProgramEnd() = [&] {
        ended = true;
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    };

    TFormInstall wizard;
    // Answers each message box with OK (its first button when it has none)
    // and tells once that the program waits for another one's lock.
    bool toldWaiting = false;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            say("message: " + oneLine(box->text().toStdString()));
            QAbstractButton* button = box->button(QMessageBox::Ok);
            if (button == nullptr) button = box->buttons().value(0);
            button->click();
        }
        if (!toldWaiting && wizard.RichEditInstall1->toPlainText().contains("is working in the folder")) {
            toldWaiting = true;
            say("waiting");
        }
    });
    poll.start();

    QTimer::singleShot(0, [&] {
        if (!ended && RunMode() == kModeSetup) {
            // Welcome, Destination (no licence in these setups), Ready: Install.
            for (int click = 0; click < 3 && wizard.currentPage() != wizard.Panel4; ++click)
                wizard.ButNextClick();
            if (wizard.currentPage() == wizard.Panel4) wizard.ButNextClick();
        } else if (!ended && RunMode() == kModeUninstall) {
            wizard.ButNextClick();
        }
        QWidget* page = wizard.currentPage();
        say("page: " + (page ? page->objectName().toStdString() : std::string()));
        say("ended");
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    SetMessagePump({});
    if (held >= 0) ::close(held);
    return 0;
}
