/*
 * Points the fixed-function client arrays at a mesh's texture coordinates, normals and vertices,
 * and enables the vertex and normal arrays for drawing.
 */
#include "mesh_arrays.h"

#include "gl_headers.h"

// With tightly packed element types, each array's stride equals its element size.
static_assert(sizeof(tavro::TGLCoord) == 12 && sizeof(tavro::TGLUV) == 8, "packed client arrays");

namespace tavro {

void pointMeshArrays(const TGeosphera& mesh)
{
    glTexCoordPointer(2, GL_FLOAT, sizeof(TGLUV), mesh.map.data());
    glNormalPointer(GL_FLOAT, sizeof(TGLCoord), mesh.vn.data());
    glVertexPointer(3, GL_FLOAT, sizeof(TGLCoord), mesh.v.data());
}

void BindMeshArrays(Scene& scene, TGeosphera& mesh, int mode)
{
    scene.ArrayVertexCount = int32_t(mesh.v.size());
    if (mode == 0) pointMeshArrays(mesh);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
}

}  // namespace tavro
