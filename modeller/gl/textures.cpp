#include "textures.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "bmp_codec.h"
#include "jpeg_codec.h"
#include "surface.h"
#include "tga_codec.h"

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

// Uploads a decoded picture; the caller has checked it fits 16-bit sizes.
uint32_t createFromPicture(Scene& scene, const Picture& picture)
{
    return CreateTexture(scene, uint16_t(picture.width), uint16_t(picture.height),
                         picture.channels == 4 ? GL_RGBA : GL_RGB, picture.pixels.data());
}

}  // namespace

uint32_t CreateTexture(Scene& scene, uint16_t width, uint16_t height, GLenum format, const void* pixels)
{
    GLSurface& surface = currentSurface();
    uint32_t name;
    const bool haveSelected = scene.SelIndex >= 0 && size_t(scene.SelIndex) < scene.Geospheres.size() &&
                              scene.Geospheres[scene.SelIndex].size() > 1;
    if (scene.CurrentTex < kNameCounterLimit || !haveSelected) {
        // note: without a selected element there is no texture to reuse, so a
        // name is made even past the limit rather than writing into nothing.
        name = surface.generateTexture();
        if (scene.CurrentTex < kNameCounterLimit) ++scene.CurrentTex;
    } else {
        name = scene.selected().tex;
    }
    surface.bindTexture(name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (format == GL_RGBA) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    }
    return name;
}

bool LoadTexture(Scene& scene, const std::string& fileName, uint32_t& texture)
{
    std::string ending = fileName.substr(fileName.size() >= 4 ? fileName.size() - 4 : 0);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (ending == ".BMP") return LoadBMPTexture(scene, fileName, texture);
    if (ending == ".JPG") return LoadJPGTexture(scene, fileName, texture);
    if (ending == ".TGA") return LoadTGATexture(scene, fileName, texture);
    return false;
}

bool LoadBMPTexture(Scene& scene, const std::string& fileName, uint32_t& texture)
{
    const PictureResult r = loadBmpFile(fileName);
    if (!r.ok()) return report(scene, r.error, fileName);
    texture = createFromPicture(scene, r.picture);
    return true;
}

bool LoadJPGTexture(Scene& scene, const std::string& fileName, uint32_t& texture)
{
    const PictureResult r = loadJpegFile(fileName);
    if (!r.ok()) return report(scene, r.error, fileName);
    texture = createFromPicture(scene, r.picture);
    return true;
}

bool LoadTGATexture(Scene& scene, const std::string& fileName, uint32_t& texture)
{
    const PictureResult r = loadTgaFile(fileName);
    if (!r.ok()) return report(scene, r.error, fileName);
    texture = createFromPicture(scene, r.picture);
    return true;
}

bool CreateBlankTexture(const std::filesystem::path& programFolder, int n)
{
    const std::string bytes = encodeBlankBmp(512, 512);
    std::ofstream out(programFolder / ("circ" + std::to_string(n) + ".bmp"),
                      std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

void LoadStartupTextures(Scene& scene, const std::filesystem::path& programFolder)
{
    for (size_t i = 0; i < BrushFiles.size(); ++i) {
        if (i == BrushFiles.size() - 1) scene.TextureFileName = "circ0.bmp";
        glEnable(GL_TEXTURE_2D);
        LoadTexture(scene, (programFolder / BrushFiles[i]).string(), scene.EditTexture);
        currentSurface().bindTexture(scene.EditTexture);
        glDisable(GL_TEXTURE_2D);
    }
    if (!scene.Geospheres.empty() && scene.Geospheres[0].size() > 1) scene.live(0).tex = 9;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

}  // namespace tavro
