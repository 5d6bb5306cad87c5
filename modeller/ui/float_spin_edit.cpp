/*
 * Implements a numeric line edit with two auto-repeating arrow buttons inside its right edge.
 * Every value change goes through SetValue, which clamps with CheckValue and writes the number as
 * text; the buttons, arrow keys, Enter and leaving the control all end there. Typed keys, paste,
 * cut, the middle button and the context menu are filtered by IsValidChar and editingAllowed
 * before the line edit sees them. focusKept_ links focus-out to the next focus-in, so a trip to a
 * menu or another window neither rewrites nor reselects the text.
 */
#include "float_spin_edit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include <charconv>

#include "numeric.h"

namespace tavro {

namespace {

constexpr int kButtonWidth = 15;

// The buttons take no focus, so clicking one leaves the edit's focus and selection as they were;
// the object names are the selectors the style sheet uses for tight padding.
QToolButton* makeArrow(QWidget* parent, Qt::ArrowType arrow)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    b->setObjectName(arrow == Qt::UpArrow ? "FloatSpinUp" : "FloatSpinDown");
    return b;
}

}  // namespace

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent) : QLineEdit(parent)
{
    up_ = makeArrow(this, Qt::UpArrow);
    down_ = makeArrow(this, Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { UpClick(); });
    connect(down_, &QToolButton::clicked, this, [this] { DownClick(); });
    setText("0");
    setMinimumHeight(GetMinHeight());
    SetEditRect();
}

double TFloatSpinEdit::Value() const
{
    const std::string t = text().toStdString();
    // Text that does not parse, an empty field included, reads as MinValue.
    if (auto v = parseNumber(t)) return *v;
    return FMinValue;
}

double TFloatSpinEdit::CheckValue(double v) const
{
    // Example: with bounds 0..10, 12 gives 10 and -1 gives 0; with both bounds at 0, as at
    // creation, 12 stays 12.
    if (FMaxValue == FMinValue) return v;
    if (v < FMinValue) return FMinValue;
    if (v > FMaxValue) return FMaxValue;
    return v;
}

void TFloatSpinEdit::SetValue(double v)
{
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as "0.3".
    const auto r = std::to_chars(buf, buf + sizeof buf, CheckValue(v), std::chars_format::general, 15);
    setText(QString::fromLatin1(buf, int(r.ptr - buf)));
}

bool TFloatSpinEdit::IsValidChar(QChar key) const
{
    const char16_t c = key.unicode();
    bool ok = c == '+' || c == '-' || (c >= '0' && c <= '9') || c == '.' || c == ',' || (c < 32 && c != '\r');
    // A read-only text still lets control keys (copy, select all) through.
    if (ok && !FEditorEnabled && (c >= 32 || c == '\b')) ok = false;
    return ok;
}

void TFloatSpinEdit::step(double delta)
{
    if (isReadOnly()) {
        beep();
        return;
    }
    // Round the sum to three decimals by writing it with "0.000" and reading it back.
    const std::string rounded = formatFixed(Value() + delta, 3);
    // Example: 2.0 with increment 0.01 gives "2.010", which is read back as 2.01 and then clamped
    // by SetValue.
    SetValue(parseNumber(rounded).value_or(FMinValue));
}

void TFloatSpinEdit::UpClick()
{
    step(FIncrement);
}
void TFloatSpinEdit::DownClick()
{
    step(-FIncrement);
}

int TFloatSpinEdit::GetMinHeight() const
{
    const int own = QFontMetrics(font()).height();
    const int system = QFontMetrics(QApplication::font()).height();
    const int i = std::min(own, system);
    constexpr int kBorder = 1;
    // Example: an own font height of 15 and an application font height of 13 give 15 + 13 / 4 + 4
    // + 2 = 24 pixels.
    return own + i / 4 + 4 * kBorder + 2;
}

void TFloatSpinEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The arrow keys step here and then, carrying no character, still reach the line edit below.
    if (key == Qt::Key_Up) UpClick();
    if (key == Qt::Key_Down) DownClick();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter rewrites the value and is then refused as a character.
        SetValue(Value());
        beep();
        return;
    }
    // Paste and cut are decided before the character filter, which lets control characters through
    // even when editing is disabled.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
        if (editingAllowed()) QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    // Keys without a character (arrows, Home, Delete, ...) go to the edit as they are.
    if (typed.isEmpty() || key == Qt::Key_Delete) {
        // Delete is passed on explicitly because the character it may carry, 127, would fail
        // IsValidChar.
        QLineEdit::keyPressEvent(event);
        return;
    }
    for (QChar c : typed) {
        if (!IsValidChar(c)) {
            beep();
            return;
        }
    }
    if (typed.contains(',')) {
        // The keypad and many keyboards give ','; the value is always written with '.'.
        QString fixed = typed;
        fixed.replace(',', '.');
        QKeyEvent replaced(event->type(), Qt::Key_Period, event->modifiers(), fixed, event->isAutoRepeat());
        QLineEdit::keyPressEvent(&replaced);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TFloatSpinEdit::focusInEvent(QFocusEvent* event)
{
    // A return from a menu or another window is not an entry, so it does not select everything.
    const bool entering = !focusKept_;
    focusKept_ = false;
    const bool leftPressHere =
        event->reason() == Qt::MouseFocusReason && (QGuiApplication::mouseButtons() & Qt::LeftButton);
    const int cursor = cursorPosition(), start = selectionStart(), length = selectionLength();
    QLineEdit::focusInEvent(event);
    // A left click that gave the focus places the cursor itself, so select-all would override it.
    if (entering && FAutoSelect && !leftPressHere) {
        selectAll();
        return;
    }
    // The line edit selects everything on Tab by itself; keep the text's
    // cursor and selection as they were instead.
    if (length > 0)
        setSelection(cursor == start ? start + length : start, cursor == start ? -length : length);
    else
        setCursorPosition(cursor);
}

void TFloatSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // These reasons mark a short absence: the value is not rewritten, and the next focus-in is not
    // treated as an entry.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
        reason == Qt::MenuBarFocusReason) {
        focusKept_ = true;
        return;
    }
    // Any other exit normalises the text; for example, a field left unparsable becomes MinValue.
    SetValue(Value());
}

void TFloatSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int h = height();
    // Example: a height of 24 gives half = 10, so the up button sits at y 2 and is 10 high, and
    // the down button sits at y 12 and is 10 high.
    const int half = std::max(1, (h - 4) / 2);
    up_->setGeometry(width() - kButtonWidth - 2, 2, kButtonWidth, half);
    down_->setGeometry(width() - kButtonWidth - 2, 2 + half, kButtonWidth, h - 4 - half);
    SetEditRect();
}

void TFloatSpinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) setMinimumHeight(GetMinHeight());
}

void TFloatSpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Standard actions are found by Qt's object names; paste and cut are greyed out while editing
    // is not allowed.
    QMenu* menu = createStandardContextMenu();
    for (QAction* a : menu->actions()) {
        if (a->objectName() == "edit-paste" || a->objectName() == "edit-cut") {
            if (!editingAllowed()) a->setEnabled(false);
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

void TFloatSpinEdit::mousePressEvent(QMouseEvent* event)
{
    // The middle button pastes the selection on X11.
    if (event->button() == Qt::MiddleButton && !editingAllowed()) return;
    QLineEdit::mousePressEvent(event);
}

void TFloatSpinEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The release is swallowed along with the press, so the middle button cannot paste on either.
    if (event->button() == Qt::MiddleButton && !editingAllowed()) return;
    QLineEdit::mouseReleaseEvent(event);
}

void TFloatSpinEdit::beep()
{
    ++beeps_;
    QApplication::beep();
}

void TFloatSpinEdit::SetEditRect()
{
    // A right margin of the button width plus 2 keeps the text clear of the arrow buttons.
    setTextMargins(0, 0, kButtonWidth + 2, 0);
}

}  // namespace tavro
