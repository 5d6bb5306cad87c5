// The texts of the wizard's read-only boxes, written line by line.
#pragma once

#include <QMessageBox>
#include <QString>
#include <string>

class QTextEdit;

namespace fardel {

inline constexpr const char* kExitQuestion =
    "Setup is not complete. If you exit now, the program will not be installed.\r\n\r\n"
    "You may run Setup again at another time to complete the installation.\r\n\r\nExit Setup?";

// A text of the script or the payload, for a widget.
inline QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A message box titled like `owner`, with one OK button, whose text is shown
// as it is: names from the payload or the disk are never read as markup.
void plainTextMessage(QWidget* owner, QMessageBox::Icon icon, const std::string& text);

// How one line of a box looks.
enum class LineStyle {
    Plain,     // left-aligned
    Heading,   // 13 point bold black, centred
    Bold,      // bold black (the header line of a page)
    Indented,  // the text line under a page header
    Centred
};

// Appends one line (one paragraph) to a box.
void appendLine(QTextEdit* box, const QString& text, LineStyle style = LineStyle::Plain);
// Appends `count` empty lines.
void appendEmptyLines(QTextEdit* box, int count);
// The header of an inner page: an empty line, the bold heading, the text line.
void writeHeader(QTextEdit* box, const QString& heading, const QString& text);

}  // namespace fardel
