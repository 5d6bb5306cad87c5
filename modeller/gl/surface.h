// The two drawing surfaces (3D view and texture editor) each count their
// texture names from 1.  The window layer may share GL objects between the
// surfaces, so every surface maps the names the program uses onto GL names
// of its own; all texture binding goes through the current surface.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "gl_headers.h"

namespace tavro {

class GLSurface {
public:
    explicit GLSurface(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // A new texture name of this surface (1, 2, 3, ... in order of creation).
    uint32_t generateTexture();
    // The GL object behind a name of this surface; a name never seen before
    // gets a fresh object, as binding an unused name does in GL.  0 stays 0.
    GLuint glName(uint32_t name);
    // glBindTexture(GL_TEXTURE_2D, glName(name)).
    void bindTexture(uint32_t name);

    uint32_t fontBase = 0;  // first display list of this surface's bitmap font

private:
    std::string name_;
    uint32_t nextName_ = 1;
    std::unordered_map<uint32_t, GLuint> names_;
};

// The surface whose context is current; the window layer sets it together
// with making the context current.  Never null once a surface exists.
GLSurface& currentSurface();
void setCurrentSurface(GLSurface& surface);
// Whether a surface is current; clearCurrentSurface forgets it (a surface
// that is about to be destroyed).
bool hasCurrentSurface();
void clearCurrentSurface();

}  // namespace tavro
