/*
 * Makes an off-screen OpenGL context through EGL on Mesa's surfaceless platform. The constructor
 * opens and initializes the display, binds desktop GL, picks one config with 8-bit RGB and 24-bit
 * depth that can back a pbuffer, makes a pbuffer of the requested size and a compatibility-profile
 * context for it. A failed step returns at once and leaves the later handles at their EGL "none"
 * values, so ok() reports false and the destructor releases only what was made.
 */
#include "headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace tavro::test {

// Kept behind a pointer so the header needs no EGL include; ok() and the destructor test each
// handle against its starting "none" value.
struct HeadlessGL::State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

namespace {

EGLDisplay openSurfaceless()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Without the EGL_EXT_platform_base entry point there is no way to ask for the surfaceless
    // platform, and the constructor stops with nothing stored.
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

}  // namespace

HeadlessGL::HeadlessGL(int width, int height)
    : state_(std::make_unique<State>()), width_(width), height_(height)
{
    EGLDisplay dpy = openSurfaceless();
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) return;
    // Stored only once eglInitialize has succeeded, so the destructor terminates only a display
    // that was initialized.
    state_->display = dpy;
    if (!eglBindAPI(EGL_OPENGL_API)) return;

    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) return;

    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    state_->surface = eglCreatePbufferSurface(dpy, config, surfaceAttribs);
    if (state_->surface == EGL_NO_SURFACE) return;

    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // Shares with no other context; a failure leaves EGL_NO_CONTEXT, which ok() reports.
    state_->context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
}

HeadlessGL::~HeadlessGL()
{
    if (state_->display == EGL_NO_DISPLAY) return;
    // Dropping the current binding first lets the context and surface be destroyed at once rather
    // than lingering while still current.
    eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (state_->context != EGL_NO_CONTEXT) eglDestroyContext(state_->display, state_->context);
    if (state_->surface != EGL_NO_SURFACE) eglDestroySurface(state_->display, state_->surface);
    eglTerminate(state_->display);
}

bool HeadlessGL::ok() const
{
    return state_->context != EGL_NO_CONTEXT && state_->surface != EGL_NO_SURFACE;
}

void HeadlessGL::makeCurrent()
{
    eglMakeCurrent(state_->display, state_->surface, state_->surface, state_->context);
}

}  // namespace tavro::test
