// Texture painting on the texture editor surface: drawing the selected
// element's texture over the surface, stamping a brush picture, reading the
// surface back into the element's pixel buffer and handing that buffer to
// the 3D view, clearing the surface and drawing a UV layout.
//
// Every routine draws into the context that is current (the editor's,
// unless it says otherwise) and makes none current itself, except
// UploadTexturePixels.  Width and height are the editor surface's size in
// pixels; the surface's coordinates run from (0, 0) at its bottom-left
// corner to (width, height).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "scene.h"

namespace tavro {

// The paint colour: the positions of the four colour track bars.
struct PaintColour {
    uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

// Draws the selected element's texture over the whole surface and leaves
// the paint colour as the current colour.  Blending source alpha / one
// minus source alpha, orthographic projection 0..width x 0..height x
// -100..100, the model-view matrix current, viewport the whole surface (the
// editor's context keeps an identity model-view and never tests depth).
// An element with `load` 0 gives its texture object of this context
// its pixel buffer first; with `load` 1 the picture `fileName` is loaded
// into the texture object of its `tex` (LoadTextureInto: the element keeps
// its name; the loader's message shows when the picture cannot be read, and
// the quad then shows whatever the texture object holds).  Neither clears
// nor flushes.
void DrawTextureEditor(Scene& scene, int width, int height, PaintColour colour, const std::string& fileName);

// Stamps the brush picture programFolder / BrushFiles[BrushIndex], read
// from its file now, as a quad of side `brushSize` centred on the surface
// point (x, height - y) for the mouse position (x, y) from the surface's
// top-left corner, in the current colour and blending.  A picture that
// cannot be loaded shows the loader's message; the quad is still drawn with
// whatever texture is bound.  Flushes.  False when the picture could not be
// loaded (its message has been shown).
bool StampBrush(Scene& scene, const std::filesystem::path& programFolder, int x, int y, int height,
                int brushSize);

// Reads the surface's pixels (red, green, blue, rows bottom-up, tightly
// packed) into the element's pixel buffer, sized to width x height x 3 if it
// is not, then flushes.  An element without a buffer slot is left alone.
void ReadTexturePixels(Scene& scene, int element, int width, int height);

// Makes the 3D view's context current (through scene.services), enables
// 2D texturing, binds the element's `tex` and gives it the element's pixel
// buffer as its image (level 0, RGB, width x height).  A buffer smaller
// than that is not uploaded.
void UploadTexturePixels(Scene& scene, int width, int height, int element);

// Gives the bound texture the element's pixel buffer as its level-0 RGB
// image of width x height; false (nothing uploaded) when the buffer does
// not hold that many pixels.
bool UploadElementBuffer(const Scene& scene, int element, int width, int height);

// Draws the element's pixel buffer (width x height, RGB) at the current
// raster position; false (nothing drawn) when the buffer is short.
bool DrawElementBufferPixels(const Scene& scene, int element, int width, int height);

// One quad over the surface, corners (0, 0) to (width, height) at z 0 with
// texture coordinates (0, 0) to (1, 1).
void DrawSurfaceQuad(int width, int height);

// "New Texture"'s clear: the colour buffer to white.
void ClearSurfaceWhite();

// Draws the selected element's UV layout (UVLayout) as white lines, without
// blending or texturing, then makes the paint colour current.
void DrawUVLayout(Scene& scene, int width, int height, PaintColour colour);

}  // namespace tavro
