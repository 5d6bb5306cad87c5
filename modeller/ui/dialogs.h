// The main window's file and colour dialogs: each keeps its filter and the
// last chosen name or colour between runs, like a dialog component does.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace tavro {

// "Description|pattern|Description|pattern" as a Qt name filter list
// ("Description (pattern);;..."); a pattern list with blanks after ';'
// is tidied.
QString toQtFilter(const QString& filter);

class TFileDialog {
public:
    enum Kind { Open, Save };
    TFileDialog(Kind kind, QString filter) : kind_(kind), Filter(std::move(filter)) {}

    // Runs the dialog; true when a file was chosen (then in FileName).
    bool Execute(QWidget* parent);

    Kind kind() const { return kind_; }

private:
    Kind kind_;

public:
    QString Filter;
    QString FileName;
    QString InitialDir;
};

class TColorDialog {
public:
    // Runs the dialog; true when a colour was chosen (then in Color).
    bool Execute(QWidget* parent);
    QColor Color = Qt::black;
};

}  // namespace tavro
