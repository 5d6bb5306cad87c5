#include "render.h"

#include "picking.h"

#include <algorithm>

#include "brush_circle.h"
#include "fonts.h"
#include "gl_headers.h"
#include "mesh_arrays.h"
#include "numeric.h"
#include "picking.h"
#include "surface.h"

namespace tavro {

namespace {

bool hasLiveMesh(const Scene& scene, int e)
{
    return e >= 0 && size_t(e) < scene.Geospheres.size() && scene.Geospheres[size_t(e)].size() > 1;
}

// Whether i is a vertex of the mesh that may be read.
bool isVertex(const TGeosphera& mesh, int64_t i)
{
    return i >= 0 && i < mesh.vertices_num && size_t(i) < mesh.v.size();
}

// The mirror partner offset h of a mesh: half its vertex count, ties to even.
int64_t halfCount(const TGeosphera& mesh)
{
    return Round(mesh.vertices_num / 2.0);
}

// Records the current viewport and matrices for the projection operations.
void recordViewState(Scene& scene)
{
    glGetIntegerv(GL_VIEWPORT, scene.Viewport.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, scene.ModelviewMatrix.data());
    glGetDoublev(GL_PROJECTION_MATRIX, scene.ProjectionMatrix.data());
}

// Draws the mesh's whole corner array as indexed triangles from client
// memory.  The corners index the `vertices_num` vertices in use (a mesh
// invariant the loaders and restores check); a normal or texture array
// shorter than that is left out of the draw rather than read past its end.
void drawMeshTriangles(const TGeosphera& mesh)
{
    const size_t inUse = std::min(mesh.v.size(), size_t(std::max(mesh.vertices_num, 0)));
    if (inUse == 0 || mesh.f.empty()) return;
    pointMeshArrays(mesh);
    const bool shortNormals = mesh.vn.size() < inUse;
    const bool shortMap = mesh.map.size() < inUse && glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    if (shortNormals || shortMap) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        if (shortNormals) {
            glDisableClientState(GL_NORMAL_ARRAY);
            glNormal3f(0, 0, 1);
        }
        if (shortMap) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // note: giving the range spares the driver a scan of the whole index
    // array per draw.
    glDrawRangeElements(GL_TRIANGLES, 0, GLuint(inUse - 1), GLsizei(mesh.f.size()), GL_UNSIGNED_INT,
                        mesh.f.data());
    if (shortNormals || shortMap) glPopClientAttrib();
}

// Step 5: circles and (step 6) the view label, in window pixels.
void drawOverlay(Scene& scene, int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);

    // note: only a vertex of the selected element gets circles (-1 is none;
    // other negative values are no vertex either).
    if (hasLiveMesh(scene, scene.SelIndex) && scene.PickedVertex >= 0 &&
        scene.PickedVertex < scene.selected().vertices_num) {
        const int64_t h = halfCount(scene.selected());
        const bool mirror = scene.PickedVertex != h && scene.SymmetryOn;
        const float r = scene.PaintMode ? float(scene.BrushSize) * 10 / scene.ViewZoom
                                        : scene.BrushRadius * 1000 / scene.ViewZoom;
        const auto& c = scene.BrushCircleCenter;
        const auto& m = scene.MirrorCircleCenter;
        DrawBrushCircle(scene, r, c[0], float(height) - c[1]);
        // note: outside paint mode vertex 0 has no mirror circle.
        if (mirror && (scene.PaintMode || scene.PickedVertex != 0))
            DrawBrushCircle(scene, r, m[0], float(height) - m[1]);
    }
    glEnable(GL_LIGHTING);

