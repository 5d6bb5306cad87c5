// A titled box of radio buttons laid out in columns, with one chosen item.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <vector>

class QRadioButton;

namespace tavro {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent);

    // Index of the chosen item, -1 for none.
    int ItemIndex() const { return itemIndex_; }
    // Chooses an item; when the choice changes, onClick runs.
    void setItemIndex(int index);
    int count() const { return int(buttons_.size()); }
    QRadioButton* button(int i) const { return buttons_[size_t(i)]; }

    // Runs whenever the chosen item changes (by the user or by setItemIndex).
    std::function<void()> onClick;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutButtons();

    std::vector<QRadioButton*> buttons_;
    int columns_;
    int itemIndex_ = -1;
};

}  // namespace tavro
