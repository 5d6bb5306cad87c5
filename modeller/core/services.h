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
};

// The do-nothing services every Scene starts with.
SceneServices& silentServices();

}  // namespace tavro
