/*
 * Loads BMP, JPEG and TGA pictures into GL textures of the current surface, and reports decode
 * failures through scene.services' message box. The loader is chosen by the file name's ending.
 * CreateTexture makes fresh names until CurrentTex reaches its limit, and after that it overwrites
 * the selected element's texture. LoadTextureInto fills a name the caller already has.
 * LoadStartupTextures loads every brush file into EditTexture at start.
 */
#include "textures.h"

#include <algorithm>
#include <cctype>

#include "bmp_codec.h"
#include "file_replace.h"
#include "jpeg_codec.h"
#include "surface.h"
#include "tga_codec.h"
#include "work_folder.h"

namespace tavro {

namespace {

constexpr int kNameCounterLimit = 11;

// Shows the failure's message box; always false, for `return report(...)`.
bool report(Scene& scene, PictureError error, const std::string& fileName)
{
    const PictureMessage m = pictureErrorMessage(error, fileName);
    scene.services->showMessage(m.text, m.caption);
    return false;
}

// The loader a file name's ending picks: its last four characters,
// upper-cased, against ".BMP", ".JPG" and ".TGA".  Null for any other.
using PictureLoader = PictureResult (*)(const std::string&);
PictureLoader loaderFor(const std::string& fileName)
{
    // A name shorter than four characters is compared whole; for example, "a.b" becomes "A.B" and
    // matches no loader.
    std::string ending = fileName.substr(fileName.size() >= 4 ? fileName.size() - 4 : 0);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (ending == ".BMP") return loadBmpFile;
    if (ending == ".JPG") return loadJpegFile;
    if (ending == ".TGA") return loadTgaFile;
    return nullptr;
}

// Gives the bound texture object its state and the image (CreateTexture's
// steps 3 and 4).
void fillBoundTexture(uint16_t width, uint16_t height, GLenum format, const void* pixels)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // RGBA pictures go through gluBuild2DMipmaps, which builds every level. RGB pictures get level
    // 0 only, and that is enough for the GL_LINEAR minifying filter set above.
    if (format == GL_RGBA) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    }
}

GLenum formatOf(const Picture& picture)
{
    return picture.channels == 4 ? GL_RGBA : GL_RGB;
}

// Uploads a decoded picture; the caller has checked it fits 16-bit sizes.
uint32_t createFromPicture(Scene& scene, const Picture& picture)
{
    return CreateTexture(scene, uint16_t(picture.width), uint16_t(picture.height), formatOf(picture),
                         picture.pixels.data());
}

bool loadWith(Scene& scene, PictureLoader loader, const std::string& fileName, uint32_t& texture)
{
    const PictureResult r = loader(fileName);
    // On a decode failure the message box is shown and `texture` keeps its old value.
    if (!r.ok()) return report(scene, r.error, fileName);
    texture = createFromPicture(scene, r.picture);
    return true;
}

}  // namespace

uint32_t CreateTexture(Scene& scene, uint16_t width, uint16_t height, GLenum format, const void* pixels)
{
    GLSurface& surface = currentSurface();
    uint32_t name;
    const bool haveSelected = scene.SelIndex >= 0 && size_t(scene.SelIndex) < scene.Geospheres.size() &&
                              scene.Geospheres[scene.SelIndex].size() > 1;
    // For example, starting from CurrentTex 0, the first 11 calls each get a fresh name. From the
    // 12th call on, with an element selected, that element's tex is rebound and its image
    // replaced.
    if (scene.CurrentTex < kNameCounterLimit || !haveSelected) {
        // note: without a selected element there is no texture to reuse, so a
        // name is made even past the limit rather than writing into nothing.
        name = surface.generateTexture();
        if (scene.CurrentTex < kNameCounterLimit) ++scene.CurrentTex;
    } else {
        name = scene.selected().tex;
    }
    // The object is bound before it is filled, so the parameters and the image go into the chosen
    // name.
    surface.bindTexture(name);
    fillBoundTexture(width, height, format, pixels);
    return name;
}

bool LoadTexture(Scene& scene, const std::string& fileName, uint32_t& texture)
{
    const PictureLoader loader = loaderFor(fileName);
    return loader && loadWith(scene, loader, fileName, texture);
}

bool LoadBMPTexture(Scene& scene, const std::string& fileName, uint32_t& texture)
{
    return loadWith(scene, loadBmpFile, fileName, texture);
}

bool LoadJPGTexture(Scene& scene, const std::string& fileName, uint32_t& texture)
{
    return loadWith(scene, loadJpegFile, fileName, texture);
}

bool LoadTGATexture(Scene& scene, const std::string& fileName, uint32_t& texture)
{
    return loadWith(scene, loadTgaFile, fileName, texture);
}

bool LoadTextureInto(Scene& scene, const std::string& fileName, uint32_t name)
{
    currentSurface().bindTexture(name);
    const PictureLoader loader = loaderFor(fileName);
    // An unknown ending returns false with no message, unlike a decode failure. The name stays
    // bound in both cases.
    if (!loader) return false;
    const PictureResult r = loader(fileName);
    if (!r.ok()) return report(scene, r.error, fileName);
    fillBoundTexture(uint16_t(r.picture.width), uint16_t(r.picture.height), formatOf(r.picture),
                     r.picture.pixels.data());
    return true;
}

uint32_t LoadNewTexture(Scene& scene, const std::string& fileName)
{
    // The name is returned even when loading fails, and then it stands for an empty texture
    // object.
    const uint32_t name = currentSurface().generateTexture();
    LoadTextureInto(scene, fileName, name);
    return name;
}

bool CreateBlankTexture(const std::filesystem::path& folder, int n)
{
    std::string error;
    // The 512 x 512 blank BMP replaces any file already there. The error text is dropped and only
    // success is returned.
    return ReplaceFile((folder / BlankTextureName(n)).string(), encodeBlankBmp(512, 512), error);
}

void LoadStartupTextures(Scene& scene, const std::filesystem::path& programFolder)
{
    // Each load overwrites EditTexture and uses a name from CreateTexture, so after the loop
    // EditTexture holds the last brush file. Texturing is switched off between loads.
    for (size_t i = 0; i < BrushFiles.size(); ++i) {
        if (i == BrushFiles.size() - 1) scene.TextureFileName = "circ0.bmp";
        glEnable(GL_TEXTURE_2D);
        LoadTexture(scene, (programFolder / BrushFiles[i]).string(), scene.EditTexture);
        currentSurface().bindTexture(scene.EditTexture);
        glDisable(GL_TEXTURE_2D);
    }
    if (!scene.Geospheres.empty() && scene.Geospheres[0].size() > 1) scene.live(0).tex = 9;
    // These wrap modes apply to the object that is still bound, which is the last EditTexture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

}  // namespace tavro