    const std::u16string_view label = viewLabel(scene.ViewRotation);
    if (!label.empty()) DrawText2D(scene, label, int(Round(width / 2.0)) - 28, height - 20);
}

// Step 7: the orthographic view box, the camera and the view rotation.
void setUp3DPass(const Scene& scene, int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double zoom = scene.ViewZoom;
    glOrtho(scene.PanX - scene.FrustumWidth * zoom, scene.PanX + scene.FrustumWidth * zoom,
            scene.PanY - scene.FrustumHeight * zoom, scene.PanY + scene.FrustumHeight * zoom, 1,
            scene.FarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const LookAtParams& l = scene.LookAt;
    gluLookAt(l.eyeX, l.eyeY, l.eyeZ, l.centerX, l.centerY, l.centerZ, l.upX, l.upY, l.upZ);
    glRotatef(float(scene.ViewRotation.X), 1, 0, 0);
    glRotatef(float(-scene.ViewRotation.Z), 0, 1, 0);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
}

// Step 8: every vertex of the selected element as a point, red where the
// brush marked it, dark green elsewhere; the marks are cleared.
void drawPoints(TGeosphera& mesh)
{
    const size_t count = std::min(size_t(std::max(mesh.vertices_num, 0)), mesh.v.size());
    glPushMatrix();
    glTranslatef(mesh.position[0], mesh.position[1], mesh.position[2]);
    glDisable(GL_LIGHTING);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
    glPointSize(1);
    if (count > 0) {
        // One colour per point from a client array: the same points as one
        // glVertex per vertex, at a fraction of the calls.
        static const uint8_t kMarked[3] = {255, 0, 0};
        static const uint8_t kPlain[3] = {0, 128, 0};
        // note: kept between frames so a large mesh is not reallocated each time.
        static std::vector<uint8_t> colours;
        colours.resize(count * 3);
        for (size_t i = 0; i < count; ++i) {
            const bool marked = i < mesh.select.size() && mesh.select[i] > 0;
            std::copy_n(marked ? kMarked : kPlain, 3, &colours[i * 3]);
        }
        std::fill_n(mesh.select.begin(), std::min(count, mesh.select.size()), uint8_t(0));
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(TGLCoord), mesh.v.data());
        glColorPointer(3, GL_UNSIGNED_BYTE, 3, colours.data());
        glDrawArrays(GL_POINTS, 0, GLsizei(count));
        glPopClientAttrib();
    }
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

// Step 10: placement of the selected element, then every element from the
// last to the first.
void drawElements(Scene& scene, int height)
{
    if (scene.SelIndex > 0 && hasLiveMesh(scene, scene.SelIndex)) {
        TGeosphera& sel = scene.selected();
        if (sel.fixapos == 0 || sel.fixapos == 1) {
            const TGLCoord p = UnprojectDepth(scene, scene.LastMouseX, scene.LastMouseY, height);
            if (sel.fixapos == 0) {
                sel.position = p;
                sel.position[0] = 0;
            } else {
                sel.position[0] = p[0];
                sel.position[1] = p[1];
            }
        }
    }

    if (scene.PositionMode) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (hasLiveMesh(scene, scene.SelIndex) && scene.selected().fixapos == 0)
            scene.ViewRotation = {0, 0, -90};  // from the next frame on
    } else {
        glDisable(GL_BLEND);
    }
    const bool blending = glIsEnabled(GL_BLEND);

    int texWidth = 0, texHeight = 0;
    if (scene.TextureView) scene.services->textureSurfaceSize(texWidth, texHeight);
    const size_t texBytes = size_t(std::max(texWidth, 0)) * size_t(std::max(texHeight, 0)) * 3;

    for (int e = scene.LastElement; e >= 0; --e) {
        if (!hasLiveMesh(scene, e)) continue;
        const TGeosphera& mesh = scene.live(e);
        glPushMatrix();
        if (scene.TextureView && mesh.tex > 6) {
            glColor4ub(mesh.cor.R, mesh.cor.G, mesh.cor.B, mesh.cor.A);
            currentSurface().bindTexture(mesh.tex);
            // note: a buffer smaller than the surface is not uploaded (it
            // would be read past its end); the texture keeps what it had.
            const bool hasBuffer = size_t(e) < scene.TexturePixels.size() &&
                                   !scene.TexturePixels[size_t(e)].empty() &&
                                   scene.TexturePixels[size_t(e)][0].size() >= texBytes;
            if (hasBuffer && texBytes > 0) {
                glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                glTexImage2D(GL_TEXTURE_2D, 0, 3, texWidth, texHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                             scene.TexturePixels[size_t(e)][0].data());
                glPopClientAttrib();
            }
        } else if (blending) {
            glColor4f(0.6f, 0.5f, 0.5f, 0.5f);
        } else {
            glColor4ub(mesh.cor.R, mesh.cor.G, mesh.cor.B, mesh.cor.A);
        }
        glTranslatef(mesh.position[0], mesh.position[1], mesh.position[2]);
        drawMeshTriangles(mesh);
        glPopMatrix();
    }
}

// Step 12: the picked vertex and its mirror partner as big red points.
void drawMarker(Scene& scene)
{
    if (!hasLiveMesh(scene, scene.SelIndex)) {
        scene.PickedVertex = -1;
        return;
    }
    const TGeosphera& mesh = scene.selected();
    glPushMatrix();
    glTranslatef(mesh.position[0], mesh.position[1], mesh.position[2]);
    const int64_t picked = scene.PickedVertex;
    if (picked != -1 && !isVertex(mesh, picked)) {
        scene.PickedVertex = -1;
    } else if (picked != -1) {
        const int64_t h = halfCount(mesh);
        glDisable(GL_LIGHTING);
        glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
        glPointSize(5);
        glColor3f(1, 0, 0);
        glBegin(GL_POINTS);
        glVertex3fv(mesh.v[size_t(picked)].data());
        if (scene.SymmetryOn) {
            const int64_t partner = picked < h ? picked + h : picked > h ? picked - h : -1;
            if (isVertex(mesh, partner)) glVertex3fv(mesh.v[size_t(partner)].data());
        }
        glEnd();
        glPointSize(1);
    }
    glPopMatrix();
}

// Step 13: a square of side 2 x `GridHalfSize` in the plane z = 0, split
// along the x axis.
void drawGrid(const Scene& scene)
{
    const float g = scene.GridHalfSize;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3ub(75, 75, 75);
    glBegin(GL_LINE_LOOP);
    glVertex3f(-g, g, 0);
    glVertex3f(g, g, 0);
    glVertex3f(g, 0, 0);
    glVertex3f(-g, 0, 0);
    glEnd();
    glBegin(GL_LINE_LOOP);
    glVertex3f(-g, 0, 0);
    glVertex3f(g, 0, 0);
    glVertex3f(g, -g, 0);
    glVertex3f(-g, -g, 0);
    glEnd();
    glEnable(GL_LIGHTING);
}

// Step 14: the selected element's triangles as lines, in front of the
// filled mesh.
void drawWireframe(const Scene& scene)
{
    glPushMatrix();
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3ub(75, 75, 75);
    glPolygonMode(GL_FRONT, GL_LINE);
    if (scene.ArrayVertexCount > 0 && hasLiveMesh(scene, scene.SelIndex)) {
        const TGeosphera& mesh = scene.live(scene.SelIndex);
        glPushMatrix();
        glTranslatef(mesh.position[0], mesh.position[1], mesh.position[2]);
        drawMeshTriangles(mesh);
        glPopMatrix();
    }
    glPopMatrix();
}

}  // namespace

