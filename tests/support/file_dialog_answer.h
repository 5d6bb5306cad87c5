// Answers an open Qt file dialog with a path, the way a user types it.
#pragma once

#include <QAbstractItemView>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QString>

namespace tavro::test {

// Accepts `dialog` with `path` typed into its file name box.
// note: selectFile() alone depends on how far the dialog's file model has
// read the folder: before that, selectedFiles() can be empty and accept()
// then does nothing, leaving the dialog open for good.  The typed path wins
// whenever nothing is selected in the views, whatever the model has loaded.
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
