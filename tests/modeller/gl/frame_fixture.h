// A 3D view ready for frames in the headless context: the start-up scene
// with a small sphere as element 0, the view set up as start-up leaves it,
// a font whose glyph advances spell the character codes, and a feedback
// capture that lists what a frame drew.
#pragma once

#include <string>
#include <vector>

#include "fonts.h"
#include "gl_headers.h"
#include "headless_gl.h"
#include "mesh_arrays.h"
#include "render.h"
#include "surface.h"
#include "uv_sphere.h"
#include "view_setup.h"

namespace tavro::test {

class FrameServices : public SceneServices {
public:
    void showError(const std::string& text, const std::string&) override { errors.push_back(text); }
    bool paintToolsVisible() override { return paintTools; }
    void makeViewCurrent() override { ++madeCurrent; }
    void presentView() override { ++presented; }
    void textureSurfaceSize(int& w, int& h) override
    {
        w = texWidth;
        h = texHeight;
    }
    std::vector<std::string> errors;
    bool paintTools = false;
    int madeCurrent = 0, presented = 0;
    int texWidth = 16, texHeight = 8;
};

// 256 one-pixel glyphs; glyph c advances the raster position by c + 1
// pixels, so the positions of a drawn text spell its codes.
inline std::vector<GlyphBitmap> spellingGlyphs()
{
    std::vector<GlyphBitmap> glyphs(256);
    for (int c = 0; c < 256; ++c) glyphs[size_t(c)] = GlyphBitmap{1, 1, 0, 0, float(c + 1), {0x80}};
    return glyphs;
}

// One primitive of a feedback capture, vertices in window coordinates.
struct Prim {
    GLenum token = 0;  // GL_POINT_TOKEN, GL_LINE_TOKEN (also for resets), ...
    struct Vertex {
        float x, y, z, r, g, b, a;
    };
    std::vector<Vertex> v;
};

class FrameTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped()) return;
        setCurrentSurface(surface_);
        scene.services = &services;
        applyStartupValues(scene, kWidth, kHeight, services.texWidth, services.texHeight);
        InitLighting(scene);
        RegisterSelectBuffer(scene);
        SetFixedViewStates();
        scene.live(0) = makeUvSphere(8, 12, 5);
        scene.live(0).tex = 9;
        scene.HalfVertexCount = int32_t(scene.live(0).vertices_num / 2);
        BindMeshArrays(scene, scene.live(0));
        scene.PickedVertex = -1;
        BuildFont(scene, spellingGlyphs());
    }
    void TearDown() override
    {
        clearCurrentSurface();
        GLTest::TearDown();
    }

    void frame() { RenderScene(scene, kWidth, kHeight); }

    // Draws one frame in feedback mode and returns its primitives in order.
    std::vector<Prim> capture()
    {
        std::vector<GLfloat> buf(1 << 20);
        glFeedbackBuffer(GLsizei(buf.size()), GL_3D_COLOR, buf.data());
        glRenderMode(GL_FEEDBACK);
        frame();
        const GLint n = glRenderMode(GL_RENDER);
        EXPECT_GE(n, 0) << "feedback buffer overflow";
        std::vector<Prim> prims;
        size_t i = 0;
        auto vertex = [&] {
            Prim::Vertex v{buf[i], buf[i + 1], buf[i + 2], buf[i + 3], buf[i + 4], buf[i + 5], buf[i + 6]};
            i += 7;
            return v;
        };
        while (i < size_t(std::max(n, 0))) {
            Prim p;
            p.token = GLenum(buf[i++]);
            int count = 0;
            switch (p.token) {
                case GL_POINT_TOKEN:
                case GL_BITMAP_TOKEN:
                case GL_DRAW_PIXEL_TOKEN:
                case GL_COPY_PIXEL_TOKEN:
                    count = 1;
                    break;
                case GL_LINE_TOKEN:
                case GL_LINE_RESET_TOKEN:
                    p.token = GL_LINE_TOKEN;
                    count = 2;
                    break;
                case GL_POLYGON_TOKEN:
                    count = int(buf[i++]);
                    break;
                case GL_PASS_THROUGH_TOKEN:
                    ++i;
                    break;
                default:
                    ADD_FAILURE() << "unknown feedback token " << p.token;
                    return prims;
            }
            for (int k = 0; k < count; ++k) p.v.push_back(vertex());
            prims.push_back(std::move(p));
        }
        return prims;
    }

    static size_t countOf(const std::vector<Prim>& prims, GLenum token)
    {
        size_t c = 0;
        for (const Prim& p : prims) c += p.token == token;
        return c;
    }

    // The text spelled by the bitmaps of a capture (see spellingGlyphs).
    static std::u16string spelled(const std::vector<Prim>& prims)
    {
        std::vector<float> xs;
        for (const Prim& p : prims)
            if (p.token == GL_BITMAP_TOKEN) xs.push_back(p.v[0].x);
        std::u16string text;
        // note: the last glyph's advance is not visible; it is left out.
        for (size_t k = 1; k < xs.size(); ++k) text.push_back(char16_t(std::lround(xs[k] - xs[k - 1]) - 1));
        return text;
    }

    Scene scene;
    FrameServices services;
    GLSurface surface_{"PanelCentro"};
};

}  // namespace tavro::test
