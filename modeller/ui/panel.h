// Panels and group boxes of the main window that hand their own mouse
// events to the window's handlers (the floating panels are dragged by them).
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <functional>

namespace tavro {

// Mouse events of a widget passed to handlers set by the window: button,
// modifiers and the position in the widget's own coordinates.
struct MouseHooks {
    using Handler = std::function<void(QMouseEvent*)>;
    Handler onMouseDown, onMouseMove, onMouseUp;
};

template <class Base>
class HookedWidget : public Base, public MouseHooks {
public:
    using Base::Base;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (onMouseDown)
            onMouseDown(e);
        else
            Base::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (onMouseMove)
            onMouseMove(e);
        else
            Base::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (onMouseUp)
            onMouseUp(e);
        else
            Base::mouseReleaseEvent(e);
    }
};

// Every panel of the main window: a frame whose mouse events reach the window.
class TPanel : public HookedWidget<QFrame> {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr) : HookedWidget<QFrame>(parent)
    {
        setMouseTracking(true);  // moves without a button reach the handlers too
        setAutoFillBackground(true);
    }
};

// A group box whose mouse events reach the window (the "Paint Tools" box).
class TGroupBox : public HookedWidget<QGroupBox> {
    Q_OBJECT
public:
    TGroupBox(const QString& title, QWidget* parent) : HookedWidget<QGroupBox>(title, parent)
    {
        setMouseTracking(true);
    }
};

}  // namespace tavro
