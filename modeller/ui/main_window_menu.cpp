// The owner-drawn menu and status bar of the main window.
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include "auric_style.h"
#include "main_window.h"
#include "status_bar.h"
#include "status_bar_widget.h"

namespace tavro {

namespace {

// Draws every menu item the same way, selected or not: the item's
// rectangle in the dark shadow colour and the caption in white at its
// top-left corner.  The bar's free area gets the same fill, so the last
// top-level item's colour reaches the window's right edge.
class OwnerDrawnMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Menu bar items and popup items take the same path, so an item looks alike whether it is
    // selected or not. The fill comes before the cast, so even an option that is not a menu-item
    // option gets the dark background.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override
    {
        switch (element) {
            case CE_MenuBarEmptyArea:
                p->fillRect(option->rect, auric::kDarkShadow);
                return;
            case CE_MenuBarItem:
            case CE_MenuItem: {
                // qstyleoption_cast yields null when the option is not a QStyleOptionMenuItem; in
                // that case only the fill is drawn.
                const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                p->fillRect(option->rect, auric::kDarkShadow);
                if (!item) return;
                // A separator is a grey horizontal line through the vertical centre, inset 4
                // pixels at each end, and it carries no caption.
                if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                    const int y = option->rect.center().y();
                    p->setPen(QColor(0x60, 0x60, 0x66));
                    p->drawLine(option->rect.left() + 4, y, option->rect.right() - 4, y);
                    return;
                }
                QString caption = item->text;
                // The caption is cut down before drawing: mnemonic ampersands are removed, then
                // everything from the first tab onward is dropped. For example, "&Save\tCtrl+S"
                // becomes "Save", so shortcut text never appears.
                caption.remove('&');
                caption = caption.section('\t', 0, 0);
                p->setPen(Qt::white);
                p->setFont(item->font);
                // Popup items are indented 6 pixels and bar items 5, both 2 pixels down from the
                // top; the right and bottom edges stay as they are.
                const QRect textRect = option->rect.adjusted(element == CE_MenuItem ? 6 : 5, 2, 0, 0);
                p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
                return;
            }
            default:
                QProxyStyle::drawControl(element, option, p, widget);
        }
    }

    // The panel and frame behind the bar and behind each popup get the same dark fill as the
    // items, so no base-style frame shows around them.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelMenuBar || element == PE_PanelMenu || element == PE_FrameMenu) {
            p->fillRect(option->rect, auric::kDarkShadow);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, p, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        // Popup items are at least 150 pixels wide. A base width of 90 becomes 150, while 200
        // stays 200.
        if (type == CT_MenuItem) s.setWidth(std::max(s.width(), 150));
        return s;
    }
};

}  // namespace

// The bar is kept non-native so that it is drawn as a widget inside the window and the owner-drawn
// style applies to it. The style is based on Fusion and is parented to the bar, so it is deleted
// together with the bar.
void TFormMain::buildMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    MainMenu1->setNativeMenuBar(false);
    auto* style = new OwnerDrawnMenuStyle("Fusion");
    style->setParent(MainMenu1);
    MainMenu1->setStyle(style);

    // Each popup is given the style explicitly, because setting a widget's style has no effect on
    // its child widgets.
    auto menu = [&](const char* name, const QString& title) {
        QMenu* m = MainMenu1->addMenu(title);
        m->setObjectName(name);
        m->setStyle(style);
        return m;
    };
    auto item = [](QMenu* m, const char* name, const QString& caption) {
        QAction* a = m->addAction(caption);
        a->setObjectName(name);
        return a;
    };

    File1 = menu("File1", "File");
    Abrir1 = item(File1, "Abrir1", "Open");
    A1 = item(File1, "A1", "Save As...");
    // N1 is an ordinary action whose caption is a row of underscores, so it is drawn as text; only
    // N2 takes the separator branch.
    N1 = item(File1, "N1", " ____________");
    Export1 = item(File1, "Export1", "Export");
    Import1 = item(File1, "Import1", "Import");
    N2 = File1->addSeparator();
    N2->setObjectName("N2");
    Exit1 = item(File1, "Exit1", "Exit");
    Edit1 = menu("Edit1", "Edit");
    Undo1 = item(Edit1, "Undo1", "Undo");
    Configurao1 = item(Edit1, "Configurao1", "Configuration");
    Help1 = menu("Help1", "Help");
    About1 = item(Help1, "About1", "About");
}

void TFormMain::StatusBar1DrawPanel(QPainter& canvas, int panel, const QRect& rect)
{
    canvas.fillRect(rect, auric::kDarkShadow);
    canvas.setPen(Qt::white);
    std::string text;
    try {
        // Only panel 3 is handed the process memory figure; every other panel gets 0.
        text = StatusPanelText(scene_, panel, panel == 3 ? ProcessMemoryUsed() : 0);
    } catch (const std::exception&) {
        text.clear();  // no memory figure this time; the bar is painted again soon
    }
    canvas.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QString::fromStdString(text));
}

}  // namespace tavro
