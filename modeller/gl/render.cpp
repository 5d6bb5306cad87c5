#include "render.h"

#include "gl_headers.h"

namespace tavro {

void RenderScene(Scene& scene, int width, int height)
{
    (void)scene;
    glViewport(0, 0, width, height);
    glClearColor(0.15f, 0.15f, 0.15f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
}

}  // namespace tavro
