/*
 * Paints the bar's background, then passes each of the four panels, with its rectangle from
 * kPanelWidths, to onDrawPanel.
 */
#include "status_bar_widget.h"

#include <QPainter>

namespace tavro {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    setFixedHeight(19);
}

QRect TStatusBar::panelRect(int i) const
{
    int left = 0;
    for (int k = 0; k < i; ++k) left += kPanelWidths[size_t(k)];
    // Panels 0..2 lose 2 pixels as a gap; panel 3 starts at 550 and stretches to the right edge,
    // at least 50 wide.
    const int w = i == 3 ? std::max(kPanelWidths[3], width() - left) : kPanelWidths[size_t(i)] - 2;
    return QRect(left, 0, w, height());
}

void TStatusBar::setPanelText(int i, const QString& text)
{
    texts_[size_t(i)] = text;
    update();
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (int i = 0; i < 4; ++i) {
        if (onDrawPanel) onDrawPanel(p, i, panelRect(i));
    }
}

}  // namespace tavro
