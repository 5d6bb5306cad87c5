/*
 * Tests for TFloatSpinEdit, a decimal field with step buttons. A table of edge cases sets the
 * bounds and start text on a fresh control, acts on it, and compares the resulting text and beep
 * count. Further tests cover the defaults, the rewrite when focus leaves, typing a fraction, and
 * the minimum height. The focus tests build a shown window in which a second line edit holds the
 * focus first. They retry in a new window when activation fails or is lost midway, so a display
 * shared with other programs does not fail them.
 */
#include "float_spin_edit.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "display_focus_lock.h"

namespace tavro {
namespace {

// The edge cases of the radius field as one table: bounds, start text, what
// is done to the control, and the text and beeps that must result.
TEST(FloatSpinEdit, EdgeCases)
{
    // The bounds are set before the start text; act runs on that control, and text and beeps are
    // what must remain afterwards.
    struct Case {
        const char* name;
        double min, max;
        QString start;
        std::function<void(TFloatSpinEdit&)> act;
        QString text;
        int beeps;
    };
    // Worked example for "stepping stops at the bound": 0.995 plus the 0.01 step gives 1.005,
    // which the upper bound 1 cuts to "1". With min and max both 0, no clamping happens, so 0
    // minus 0.01 stays -0.01.
    const Case cases[] = {
        {"equal bounds leave negatives unclamped", 0, 0, "0", [](auto& e) { e.DownClick(); }, "-0.01", 0},
        {"up from 1.0 rounds to three decimals", 0, 0, "1", [](auto& e) { e.UpClick(); }, "1.01", 0},
        {"the up button steps", 0, 0, "1", [](auto& e) { e.upButton()->click(); }, "1.01", 0},
        {"up arrow key steps", 0, 0, "2.5", [](auto& e) { QTest::keyClick(&e, Qt::Key_Up); }, "2.51", 0},
        {"down arrow key steps", 0, 0, "2.5", [](auto& e) { QTest::keyClick(&e, Qt::Key_Down); }, "2.49", 0},
        {"above the upper bound", 0, 1, "0", [](auto& e) { e.SetValue(1.5); }, "1", 0},
        {"below the lower bound", 0, 1, "0", [](auto& e) { e.SetValue(-2); }, "0", 0},
        {"stepping stops at the bound", 0, 1, "0.995", [](auto& e) { e.UpClick(); }, "1", 0},
        {"empty text steps from MinValue", 0.5, 2, "", [](auto& e) { e.UpClick(); }, "0.51", 0},
        {"a lone '+' reads MinValue on Enter", 0.25, 2, "+",
         [](auto& e) { QTest::keyClick(&e, Qt::Key_Return); }, "0.25", 1},
        {"two signs read MinValue", -10, 10, "+-5", [](auto& e) { QTest::keyClick(&e, Qt::Key_Return); },
         "-10", 1},
        {"letters are refused", 0, 0, "12", [](auto& e) { QTest::keyClicks(&e, "x"); }, "12", 1},
        {"digits and sign are typed", 0, 0, "", [](auto& e) { QTest::keyClicks(&e, "-3.5"); }, "-3.5", 0},
        {"',' types the '.' the value is read with", 0, 0, "", [](auto& e) { QTest::keyClicks(&e, "1,5"); },
         "1.5", 0},
        {"backspace passes", 0, 0, "12",
         [](auto& e) {
             e.end(false);
             QTest::keyClick(&e, Qt::Key_Backspace);
         },
         "1", 0},
        {"read-only: a step beeps and changes nothing", 0, 0, "3",
         [](auto& e) {
             e.setReadOnly(true);
             e.UpClick();
         },
         "3", 1},
        {"editor disabled: digits refused, buttons still step", 0, 0, "1",
         [](auto& e) {
             e.setEditorEnabled(false);
             QTest::keyClicks(&e, "7");
             e.UpClick();
         },
         "1.01", 1},
        {"editor disabled: paste does nothing", 0, 0, "1",
         [](auto& e) {
             e.setEditorEnabled(false);
             QApplication::clipboard()->setText("99");
             e.end(false);
             QTest::keySequence(&e, QKeySequence::Paste);
         },
         "1", 0},
    };
    // Each case builds its own control, so neither text nor beep count carries over from the
    // previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFloatSpinEdit e;
        e.setMinValue(c.min);
        e.setMaxValue(c.max);
        e.setText(c.start);
        c.act(e);
        // Comparing std::string instead of QString lets gtest print the differing texts readably
        // on failure.
        EXPECT_EQ(e.text().toStdString(), c.text.toStdString());
        EXPECT_EQ(e.beepCount(), c.beeps);
    }
}

TEST(FloatSpinEdit, StartsAtZeroWithStepOneHundredth)
{
    TFloatSpinEdit e;
    EXPECT_EQ(e.text(), "0");
    EXPECT_DOUBLE_EQ(e.Increment(), 0.01);
    EXPECT_TRUE(e.EditorEnabled());
    EXPECT_DOUBLE_EQ(e.Value(), 0.0);
}

TEST(FloatSpinEdit, LeavingTheControlRewritesTheValue)
{
    TFloatSpinEdit e;
    e.setMinValue(0.5);
    e.setMaxValue(2);
    // One control is reused across all three inputs: "" and "+" both read as MinValue 0.5, while
    // "7" lies above MaxValue 2 and is rewritten as "2".
    for (const char* typed : {"", "+", "7"}) {
        SCOPED_TRACE(typed);
        e.setText(typed);
        // The event is sent directly, so this test needs no shown or active window.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&e, &out);
        EXPECT_EQ(e.text(), QString(typed) == "7" ? "2" : "0.5");
    }
}

// The field beside another one in a shown window, the other focused.
struct FocusWindow : QObject {
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    TFloatSpinEdit* edit = new TFloatSpinEdit(&window);
    bool active = false;
    // Set only by eventFilter; focusCase discards the attempt when this is true.
    bool deactivated = false;  // another window took the keyboard focus meanwhile