std::u16string_view viewLabel(const Rotation3& r)
{
    if (r.X != 0 || r.Y != 0) return {};
    if (r.Z == -90) return u"Front Position";
    if (r.Z == 180) return u"Left Position";
    if (r.Z == 0) return u"Right Position";
    if (r.Z == 90) return u"Back Position";
    return {};
}

void RenderScene(Scene& scene, int width, int height)
{
    // 1. While the paint tools are up another surface may be current.
    if (scene.services->paintToolsVisible()) scene.services->makeViewCurrent();

    // The meshes are drawn from client memory: no buffer object may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // 2-4.
    glPolygonMode(GL_FRONT, GL_FILL);
    glShadeModel(GL_SMOOTH);
    if (scene.CullFaces)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // 5-6. The overlay is drawn first at depth 0, so it stays on top.
    if (scene.MouseState != 2) drawOverlay(scene, width, height);

    // 7-8.
    setUp3DPass(scene, width, height);
    if (scene.ShowPoints && !scene.PaintMode && hasLiveMesh(scene, scene.SelIndex))
        drawPoints(scene.selected());

    // 9-11. The filled mesh lies just behind lines and points at its depth.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.5f, 0.8f);
    if (scene.TextureView) glEnable(GL_TEXTURE_2D);
    if (scene.ArrayVertexCount != 0) drawElements(scene, height);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // 12.
    if (!scene.PaintMode && scene.MouseState != 2) drawMarker(scene);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    // 13-15.
    if (scene.ShowGrid) drawGrid(scene);
    if (scene.ShowLines) drawWireframe(scene);
    glEnable(GL_LIGHTING);

    recordViewState(scene);
    scene.services->presentView();
}

}  // namespace tavro
