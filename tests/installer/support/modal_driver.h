// Answers the modal message boxes and folder dialogs a window opens, each
// kind in the order given, by watching for them from the event loop (no
// fixed waits).
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <string>
#include <vector>

namespace fardel::test {

class ModalDriver {
public:
    // What the next modal window gets: a message box is answered with
    // `button`; a folder dialog picks `folder` (cancelled when empty).
    struct Answer {
        QMessageBox::StandardButton button = QMessageBox::Ok;
        std::string folder;
        bool isFolder = false;
    };

    ModalDriver()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    void answer(QMessageBox::StandardButton button) { answers_.push_back({button, {}, false}); }
    void chooseFolder(const std::string& folder) { answers_.push_back({QMessageBox::Ok, folder, true}); }

    // The texts of the message boxes answered so far, and the folder dialogs' titles.
    const std::vector<std::string>& texts() const { return texts_; }
    const std::vector<std::string>& dialogTitles() const { return titles_; }
    bool allAnswered() const { return answers_.empty(); }

private:
    // Answers the modal window in front with the first answer of its kind.
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        auto* box = qobject_cast<QMessageBox*>(modal);
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (box == nullptr && dialog == nullptr) return;
        auto next = answers_.begin();
        while (next != answers_.end() && next->isFolder != (dialog != nullptr)) ++next;
        if (next == answers_.end()) return;
        const Answer answer = *next;
        answers_.erase(next);
        if (box != nullptr) {
            texts_.push_back(box->text().toStdString());
            QAbstractButton* button = box->button(answer.button);
            if (button == nullptr) button = box->buttons().value(0);
            button->click();
            return;
        }
        titles_.push_back(dialog->windowTitle().toStdString());
        if (answer.folder.empty()) {
            dialog->reject();
            return;
        }
        // note: the typed path wins when nothing is selected in the views,
        // whatever the dialog's file model has loaded so far.
        for (auto* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(QString::fromStdString(answer.folder));
        static_cast<QDialog*>(dialog)->accept();
    }

    QTimer timer_;
    std::deque<Answer> answers_;
    std::vector<std::string> texts_;
    std::vector<std::string> titles_;
};

}  // namespace fardel::test
