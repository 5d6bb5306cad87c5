// Answers an open Qt file dialog with a path, the way a user types it.
#pragma once

#include <QAbstractItemView>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>

namespace tavro::test {

// Accepts `dialog` with `path` typed into its file name box.
// note: selectFile() alone leaves the name box untouched while the box has
// the keyboard focus, as it may have by the time a test answers; then
// selectedFiles() is empty, accept() does nothing and the dialog stays open
// for good.  The typed path wins whenever nothing is selected in the views,
// whatever the dialog's file model has read of the folder so far.
inline void acceptFileDialog(QFileDialog* dialog, const QString& path)
{
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
        edit->setText(path);
    } else {
        dialog->selectFile(path);
    }
    static_cast<QDialog*>(dialog)->accept();
}

}  // namespace tavro::test
