// What the scene's algorithms ask of the windows: message boxes, the
// progress window and binding a mesh's arrays for drawing.
#pragma once

#include <string>

#include "services.h"

namespace tavro {

class TFormMain;
class TFormCria;

class UiServices : public SceneServices {
public:
    explicit UiServices(TFormMain& form) : form_(form) {}

    // A modal box with an OK button; the caption picks the icon ("Error",
    // "Warning", anything else information).
    void showMessage(const std::string& text, const std::string& caption) override;
    void bindMeshArrays(TGeosphera& mesh) override;
    void progressStart(const std::string& caption, int steps) override;
    void progressStep() override;
    void progressEnd() override;

    // The progress window, once it exists.
    void setProgressWindow(TFormCria* cria) { cria_ = cria; }

private:
    TFormMain& form_;
    TFormCria* cria_ = nullptr;
};

}  // namespace tavro
