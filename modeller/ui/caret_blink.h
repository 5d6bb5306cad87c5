// The text caret stops blinking once the modeller has been idle for a while,
// as desktop toolkits do, and blinks again at the next key, button, wheel
// turn or pointer move.  Each blink repaints only its field, but the window
// shows the 3D view through OpenGL composition, which puts the whole window
// on screen again for any repaint: left blinking, an idle modeller would
// keep drawing twice a second.  Once stopped, nothing in the window runs on
// a timer.
#pragma once

#include <QObject>
#include <QTimer>

namespace tavro {

class TCaretBlink : public QObject {
    Q_OBJECT
public:
    // Watches every event of the application; stops the blinking after
    // `idleMs` without input.
    TCaretBlink(int idleMs, QObject* parent);
    ~TCaretBlink() override;

    // Whether carets blink now.
    bool blinking() const { return !stopped_; }
    // The idle time before the blinking stops; restarts the wait.
    void setIdleDelay(int idleMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stop();
    void resume();

    QTimer idle_;
    bool stopped_ = false;
};

// Ten seconds, the usual desktop default.
inline constexpr int kCaretIdleMs = 10000;

}  // namespace tavro
