#include "texture_paint.h"

#include <algorithm>

#include "gl_headers.h"
#include "surface.h"
#include "texture_layout.h"
#include "textures.h"

namespace tavro {

namespace {

// The element's pixel buffer when it holds a whole width x height surface.
const AByte* wholeBuffer(const Scene& scene, int element, int width, int height)
{
    if (element < 0 || size_t(element) >= scene.TexturePixels.size()) return nullptr;
    const auto& slot = scene.TexturePixels[size_t(element)];
    const size_t bytes = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 3;
    if (slot.empty() || bytes == 0 || slot[0].size() < bytes) return nullptr;
    return &slot[0];
}

// Unpacks tightly packed rows while it lives.
struct TightRows {
    TightRows()
    {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    ~TightRows() { glPopClientAttrib(); }
};

void setColour(PaintColour c)
{
    glColor4ub(c.red, c.green, c.blue, c.alpha);
}

}  // namespace

void DrawTextureEditor(Scene& scene, int width, int height, PaintColour colour, const std::string& fileName)
{
    // 1-2. Blending, white, the surface's own pixel coordinates.
    // note: the editor's context never enables depth testing or lighting and
    // keeps an identity model-view; the 3D view's (where the height map
    // draws this) keeps its own.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3f(1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);

    // 3-4. The element's texture with its own content.
    glEnable(GL_TEXTURE_2D);
    if (TGeosphera* mesh = SelectedLiveMesh(scene)) {
        currentSurface().bindTexture(mesh->tex);
        if (mesh->load == 0) {
            if (UploadElementBuffer(scene, scene.SelIndex, width, height)) {
                // note: a texture object first bound here has mipmap
                // filtering and no mipmaps, which GL draws as no texture.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            }
        } else {
            // note: into the element's own name, which it keeps: a name made
            // here would belong to this surface's numbering, and the 3D view
            // would take it for one of its own.
            LoadTextureInto(scene, fileName, mesh->tex);
        }
    }

    // 5.
    DrawSurfaceQuad(width, height);

    // 6.
    setColour(colour);
}

bool StampBrush(Scene& scene, const std::filesystem::path& programFolder, int x, int y, int height,
                int brushSize)
{
    glEnable(GL_TEXTURE_2D);
    const bool loaded = scene.BrushIndex >= 0 && size_t(scene.BrushIndex) < BrushFiles.size() &&
                        LoadTexture(scene, (programFolder / BrushFiles[size_t(scene.BrushIndex)]).string(),
                                    scene.EditTexture);
    const float s = float(brushSize) / 2;
    const float cx = float(x), cy = float(height - y);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(cx - s, cy - s, 100);
    glTexCoord2f(1, 0), glVertex3f(cx + s, cy - s, 100);
    glTexCoord2f(1, 1), glVertex3f(cx + s, cy + s, 100);
    glTexCoord2f(0, 1), glVertex3f(cx - s, cy + s, 100);
    glEnd();
    glFlush();
    return loaded;
}

void ReadTexturePixels(Scene& scene, int element, int width, int height)
{
    if (element < 0 || size_t(element) >= scene.TexturePixels.size() || width <= 0 || height <= 0) return;
    auto& slot = scene.TexturePixels[size_t(element)];
    if (slot.empty()) slot.resize(1);
    AByte& pixels = slot[0];
    const size_t bytes = size_t(width) * size_t(height) * 3;
    if (pixels.size() != bytes) pixels.resize(bytes);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    glFlush();
}

void UploadTexturePixels(Scene& scene, int width, int height, int element)
{
    scene.services->makeViewCurrent();
    glEnable(GL_TEXTURE_2D);
    if (element < 0 || size_t(element) >= scene.Geospheres.size() ||
        scene.Geospheres[size_t(element)].size() < 2)
        return;
    currentSurface().bindTexture(scene.live(element).tex);
    UploadElementBuffer(scene, element, width, height);
}

bool UploadElementBuffer(const Scene& scene, int element, int width, int height)
{
    const AByte* pixels = wholeBuffer(scene, element, width, height);
    if (!pixels) return false;
    const TightRows tight;
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels->data());
    return true;
}

bool DrawElementBufferPixels(const Scene& scene, int element, int width, int height)
{
    const AByte* pixels = wholeBuffer(scene, element, width, height);
    if (!pixels) return false;
    const TightRows tight;
    glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels->data());
    return true;
}

void DrawSurfaceQuad(int width, int height)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(0, 0, 0);
    glTexCoord2f(1, 0), glVertex3f(float(width), 0, 0);
    glTexCoord2f(1, 1), glVertex3f(float(width), float(height), 0);
    glTexCoord2f(0, 1), glVertex3f(0, float(height), 0);
    glEnd();
}

void ClearSurfaceWhite()
{
    // 255 is clamped to 1.
    glClearColor(255, 255, 255, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void DrawUVLayout(Scene& scene, int width, int height, PaintColour colour)
{
    glPushMatrix();
    glDisable(GL_BLEND);
    // note: the lines are white whatever texture is bound.
    const GLboolean textured = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(1, 1, 1);
    if (TGeosphera* mesh = SelectedLiveMesh(scene)) {
        const std::vector<LayoutTriangle> layout = UVLayout(*mesh, width, height);
        glBegin(GL_TRIANGLES);
        for (const LayoutTriangle& t : layout)
            for (const SurfacePoint& p : t) glVertex3i(p.x, p.y, 0);
        glEnd();
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (textured) glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glPopMatrix();
    setColour(colour);
}

}  // namespace tavro
