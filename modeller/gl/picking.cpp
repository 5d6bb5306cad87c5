#include "picking.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "brushes.h"
#include "gl_headers.h"
#include "numeric.h"
#include "screen_index.h"

namespace tavro {

namespace {

constexpr double kPickFarPlane = 16;
constexpr uint32_t kNoDepth = 0xFFFFFFFFu;
// Stored for a window position that has no integer value (the projection
// failed or overflowed): far right and down, so nothing ever matches it.
constexpr uint32_t kNowhere = 0x80000000u;

// Loads the current viewport and matrices into the scene's copies.
void readViewState(Scene& scene)
{
    glGetIntegerv(GL_VIEWPORT, scene.Viewport.data());
    glGetDoublev(GL_PROJECTION_MATRIX, scene.ProjectionMatrix.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, scene.ModelviewMatrix.data());
}

// The window coordinates gluProject computes, with its exact sequence of
// operations (two column-major matrix products summed left to right, the
// perspective divide, then the viewport mapping), so the results match it
// bit for bit.  False where gluProject fails (w = 0).
inline bool projectAsGlu(const double* mv, const double* pr, const int32_t* vp, double x, double y, double z,
                         double& wx, double& wy, double& wz)
{
    double in[4] = {x, y, z, 1.0};
    double out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = in[0] * mv[i] + in[1] * mv[4 + i] + in[2] * mv[8 + i] + in[3] * mv[12 + i];
    for (int i = 0; i < 4; ++i)
        in[i] = out[0] * pr[i] + out[1] * pr[4 + i] + out[2] * pr[8 + i] + out[3] * pr[12 + i];
    if (in[3] == 0.0) return false;
    in[0] /= in[3];
    in[1] /= in[3];
    in[2] /= in[3];
    in[0] = in[0] * 0.5 + 0.5;
    in[1] = in[1] * 0.5 + 0.5;
    in[2] = in[2] * 0.5 + 0.5;
    wx = in[0] * vp[2] + vp[0];
    wy = in[1] * vp[3] + vp[1];
    wz = in[2];
    return true;
}

// A window coordinate (already rounded to a Single) as the cache stores
// it: rounded half to even, low 32 bits.
inline uint32_t cacheCoordinate(float value)
{
    const double x = value;
    // Adding and removing 1.5 x 2^52 rounds half to even (the default
    // rounding mode) for |x| < 2^51; larger Singles are whole already.
    constexpr double kMagic = 6755399441055744.0;
    if (std::fabs(x) < 2251799813685248.0) return uint32_t(int64_t((x + kMagic) - kMagic));
    if (std::fabs(x) < 9.2e18) return uint32_t(int64_t(x));
    return kNowhere;
}

TGLCoord unproject(Scene& scene, double wx, double wy, double depth)
{
    double ox = 0, oy = 0, oz = 0;
    gluUnProject(wx, wy, depth, scene.ModelviewMatrix.data(), scene.ProjectionMatrix.data(),
                 scene.Viewport.data(), &ox, &oy, &oz);
    return {toSingle(ox), toSingle(oy), toSingle(oz)};
}

}  // namespace

TGLCoord Project(Scene& scene, double x, double y, double z)
{
    readViewState(scene);
    double wx = 0, wy = 0, wz = 0;
    gluProject(x, y, z, scene.ModelviewMatrix.data(), scene.ProjectionMatrix.data(), scene.Viewport.data(),
               &wx, &wy, &wz);
    return {toSingle(wx), toSingle(scene.Viewport[3] - wy), toSingle(wz)};
}

TGLCoord UnprojectDepth(Scene& scene, int x, int y, int height)
{
    readViewState(scene);
    const int row = height - y - 1;
    float depth = 1.0f;  // kept when the pixel lies outside the framebuffer
    glReadPixels(x, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return unproject(scene, x, row, depth);
}

TGLCoord UnprojectMouse(Scene& scene, int x, int y, int height)
{
    readViewState(scene);
    return unproject(scene, x, height - y, double(scene.HitDepth) / 4294967295.0);
}

void RefreshScreenPoints(Scene& scene, int element)
{
    if (element < 0) return;
    if (size_t(element) >= scene.ScreenPoints.size()) scene.ScreenPoints.resize(size_t(element) + 1);
    auto& points = scene.ScreenPoints[size_t(element)];
    if (size_t(element) >= scene.Geospheres.size() || scene.Geospheres[size_t(element)].size() < 2) {
        points.clear();
        RebuildScreenIndex(scene, element);
        return;
    }
    const TGeosphera& mesh = scene.Geospheres[size_t(element)][1];
    const size_t count = std::min(size_t(std::max(mesh.vertices_num, 0)), mesh.v.size());

    // One read of the view state for the whole refresh; every vertex then
    // goes through the same arithmetic as Project.
    readViewState(scene);
    const double* mv = scene.ModelviewMatrix.data();
    const double* pr = scene.ProjectionMatrix.data();
    const int32_t* vp = scene.Viewport.data();
    const double viewHeight = vp[3];
    points.resize(count);

    // With affine matrices (every frame's: orthographic box, camera and
    // rotations) gluProject's w is exactly 1 for finite points and its
    // divisions leave the numbers as they are, so they can be skipped;
    // depth is not needed.  note: the sums keep gluProject's order.
    const bool affine = mv[3] == 0 && mv[7] == 0 && mv[11] == 0 && mv[15] == 1 && pr[3] == 0 && pr[7] == 0 &&
                        pr[11] == 0 && pr[15] == 1;
    if (affine) {
        const double vx = vp[0], vy = vp[1], vw = vp[2], vh = vp[3];
        for (size_t i = 0; i < count; ++i) {
            const double x = mesh.v[i][0], y = mesh.v[i][1], z = mesh.v[i][2];
            const double o0 = x * mv[0] + y * mv[4] + z * mv[8] + mv[12];
            const double o1 = x * mv[1] + y * mv[5] + z * mv[9] + mv[13];
            const double o2 = x * mv[2] + y * mv[6] + z * mv[10] + mv[14];
            const double c0 = o0 * pr[0] + o1 * pr[4] + o2 * pr[8] + pr[12];
            const double c1 = o0 * pr[1] + o1 * pr[5] + o2 * pr[9] + pr[13];
            const double wx = (c0 * 0.5 + 0.5) * vw + vx;
            const double wy = (c1 * 0.5 + 0.5) * vh + vy;
            points[i] = {cacheCoordinate(toSingle(wx)), cacheCoordinate(toSingle(viewHeight - wy))};
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            const TGLCoord& p = mesh.v[i];
            double wx, wy, wz;
            if (!projectAsGlu(mv, pr, vp, p[0], p[1], p[2], wx, wy, wz)) {
                points[i] = {kNowhere, kNowhere};
                continue;
            }
            points[i] = {cacheCoordinate(toSingle(wx)), cacheCoordinate(toSingle(viewHeight - wy))};
        }
    }
    RebuildScreenIndex(scene, element);
}

void RefreshAllScreenPoints(Scene& scene)
{
    for (int e = 0; e <= scene.LastElement; ++e) RefreshScreenPoints(scene, e);
}

int PickVertex(Scene& scene, int element, int level, int width, int height, int mode, bool symmetry)
{
    try {
        TGeosphera& mesh = scene.Geospheres.at(size_t(element)).at(size_t(level));
        const int count = int(std::min(size_t(std::max(mesh.vertices_num, 0)), mesh.v.size()));
        const auto candidates = PickCandidates(scene, element, count, scene.LastMouseX, scene.LastMouseY);

        GLint savedMode = GL_MODELVIEW;
        glGetIntegerv(GL_MATRIX_MODE, &savedMode);
        glSelectBuffer(GLsizei(scene.SelectBuffer.size()), scene.SelectBuffer.data());
        glRenderMode(GL_SELECT);
        glInitNames();

        // The frame's view box, with the far plane at 16 and no pick matrix.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glViewport(0, 0, width, height);
        const double halfW = scene.FrustumWidth * scene.ViewZoom,
                     halfH = scene.FrustumHeight * scene.ViewZoom;
        glOrtho(scene.PanX - halfW, scene.PanX + halfW, scene.PanY - halfH, scene.PanY + halfH, 1,
                kPickFarPlane);

        for (const int32_t i : candidates) {
            glPointSize(1);
            glPushName(GLuint(i));
            glBegin(GL_POINTS);
            glVertex3fv(mesh.v[size_t(i)].data());
            glEnd();
            glPopName();
        }

        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        const GLint hits = glRenderMode(GL_RENDER);
        glMatrixMode(GLenum(savedMode));

        // Nearest hit; in stroke mode every improvement runs the brush.
        scene.HitDepth = kNoDepth;
        if (hits <= -1 || hits >= mesh.vertices_num) {
            scene.LastPickHit = -1;
        } else {
            for (GLint k = 0; k < hits; ++k) {
                const uint32_t depth = scene.SelectBuffer[size_t(4 * k + 1)];
                if (depth >= scene.HitDepth) continue;
                scene.LastPickHit = int32_t(scene.SelectBuffer[size_t(4 * k + 3)]);
                scene.HitDepth = depth;
                if (!scene.PaintMode && mode == 0)
                    DispatchBrush(scene, level, scene.LastPickHit, symmetry, mode);
            }
        }
        return scene.LastPickHit;
    } catch (const std::exception&) {
        // note: nothing between entering and leaving selection mode throws.
        scene.services->showErrorDialog(kPickErrorText, DialogButton::Ok);
        return -1;
    }
}

}  // namespace tavro
