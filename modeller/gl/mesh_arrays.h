// Client-memory vertex arrays of the meshes the 3D view draws.
#pragma once

#include "scene.h"

namespace tavro {

// Records the mesh's vertex count in `ArrayVertexCount` (the frame draws
// no mesh while it is 0) and enables the vertex and normal arrays; in mode
// 0 also points the client arrays at the mesh (`map`, `vn`, `v`), any other
// mode leaves the pointers.  The frame points the arrays again before every
// draw, so a mesh whose storage moves later is never read through a stale
// pointer by the frame.
void BindMeshArrays(Scene& scene, TGeosphera& mesh, int mode = 0);

// Points the texture-coordinate, normal and vertex arrays at the mesh.
void pointMeshArrays(const TGeosphera& mesh);

// Services for the window layer that bind meshes through the GL layer; the
// window layer derives its own services from it (the 3D view's context
// must be current when core code rebinds a mesh).
class GLMeshServices : public SceneServices {
public:
    explicit GLMeshServices(Scene& scene) : scene_(scene) {}
    void bindMeshArrays(TGeosphera& mesh) override { BindMeshArrays(scene_, mesh, 0); }

protected:
    Scene& scene_;
};

}  // namespace tavro
