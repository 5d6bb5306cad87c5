/*
 * Creates one auto-exclusive radio button per item. A click goes through setItemIndex, which
 * checks the button, records the index and runs onClick only when the index changes. Every resize
 * lays the buttons out again.
 */
#include "radio_group.h"

#include <QRadioButton>
#include <QResizeEvent>

namespace tavro {

// Columns below 1 become 1, so the layout's divisions never divide by zero.
TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), columns_(std::max(1, columns))
{
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setAutoExclusive(true);
        connect(b, &QRadioButton::clicked, this, [this, i] { setItemIndex(i); });
        buttons_.push_back(b);
    }
    layoutButtons();
}

void TRadioGroup::setItemIndex(int index)
{
    // Indices outside -1..count()-1 are ignored; -1 records no choice without unchecking any
    // button.
    if (index < -1 || index >= count()) return;
    if (index >= 0) buttons_[size_t(index)]->setChecked(true);
    if (index == itemIndex_) return;
    itemIndex_ = index;
    if (onClick) onClick();
}

void TRadioGroup::resizeEvent(QResizeEvent* e)
{
    QGroupBox::resizeEvent(e);
    layoutButtons();
}

// Items fill the columns top to bottom, column after column, like the
// class library's radio group.
void TRadioGroup::layoutButtons()
{
    if (buttons_.empty()) return;
    const int n = count();
    const int rows = (n + columns_ - 1) / columns_;
    const QRect area = contentsRect().adjusted(5, fontMetrics().height() + 1, -2, -3);
    const int colWidth = std::max(1, area.width() / columns_);
    const int rowHeight = std::max(1, area.height() / std::max(1, rows));
    for (int i = 0; i < n; ++i) {
        // With 5 items in 2 columns rows is 3, so item 3 lands in column 1, row 0.
        const int col = i / rows, row = i % rows;
        buttons_[size_t(i)]->setGeometry(area.left() + col * colWidth, area.top() + row * rowHeight, colWidth,
                                         rowHeight);
    }
}

}  // namespace tavro
