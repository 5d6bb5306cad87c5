// What core algorithms ask of the window and GL layers.  The UI installs
// its implementation in `Scene::services`; tests install fakes or keep the
// silent default.  Every method has a do-nothing default so a new service
// never forces changes on the fakes.
#pragma once

#include <string>

namespace tavro {

struct TGeosphera;

class SceneServices {
public:
    virtual ~SceneServices() = default;

    // Modal message box with an OK button.
    virtual void showMessage(const std::string& text, const std::string& caption)
    {
        (void)text;
        (void)caption;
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

    // Sculpt stroke hooks (the 3D view's mouse handlers call them):
    // write the selected element's live mesh as the next undo level
    // (`TakeUndoLevel`; sets `PendingUndoVertex` to -1 when it writes one);
    virtual void takeUndoLevel() {}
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
