// Texture loading: picture files into textures of the current surface,
// under the one name counter `CurrentTex`, and the blank white pictures new
// elements start from.  Every call acts on the surface that is current
// (currentSurface()); none makes a surface current itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "gl_headers.h"
#include "scene.h"

namespace tavro {

// Makes the texture for a decoded picture and returns its name, which stays
// bound: a new name of the current surface while scene.CurrentTex < 11
// (CurrentTex then rises by one), otherwise the selected element's `tex`.
// Texture environment GL_MODULATE, linear filters.  GL_RGBA builds mipmaps
// (gluBuild2DMipmaps, scaling as GLU does); GL_RGB uploads level 0 only.
// `pixels`: rows bottom-up, each starting at a multiple of 4 bytes.
uint32_t CreateTexture(Scene& scene, uint16_t width, uint16_t height, GLenum format, const void* pixels);

// Loads the picture the name's upper-cased last four characters pick
// (".BMP", ".JPG", ".TGA"); any other ending does nothing and leaves
// `texture` as it was.  Failures show their message through
// scene.services and leave `texture` unchanged.  True when a picture was
// loaded (callers that only need the message may ignore it).
bool LoadTexture(Scene& scene, const std::string& fileName, uint32_t& texture);

// Each loads one kind of picture file; on success `texture` := the new
// texture's name and true.  On failure the specified message box, false,
// `texture` unchanged and nothing bound.
bool LoadBMPTexture(Scene& scene, const std::string& fileName, uint32_t& texture);
bool LoadJPGTexture(Scene& scene, const std::string& fileName, uint32_t& texture);
bool LoadTGATexture(Scene& scene, const std::string& fileName, uint32_t& texture);

// Loads the picture as LoadTexture does, but into the texture object
// `name` of the current surface, which is bound and stays bound: no name is
// made and scene.CurrentTex does not move.  The texture editor loads an
// element's picture into the element's own name this way, so the element
// keeps its name.  False (the loader's message shown, the object as it was)
// when the picture cannot be loaded.
bool LoadTextureInto(Scene& scene, const std::string& fileName, uint32_t name);

// The texture of a new element: a name the current surface makes now,
// whatever scene.CurrentTex says (which does not move), so no other element
// holds it; the picture is loaded into it (LoadTextureInto).  Returns the
// name, also when the picture could not be loaded (its object stays empty).
uint32_t LoadNewTexture(Scene& scene, const std::string& fileName);

// Writes the blank texture of element `n`, folder / ("circ" + n + ".bmp"):
// 512 x 512 white pixels, 24 bits, replacing any older file (written beside
// it and renamed over it).  False when the file cannot be written.
bool CreateBlankTexture(const std::filesystem::path& folder, int n);

// Start-up's texture loads, on the current surface (the 3D view's): the
// eight brush pictures and "circ0.bmp" from the program folder into
// `EditTexture` (names 1 to 9 on a fresh surface), `TextureFileName` :=
// "circ0.bmp" before the last; element 0's `tex` := 9; clamped wrapping in
// s and t on the texture bound last.
void LoadStartupTextures(Scene& scene, const std::filesystem::path& programFolder);

}  // namespace tavro
