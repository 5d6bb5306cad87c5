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
    void showError(const std::string& text, const std::string& caption) override;
    void showErrorDialog(const std::string& text, DialogButton button) override;
    bool paintToolsVisible() override;
    void makeViewCurrent() override;
    void presentView() override;
    void textureSurfaceSize(int& width, int& height) override;
    void createBlankTexture(Scene& scene, int element) override;
    // The blank pictures live in the window's work folder.
    std::string blankTexturePath(const std::filesystem::path& programFolder, int element) override;
    void loadTexture(Scene& scene, const std::string& path, uint32_t& texture) override;
    void bindTexture(Scene& scene, uint32_t texture) override;
    void takeUndoLevel(std::optional<int32_t> mouseDownVertex) override;
    void paintStrokeAt(int x, int y, bool shift, bool leftButton) override;

    // The progress window, once it exists.
    void setProgressWindow(TFormCria* cria) { cria_ = cria; }
    // How long progressStart waits for the display to map the progress window
    // (500 ms; a test that must see it on screen waits longer).
    void setMapWait(int milliseconds) { mapWaitMs_ = milliseconds; }

private:
    TFormMain& form_;
    TFormCria* cria_ = nullptr;
    int mapWaitMs_ = 500;
};

}  // namespace tavro
