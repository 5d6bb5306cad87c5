/*
 * Runs Qt's modal file and colour dialogs, each inside a KeepCurrentSurface so the drawing surface
 * current before the dialog is current again afterwards. Bar-separated filters are first converted
 * to Qt's name-filter syntax.
 */
#include "dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>

#include "gl_panel.h"

namespace tavro {

KeepCurrentSurface::KeepCurrentSurface() : panel_(currentPanel()) {}

KeepCurrentSurface::~KeepCurrentSurface()
{
    // The QPointer is null if the panel was destroyed in the meantime, and then nothing is made
    // current.
    if (panel_ && currentPanel() != panel_) panel_->makeSurfaceCurrent();
}

QString toQtFilter(const QString& filter)
{
    // Example: "Bitmaps (*.bmp)|*.bmp; *.dib|All|*.*" yields "Bitmaps (*.bmp *.dib);;All (*.*)"; a
    // final description without a pattern is dropped.
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) patterns << p.trimmed();
        QString description = parts[i];
        const int paren = description.indexOf('(');
        if (paren >= 0) description = description.left(paren).trimmed();
        out << description + " (" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

bool TFileDialog::Execute(QWidget* parent)
{
    const KeepCurrentSurface keep;
    const QString start = FileName.isEmpty() ? InitialDir : FileName;
    // The dialogs add no extension and ask no replace question of their own;
    // the commands that use them do.
    const QString chosen = kind_ == Open
                               ? QFileDialog::getOpenFileName(parent, {}, start, toQtFilter(Filter))
                               : QFileDialog::getSaveFileName(parent, {}, start, toQtFilter(Filter), nullptr,
                                                              QFileDialog::DontConfirmOverwrite);
    // An empty result means the dialog was cancelled; FileName keeps its earlier value.
    if (chosen.isEmpty()) return false;
    FileName = chosen;
    return true;
}

bool TColorDialog::Execute(QWidget* parent)
{
    const KeepCurrentSurface keep;
    const QColor c = QColorDialog::getColor(Color, parent);
    // A cancelled colour dialog returns an invalid colour, and Color keeps its earlier value.
    if (!c.isValid()) return false;
    Color = c;
    return true;
}

}  // namespace tavro
