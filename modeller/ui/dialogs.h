// The main window's file and colour dialogs: each keeps its filter and the
// last chosen name or colour between runs, like a dialog component does.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

class QWidget;

namespace tavro {

class TGLPanel;

// Keeps the drawing surface that is current when it is made current again
// when it ends.  For modal dialogs and message boxes that a handler runs
// before it goes on drawing: when such a window closes, the window system
// sends a mouse move to whatever lies under the pointer before the call
// returns, and a move over the 3D view makes the view's context current,
// so the handler would go on in the wrong context.  (Where the move is
// handled only after the handler, the handler keeps its context.)
class KeepCurrentSurface {
public:
    KeepCurrentSurface();
    ~KeepCurrentSurface();
    KeepCurrentSurface(const KeepCurrentSurface&) = delete;
    KeepCurrentSurface& operator=(const KeepCurrentSurface&) = delete;

private:
    QPointer<TGLPanel> panel_;
};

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
