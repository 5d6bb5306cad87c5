#include "fonts.h"

#include "gl_headers.h"
#include "surface.h"

namespace tavro {

namespace {

constexpr int kGlyphCount = 256;
constexpr const char* kFontError = "Error fonts! Error 41";

bool glyphIsComplete(const GlyphBitmap& g)
{
    if (g.width < 0 || g.height < 0) return false;
    const size_t rowBytes = (size_t(g.width) + 7) / 8;
    return g.bits.size() >= rowBytes * size_t(g.height);
}

// The first list of the font that text in the current context draws with.
uint32_t activeFontBase(const Scene& scene)
{
    if (hasCurrentSurface() && currentSurface().fontBase != 0) return currentSurface().fontBase;
    return scene.FontBase;
}

}  // namespace

uint32_t BuildFont(Scene& scene, const std::vector<GlyphBitmap>& glyphs)
{
    bool complete = glyphs.size() == kGlyphCount;
    for (size_t i = 0; complete && i < glyphs.size(); ++i) complete = glyphIsComplete(glyphs[i]);
    const GLuint base = complete ? glGenLists(kGlyphCount) : 0;
    if (base == 0) {
        scene.services->showError(kFontError, "Error");
        return 0;
    }

    // glBitmap copies the bits when the list is compiled, with the unpack
    // state of that moment.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // A glyph without ink (the blank) is compiled as one clear pixel: some
    // drivers batch the lists of a glCallLists into a glyph atlas and drop
    // the advance of a bitmap that has no size.
    static const GLubyte kClearPixel = 0;
    for (int code = 0; code < kGlyphCount; ++code) {
        const GlyphBitmap& g = glyphs[size_t(code)];
        glNewList(base + GLuint(code), GL_COMPILE);
        if (g.width == 0 || g.height == 0)
            glBitmap(1, 1, 0, 0, g.advance, 0, &kClearPixel);
        else
            glBitmap(g.width, g.height, g.xorig, g.yorig, g.advance, 0, g.bits.data());
        glEndList();
    }
    glPopClientAttrib();

    if (hasCurrentSurface()) currentSurface().fontBase = base;
    scene.FontBase = base;
    return base;
}

void PrintText(const Scene& scene, std::u16string_view text)
{
    const uint32_t base = activeFontBase(scene);
    if (base == 0 || text.empty()) return;
    // note: lists beyond the 256 of this font may belong to something else
    // (another surface's font when GL objects are shared), so codes above
    // 255 are dropped here rather than left to the list base.
    std::vector<GLushort> codes;
    codes.reserve(text.size());
    for (char16_t c : text)
        if (c < kGlyphCount) codes.push_back(GLushort(c));
    if (codes.empty()) return;
    glPushAttrib(GL_LIST_BIT);
    glListBase(base);
    glCallLists(GLsizei(codes.size()), GL_UNSIGNED_SHORT, codes.data());
    glPopAttrib();
}

void DrawText2D(const Scene& scene, std::u16string_view text, int x, int y)
{
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.5f, 0.5f, 0.5f);
    glRasterPos2f(float(x), float(y));
    PrintText(scene, text);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

}  // namespace tavro
