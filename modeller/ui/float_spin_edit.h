// A single-line edit for a Double value with an up/down button pair at its
// right edge: bounds, a step rounded to three decimals and a character
// filter.  Text is always read and written with '.' as decimal point.
#pragma once

#include <QLineEdit>

class QToolButton;

namespace tavro {

class TFloatSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TFloatSpinEdit(QWidget* parent = nullptr);

    // Lower and upper bound; while they are equal nothing is clamped.
    double MinValue() const { return FMinValue; }
    void setMinValue(double v) { FMinValue = v; }
    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double v) { FMaxValue = v; }
    // Step of the buttons and the arrow keys (0.01 at creation).
    double Increment() const { return FIncrement; }
    void setIncrement(double v) { FIncrement = v; }
    // Typing, pasting and cutting allowed (true at creation).
    bool EditorEnabled() const { return FEditorEnabled; }
    void setEditorEnabled(bool on) { FEditorEnabled = on; }
    // Entering the control selects all its text, unless the left button
    // pressed on it gave it the focus (true at creation).
    bool AutoSelect() const { return FAutoSelect; }
    void setAutoSelect(bool on) { FAutoSelect = on; }

    // The text as a number; MinValue when it does not convert.
    double Value() const;
    // Writes CheckValue(v) as text, up to 15 significant digits.
    void SetValue(double v);
    // v clamped to [MinValue, MaxValue], or unchanged while the bounds are equal.
    double CheckValue(double v) const;
    // Whether a typed character may reach the text.
    virtual bool IsValidChar(QChar key) const;
    // Step up / down by Increment, rounded to three decimals; beeps when read-only.
    virtual void UpClick();
    virtual void DownClick();
    // The lowest height the control accepts.
    int GetMinHeight() const;

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }
    // Beeps sounded so far (a refused key, a step on a read-only edit).
    int beepCount() const { return beeps_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool editingAllowed() const { return FEditorEnabled && !isReadOnly(); }
    void step(double delta);
    void beep();
    void SetEditRect();

    double FMinValue = 0;
    double FMaxValue = 0;
    double FIncrement = 0.01;
    bool FEditorEnabled = true;
    bool FAutoSelect = true;
    // The focus left only for a menu, a popup or another window and comes
    // back to the same control: neither an exit nor an entry.
    bool focusKept_ = false;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int beeps_ = 0;
};

}  // namespace tavro
