/*
 * Issues the fixed-function set-up calls for the current context: the pixel-format request, the 3D
 * view's lighting and material, the selection buffer and the fixed view states.
 */
#include "view_setup.h"

#include "gl_headers.h"

namespace tavro {

// The request carries the two flags as the caller left them; only calls after this one see double
// buffering on and colour index off.
PixelFormatRequest SetupPixelFormat(Scene& scene)
{
    PixelFormatRequest request{24, 24, 8, scene.UseDoubleBuffer, scene.UseColorIndex};
    scene.UseDoubleBuffer = true;
    scene.UseColorIndex = false;
    return request;
}

void InitLighting(Scene& scene)
{
    scene.ViewRotation = {0, 0, -90};
    scene.ViewZoom = 20;
    scene.LookAt = {0, 0, 15, 0, 0, 0, 0, 1, 0};

    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, scene.LightAmbient.data());
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, scene.LocalViewer);

    // With colour material on, each glColor replaces the front ambient and diffuse colour, so the
    // MaterialColor set below lasts only until the first glColor.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);

    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, scene.MaterialColor.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, scene.MaterialSpecular.data());
    glMaterialfv(GL_FRONT, GL_EMISSION, scene.MaterialEmission.data());

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    // note: the position is transformed by the modelview of this moment.
    glLightfv(GL_LIGHT0, GL_POSITION, scene.LightPosition.data());
    glLightfv(GL_LIGHT0, GL_AMBIENT, scene.LightAmbient.data());
    glLightfv(GL_LIGHT0, GL_DIFFUSE, scene.LightDiffuse.data());
    glLightfv(GL_LIGHT0, GL_SPECULAR, scene.LightSpecular.data());

    glMaterialf(GL_FRONT, GL_SHININESS, 15);
}

void RegisterSelectBuffer(Scene& scene)
{
    // The size is counted in GLuint entries, and the buffer must be registered before the context
    // enters GL_SELECT mode.
    glSelectBuffer(GLsizei(scene.SelectBuffer.size()), scene.SelectBuffer.data());
}

void ClampBoundTexture()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

void SetFixedViewStates()
{
    glClearColor(0.15f, 0.15f, 0.15f, 0);
    glClearDepth(1.0);
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

}  // namespace tavro