    FocusWindow()
    {
        other->setGeometry(0, 0, 100, 24);
        edit->setGeometry(0, 40, 100, 24);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setText("12.5");
        // A caret at position 1 lets the no-AutoSelect case check that entering keeps the caret
        // where it was.
        edit->setCursorPosition(1);
        window.show();
        window.activateWindow();
        // When this is false, focusCase skips the window and tries a new one.
        active = QTest::qWaitForWindowActive(&window, 60000);
        other->setFocus(Qt::OtherFocusReason);
        // The filter is installed only after setup, so only deactivations during the act step are
        // counted.
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowDeactivate) deactivated = true;
        // Returning false lets the window still handle every event it sees.
        return false;
    }
    // A press of `button` on the field's text, delivered as the window
    // system delivers it.
    void press(Qt::MouseButton button)
    {
        // The point lies 30 pixels into the field at mid-height, mapped to window coordinates
        // because the press goes to the window handle.
        const QPoint at = edit->mapTo(&window, QPoint(30, edit->height() / 2));
        QTest::mousePress(window.windowHandle(), button, {}, at);
        QTest::mouseRelease(window.windowHandle(), button, {}, at);
    }
    void send(QEvent::Type type, Qt::FocusReason reason)
    {
        QFocusEvent event(type, reason);
        QApplication::sendEvent(edit, &event);
    }
};

// Runs `act` in a fresh focus window and then `check` on it; again in a new
// window when another program's window took the keyboard focus meanwhile
// (test programs may share one display).
void focusCase(const std::function<void(FocusWindow&)>& act, const std::function<void(FocusWindow&)>& check)
{
    // Five attempts give a shared display several chances before the test fails.
    for (int attempt = 0; attempt < 5; ++attempt) {
        FocusWindow w;
        if (!w.active) continue;
        act(w);
        if (w.deactivated) continue;
        check(w);
        return;
    }
    // Reached only when every attempt lost the focus or never activated.
    ADD_FAILURE() << "the test window never kept the keyboard focus";
}

// Entering the field selects all its text unless a left press on it gave it
// the focus or AutoSelect is off; a return from a menu, a popup or another
// window is no entry (and no exit: the text is not rewritten).
TEST(FloatSpinEdit, EnteringSelectsAllAsAutoSelectSays)
{
    // The lock is held for the whole test, across all focusCase calls.
    test::DisplayFocusLock focus;
    auto tab = [](FocusWindow& w) { QTest::keyClick(w.other, Qt::Key_Tab); };
    focusCase(tab, [](FocusWindow& w) {
        ASSERT_TRUE(w.edit->hasFocus());
        EXPECT_EQ(w.edit->selectedText(), "12.5") << "Tab";
    });
    focusCase(
        [&](FocusWindow& w) {
            w.edit->setAutoSelect(false);
            tab(w);
        },
        [](FocusWindow& w) {
            ASSERT_TRUE(w.edit->hasFocus());
            EXPECT_FALSE(w.edit->hasSelectedText()) << "Tab without AutoSelect";
            EXPECT_EQ(w.edit->cursorPosition(), 1);
        });
    focusCase([](FocusWindow& w) { w.press(Qt::LeftButton); },
              [](FocusWindow& w) {
                  ASSERT_TRUE(w.edit->hasFocus());
                  EXPECT_FALSE(w.edit->hasSelectedText()) << "left press";
              });
    focusCase([](FocusWindow& w) { w.press(Qt::RightButton); },
              [](FocusWindow& w) {
                  ASSERT_TRUE(w.edit->hasFocus());
                  EXPECT_EQ(w.edit->selectedText(), "12.5") << "right press";
              });
    // Both reasons stand for the focus returning from a popup or from another window.
    for (const Qt::FocusReason away : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        SCOPED_TRACE(away);
        focusCase(
            [away](FocusWindow& w) {
                w.edit->setFocus(Qt::OtherFocusReason);
                // "+2" would be rewritten on a real exit, and selection (1,1) covers just "2";
                // both must survive the out/in pair unchanged.
                w.edit->setText("+2");
                w.edit->setSelection(1, 1);
                w.send(QEvent::FocusOut, away);
                w.send(QEvent::FocusIn, away);
            },
            [](FocusWindow& w) {
                EXPECT_EQ(w.edit->text(), "+2");
                EXPECT_EQ(w.edit->selectedText(), "2");
            });
    }
}

TEST(FloatSpinEdit, TypedFractionConverts)
{
    TFloatSpinEdit e;
    e.setText("");
    // The typed comma becomes a dot, so the value reads 0.75.
    QTest::keyClicks(&e, "0,75");
    EXPECT_DOUBLE_EQ(e.Value(), 0.75);
}

TEST(FloatSpinEdit, NeverLowerThanItsMinimumHeight)
{
    TFloatSpinEdit e;
    // Asking for a height of 3 is below the minimum, so the resize stops at GetMinHeight.
    e.resize(80, 3);
    EXPECT_EQ(e.height(), e.GetMinHeight());
    EXPECT_GT(e.GetMinHeight(), e.fontMetrics().height());
}

}  // namespace
}  // namespace tavro
