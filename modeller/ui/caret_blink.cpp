#include "caret_blink.h"

#include <QApplication>
#include <QEvent>

namespace tavro {

namespace {

// The blink period the system asks for, taken before any watcher stopped it
// (several windows, as in the tests, share the one application setting).
int normalFlashTime()
{
    static const int time = QApplication::cursorFlashTime();
    return time;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            return true;
        default:
            return false;
    }
}

}  // namespace

TCaretBlink::TCaretBlink(int idleMs, QObject* parent) : QObject(parent)
{
    normalFlashTime();
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { stop(); });
    qApp->installEventFilter(this);
    setIdleDelay(idleMs);
}

TCaretBlink::~TCaretBlink()
{
    if (stopped_) resume();
}

void TCaretBlink::setIdleDelay(int idleMs)
{
    idle_.start(idleMs);
}

bool TCaretBlink::eventFilter(QObject* watched, QEvent* event)
{
    // An event reaches the filter once for every widget it is offered to;
    // only the first delivery of an input restarts the wait.
    if (isInput(event->type()) && watched->isWindowType()) {
        if (stopped_) resume();
        idle_.start();
    }
    return QObject::eventFilter(watched, event);
}

void TCaretBlink::stop()
{
    if (stopped_ || normalFlashTime() <= 0) return;
    stopped_ = true;
    QApplication::setCursorFlashTime(0);  // carets stay shown
}

void TCaretBlink::resume()
{
    stopped_ = false;
    QApplication::setCursorFlashTime(normalFlashTime());
}

}  // namespace tavro
