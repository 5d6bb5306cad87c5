// The main window's status bar: four panels that the window draws itself.
#pragma once

#include <QStatusBar>
#include <array>
#include <functional>

namespace tavro {

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    static constexpr std::array<int, 4> kPanelWidths = {150, 150, 250, 50};
    // The rectangle of panel i (the last one reaches the right edge).
    QRect panelRect(int i) const;
    // Texts assigned by handlers are kept but never shown (the panels are
    // drawn by onDrawPanel); assigning one only repaints the bar.
    void setPanelText(int i, const QString& text);
    QString panelText(int i) const { return texts_[size_t(i)]; }

    // Draws panel i into its rectangle.
    std::function<void(QPainter&, int panel, const QRect&)> onDrawPanel;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::array<QString, 4> texts_;
};

}  // namespace tavro
