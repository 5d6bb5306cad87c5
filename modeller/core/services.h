// What core algorithms ask of the window and GL layers.  The UI installs
// its implementation in `Scene::services`; tests install fakes or keep the
// silent default.  Every method has a do-nothing default so a new service
// never forces changes on the fakes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavro {

struct TGeosphera;
struct Scene;

// The single button of an error dialog.
enum class DialogButton { Ok, Cancel };

class SceneServices {
public:
    virtual ~SceneServices() = default;

    // Modal message box with an OK button.
    virtual void showMessage(const std::string& text, const std::string& caption)
    {
        (void)text;
        (void)caption;
    }
    // Modal message box with an error icon and an OK button.
    virtual void showError(const std::string& text, const std::string& caption)
    {
        showMessage(text, caption);
    }
    // The mesh's arrays changed size or place: bind them again for drawing.
    virtual void bindMeshArrays(TGeosphera& mesh) { (void)mesh; }
    // Progress window of long builds: shown with a caption, advanced, hidden.
    virtual void progressStart(const std::string& caption, int steps)
    {
        (void)caption;
        (void)steps;
    }
    virtual void progressStep() {}
    virtual void progressEnd() {}

    // 3D view frame hooks (the frame runs in the GL layer, the surfaces
    // belong to the window layer):
    // whether the paint tools panel `PanelPaint` is visible;
    virtual bool paintToolsVisible() { return false; }
    // make the 3D view's context and surface current;
    virtual void makeViewCurrent() {}
    // show the finished frame of the 3D view (the buffer swap);
    virtual void presentView() {}
    // Error dialog (error icon, caption "Error") with one button.
    virtual void showErrorDialog(const std::string& text, DialogButton button)
    {
        (void)button;
        showError(text, "Error");
    }
    // Client width and height of the texture editor surface `PanelCentroTex`.
    virtual void textureSurfaceSize(int& width, int& height)
    {
        width = 672;
        height = 273;
    }
    // Writes the blank picture "circ" + element + ".bmp" (see blankTexturePath).
    virtual void createBlankTexture(Scene& scene, int element)
    {
        (void)scene;
        (void)element;
    }
    // Where createBlankTexture puts the picture of `element`, to be read
    // back: `programFolder` / ("circ" + element + ".bmp") here; the window
    // keeps it in its work folder instead.
    virtual std::string blankTexturePath(const std::filesystem::path& programFolder, int element)
    {
        return (programFolder / ("circ" + std::to_string(element) + ".bmp")).string();
    }
    // Loads the picture of a new element into a texture of the current
    // context under a name made now, which no other element holds (whatever
    // `CurrentTex` says); `texture` receives that name, also when the
    // picture cannot be read (its texture then stays empty).
    virtual void loadTexture(Scene& scene, const std::string& path, uint32_t& texture)
    {
        (void)scene;
        (void)path;
        (void)texture;
    }
    // Binds a texture name of the current context as the 2D texture.
    virtual void bindTexture(Scene& scene, uint32_t texture)
    {
        (void)scene;
        (void)texture;
    }

    // Sculpt stroke hooks (the 3D view's mouse handlers call them):
    // write the selected element's live mesh as the next undo level
    // (`TakeUndoLevel`, which sets `PendingUndoVertex` to -1 when it writes
    // one); mouse down passes its picked vertex, mouse up nothing;
    virtual void takeUndoLevel(std::optional<int32_t> mouseDownVertex) { (void)mouseDownVertex; }
    // in paint mode, stamp the texture editor's brush at texel (x, y) as if
    // the mouse had moved over the editor surface with this Shift and button
    // state and been released there; the 3D view's context is current again
    // on return.
    virtual void paintStrokeAt(int x, int y, bool shift, bool leftButton)
    {
        (void)x;
        (void)y;
        (void)shift;
        (void)leftButton;
    }
};

// The do-nothing services every Scene starts with.
SceneServices& silentServices();

}  // namespace tavro
