// Set-up of the two drawing surfaces: the pixel formats they ask for, the
// 3D view's lighting and material, and the fixed states its frames rely on.
// Every function acts on the context that is current.
#pragma once

#include "scene.h"

namespace tavro {

// What a surface asks of the window system for its framebuffer.
struct PixelFormatRequest {
    int colorBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    bool doubleBuffer = false;
    bool colorIndex = false;  // never granted here; RGBA is used instead
};

// The 3D view's request: 16 colour bits, 32 depth bits, double buffered.
inline constexpr PixelFormatRequest kViewPixelFormat{16, 32, 0, true, false};

// The texture editor surface's request (24 colour, 24 depth, 8 stencil
// bits; double buffered only when `UseDoubleBuffer` is set, colour index
// when `UseColorIndex` is set); afterwards `UseDoubleBuffer` is True and
// `UseColorIndex` False.  Start-up clears both before calling it.
PixelFormatRequest SetupPixelFormat(Scene& scene);

// View defaults (`ViewRotation`, `ViewZoom`, `LookAt`) and the light model,
// colour material, front material and light 0 of the current context.
// Call with the modelview matrix at identity: the light stays fixed to the
// viewer.
void InitLighting(Scene& scene);

// Registers `SelectBuffer` as the current context's selection buffer.
void RegisterSelectBuffer(Scene& scene);

// Clamps the texture coordinates (s and t) of the texture bound last.
void ClampBoundTexture();

// The 3D view's fixed states: clear colour (0.15, 0.15, 0.15, 0), clear
// depth 1, no dithering, depth test, lighting and light 0 on.
void SetFixedViewStates();

}  // namespace tavro
