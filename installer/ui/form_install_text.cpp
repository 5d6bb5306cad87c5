/*
 * Writes styled paragraphs into a read-only text box, and shows plain-text message boxes.
 * appendLine goes to the document's end, sets alignment, margin and font by style, then fills the
 * first empty block or adds a new one. The box's "written" property records that the first block
 * has been used. appendEmptyLines and writeHeader are built from appendLine.
 */
#include "form_install_text.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace fardel {

void appendLine(QTextEdit* box, const QString& text, LineStyle style)
{
    QTextDocument* document = box->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    block.setAlignment(style == LineStyle::Heading || style == LineStyle::Centred ? Qt::AlignHCenter
                                                                                  : Qt::AlignLeft);
    if (style == LineStyle::Bold || style == LineStyle::Indented)
        block.setLeftMargin(style == LineStyle::Bold ? 16 : 32);
    QTextCharFormat chars;
    chars.setForeground(Qt::black);
    if (style == LineStyle::Heading) chars.setFontPointSize(13);
    if (style == LineStyle::Heading || style == LineStyle::Bold) chars.setFontWeight(QFont::Bold);
    // note: a new document already holds one empty block; the first line uses it.
    if (document->isEmpty() && document->blockCount() == 1 && !box->property("written").toBool()) {
        cursor.setBlockFormat(block);
    } else {
        cursor.insertBlock(block);
    }
    box->setProperty("written", true);
    cursor.setCharFormat(chars);
    cursor.insertText(text);
}

void appendEmptyLines(QTextEdit* box, int count)
{
    for (int i = 0; i < count; ++i) appendLine(box, QString());
}

void writeHeader(QTextEdit* box, const QString& heading, const QString& text)
{
    appendEmptyLines(box, 1);
    appendLine(box, heading, LineStyle::Bold);
    appendLine(box, text, LineStyle::Indented);
}

void plainTextMessage(QWidget* owner, QMessageBox::Icon icon, const std::string& text)
{
    QMessageBox box(icon, owner->windowTitle(), q(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace fardel
