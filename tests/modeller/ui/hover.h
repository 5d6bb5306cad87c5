// A move of the pointer over a widget with no button held, handled before
// the call returns.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace tavro::test {

// note: QTest::mouseMove with no button held moves the X cursor instead,
// whose event may come only after the next click on a busy machine.
inline void hoverAt(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace tavro::test
