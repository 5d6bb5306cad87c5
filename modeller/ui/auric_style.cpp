/*
 * Builds the modeller's dark look and installs it application-wide: a Fusion base style, a palette
 * built on the shared auric colours, a 12-pixel Arial font and a style sheet. The palette covers
 * widgets the sheet does not name. The sheet overrides borders, fills and indicators for buttons,
 * group boxes, edits, check and radio boxes, sliders, scroll bars and progress bars. It also gives
 * the float spin edit's arrow buttons, found by object name, their tight padding.
 */
#include "auric_style.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace tavro {

namespace {

// Fills the colour roles Fusion draws with: entry fields take the darkest base colour, which the
// style sheet repeats for line edits and lists, and buttons take a lighter grey.
QPalette auricPalette()
{
    using namespace auric;
    QPalette p;
    p.setColor(QPalette::Window, kPanel);
    p.setColor(QPalette::WindowText, kText);
    p.setColor(QPalette::Base, QColor(0x1f, 0x1f, 0x22));
    p.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2d));
    p.setColor(QPalette::Text, kText);
    p.setColor(QPalette::Button, QColor(0x44, 0x44, 0x48));
    p.setColor(QPalette::ButtonText, kText);
    p.setColor(QPalette::BrightText, QColor(0xff, 0xe0, 0x90));
    // Selections and links share the gold accent; highlighted text is nearly black so it stays
    // readable on gold.
    p.setColor(QPalette::Highlight, kGold);
    p.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::ToolTipBase, kPanel);
    p.setColor(QPalette::ToolTipText, kText);
    p.setColor(QPalette::Light, QColor(0x5a, 0x5a, 0x5e));
    p.setColor(QPalette::Midlight, QColor(0x4a, 0x4a, 0x4e));
    p.setColor(QPalette::Mid, QColor(0x33, 0x33, 0x36));
    p.setColor(QPalette::Dark, QColor(0x22, 0x22, 0x24));
    p.setColor(QPalette::Shadow, kDarkShadow);
    p.setColor(QPalette::Link, kGold);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    // Only these three text roles get a disabled colour; every other role keeps its active colour
    // when disabled.
    const QColor disabled(0x80, 0x80, 0x80);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

// Sizes are in device-independent pixels, so the look scales as a whole
// with the screen's scale factor (96 dpi = 1, 144 dpi = 1.5).
const char* kStyleSheet = R"(
QFrame[floating="true"] {
    background-color: #2b2b2e;
    border: 1px solid #6b5728;
    border-radius: 3px;
}
QGroupBox {
    border: 1px solid #4c4c52;
    border-radius: 3px;
    margin-top: 7px;
    padding-top: 2px;
    color: #f0f0f0;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 7px;
    padding: 0 3px;
    color: #d4a84a;
}
QPushButton, QToolButton {
    background-color: #45454a;
    color: #f0f0f0;
    border: 1px solid #5c5c62;
    border-radius: 3px;
    padding: 1px 4px;
}
QPushButton:hover, QToolButton:hover { border-color: #d4a84a; background-color: #505056; }
QPushButton:pressed, QToolButton:pressed, QToolButton:checked { background-color: #6b5728; }
QScrollBar:horizontal { height: 15px; }
QScrollBar::handle:horizontal { background: #8a7038; border: 1px solid #b89850; border-radius: 2px; min-width: 12px; }
QToolButton#FloatSpinUp, QToolButton#FloatSpinDown { padding: 0; border-radius: 1px; }
QLineEdit, QListWidget {
    background-color: #1f1f22;
    color: #f0f0f0;
    border: 1px solid #5c5c62;
    border-radius: 2px;
    selection-background-color: #d4a84a;
    selection-color: #101010;
}
QLineEdit:focus, QListWidget:focus { border-color: #d4a84a; }
QCheckBox, QRadioButton { spacing: 4px; }
QCheckBox::indicator, QRadioButton::indicator {
    width: 10px;
    height: 10px;
    border: 1px solid #9a9aa0;
    background-color: #1f1f22;
}
QCheckBox::indicator { border-radius: 2px; }
QRadioButton::indicator { border-radius: 6px; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: #d4a84a; }
QCheckBox::indicator:checked {
    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #f0c868, stop:1 #b08830);
    border-color: #f0c868;
}
QRadioButton::indicator:checked {
    background-color: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
                                      stop:0 #f0c868, stop:0.55 #d4a84a, stop:0.7 #1f1f22, stop:1 #1f1f22);
    border-color: #f0c868;
}
QSlider::groove:horizontal { height: 4px; background: #1f1f22; border: 1px solid #4c4c52; }
QSlider::handle:horizontal {
    background: #d4a84a; width: 8px; margin: -6px 0; border-radius: 2px;
}
QCheckBox, QRadioButton, QLabel { color: #f0f0f0; background: transparent; }
QRadioButton { spacing: 3px; }
QProgressBar {
    background: #1f1f22; border: 1px solid #5c5c62; border-radius: 2px; text-align: center; color: #f0f0f0;
}
QProgressBar::chunk { background-color: #d4a84a; }
)";

}  // namespace

void applyAuricStyle(QApplication& app)
{
    // The style is set before the palette because switching the application style resets the
    // palette to that style's defaults.
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setPalette(auricPalette());
    QFont font("Arial");
    // A pixel size rather than a point size keeps the text in step with the style sheet's pixel
    // measures.
    font.setPixelSize(12);
    app.setFont(font);
    // The sheet is applied last; for the widget kinds it names, its rules take precedence over the
    // palette.
    app.setStyleSheet(kStyleSheet);
}

}  // namespace tavro
