/*
 * Keeps, for each surface, a map from program texture names to GL texture objects, plus one
 * process-wide pointer to the current surface. currentSurface asserts that a surface is set, so
 * setCurrentSurface must come before any texture call.
 */
#include "surface.h"

#include <cassert>

namespace tavro {

namespace {
GLSurface* g_current = nullptr;
}

uint32_t GLSurface::generateTexture()
{
    while (names_.count(nextName_)) ++nextName_;
    const uint32_t name = nextName_++;
    GLuint real = 0;
    glGenTextures(1, &real);
    names_[name] = real;
    return name;
}

GLuint GLSurface::glName(uint32_t name)
{
    if (name == 0) return 0;
    auto it = names_.find(name);
    if (it != names_.end()) return it->second;
    GLuint real = 0;
    glGenTextures(1, &real);
    names_[name] = real;
    return real;
}

void GLSurface::bindTexture(uint32_t name)
{
    glBindTexture(GL_TEXTURE_2D, glName(name));
}

GLSurface& currentSurface()
{
    assert(g_current && "no drawing surface is current");
    return *g_current;
}

void setCurrentSurface(GLSurface& surface)
{
    g_current = &surface;
}

bool hasCurrentSurface()
{
    return g_current != nullptr;
}

void clearCurrentSurface()
{
    g_current = nullptr;
}

}  // namespace tavro
