#include "ui_services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QWindow>

#include "dialogs.h"
#include "forms.h"
#include "gl_panel.h"
#include "main_window.h"
#include "textures.h"
#include "undo_levels.h"
#include "work_folder.h"

namespace tavro {

namespace {

void messageBox(TFormMain& form, QMessageBox::Icon icon, const std::string& caption, const std::string& text,
                QMessageBox::StandardButton button)
{
    const KeepCurrentSurface keep;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), button,
                    form.isVisible() ? &form : nullptr);
    box.exec();
}

// Paints the window and hands the picture to the display server at once:
// the build that follows processes no events, which is where the display
// connection would otherwise be flushed.
void showNow(QWidget& w)
{
    w.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void UiServices::showMessage(const std::string& text, const std::string& caption)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (caption == "Error") icon = QMessageBox::Critical;
    if (caption == "Warning") icon = QMessageBox::Warning;
    messageBox(form_, icon, caption, text, QMessageBox::Ok);
}

void UiServices::showError(const std::string& text, const std::string& caption)
{
    messageBox(form_, QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

void UiServices::showErrorDialog(const std::string& text, DialogButton button)
{
    messageBox(form_, QMessageBox::Critical, "Error", text,
               button == DialogButton::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
}

bool UiServices::paintToolsVisible()
{
    return form_.PanelPaint->isVisible();
}

void UiServices::makeViewCurrent()
{
    form_.PanelCentro->makeSurfaceCurrent();
}

void UiServices::presentView()
{
    form_.PanelCentro->present();
}

void UiServices::textureSurfaceSize(int& width, int& height)
{
    width = form_.PanelCentroTex->pixelWidth();
    height = form_.PanelCentroTex->pixelHeight();
}

void UiServices::createBlankTexture(Scene&, int element)
{
    CreateBlankTexture(form_.WorkFolder(), element);
}

std::string UiServices::blankTexturePath(const std::filesystem::path&, int element)
{
    return (std::filesystem::path(form_.WorkFolder()) / BlankTextureName(element)).string();
}

void UiServices::loadTexture(Scene& scene, const std::string& path, uint32_t& texture)
{
    if (reactivateCurrentPanel()) texture = LoadNewTexture(scene, path);
}

void UiServices::bindTexture(Scene&, uint32_t texture)
{
    if (reactivateCurrentPanel()) currentSurface().bindTexture(texture);
}

void UiServices::takeUndoLevel(std::optional<int32_t> mouseDownVertex)
{
    int error = 0;
    const TakeResult result = TakeUndoLevel(form_.scene(), form_.WorkFolder(), mouseDownVertex, &error);
    form_.undoLevelTaken(result, error);
}

void UiServices::paintStrokeAt(int x, int y, bool, bool leftButton)
{
    form_.paintStrokeAt(x, y, leftButton);
}

void UiServices::bindMeshArrays(TGeosphera& mesh)
{
    form_.bindMeshArrays(mesh);
}

void UiServices::progressStart(const std::string& caption, int steps)
{
    if (!cria_) return;
    cria_->Label1->setText(QString::fromStdString(caption));
    cria_->ProgressBar1->setRange(0, std::max(1, steps));
    cria_->ProgressBar1->setValue(0);
    cria_->show();
    // A window that has just been shown has nothing on screen to paint into
    // until the display server maps it: wait for that (briefly, and without
    // user input, so no handler runs in the middle of the build), or every
    // repaint of the build would be lost.
    const QDeadlineTimer deadline(mapWaitMs_);
    while (cria_->windowHandle() && !cria_->windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    showNow(*cria_);
}

void UiServices::progressStep()
{
    if (!cria_) return;
    cria_->ProgressBar1->setValue(cria_->ProgressBar1->value() + 1);
    showNow(*cria_);
}

void UiServices::progressEnd()
{
    if (!cria_) return;
    cria_->hide();
    cria_->ProgressBar1->setValue(0);
}

}  // namespace tavro
