#include "ui_services.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

#include "forms.h"
#include "main_window.h"

namespace tavro {

void UiServices::showMessage(const std::string& text, const std::string& caption)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (caption == "Error") icon = QMessageBox::Critical;
    if (caption == "Warning") icon = QMessageBox::Warning;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    form_.isVisible() ? &form_ : nullptr);
    box.exec();
}

void UiServices::bindMeshArrays(TGeosphera& mesh) { form_.bindMeshArrays(mesh); }

void UiServices::progressStart(const std::string& caption, int steps)
{
    if (!cria_) return;
    cria_->Label1->setText(QString::fromStdString(caption));
    cria_->ProgressBar1->setRange(0, std::max(1, steps));
    cria_->ProgressBar1->setValue(0);
    cria_->show();
    cria_->repaint();
}

void UiServices::progressStep()
{
    if (!cria_) return;
    cria_->ProgressBar1->setValue(cria_->ProgressBar1->value() + 1);
    cria_->repaint();
}

void UiServices::progressEnd()
{
    if (!cria_) return;
    cria_->hide();
    cria_->ProgressBar1->setValue(0);
}

}  // namespace tavro
