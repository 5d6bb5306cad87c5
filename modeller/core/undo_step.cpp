// The undo step: element 0's live mesh back from its newest level.
#include "mesh_utils.h"
#include "numeric.h"
#include "undo_levels.h"

namespace tavro {

UndoResult UndoStep(Scene& scene, const std::filesystem::path& folder)
{
    if (scene.LevelCount <= kFirstUndoLevel || scene.PaintMode || scene.SelIndex != 0)
        return UndoResult::Refused;
    if (scene.Geospheres.empty() || scene.Geospheres[0].size() < 2) return UndoResult::Refused;
    TGeosphera& mesh = scene.live(0);
    if (mesh.faces_num >= kUndoCornerLimit) return UndoResult::Refused;

    const int32_t vertexCount = mesh.vertices_num;
    const LevelError error = LoadLevel(scene, mesh, scene.LevelCount - 1, PackLevels(scene), folder);
    if (error == LevelError::None) {
        BuildCornerAdjacency(mesh, scene.AdjWidth);
        if (mesh.vertices_num != vertexCount) {
            // A level of another size: the window positions and the mirror
            // offset must cover the new vertex count until the next refresh.
            if (!scene.ScreenPoints.empty()) {
                scene.ScreenPoints[0].resize(size_t(mesh.vertices_num),
                                             ScreenPoint{0x80000000u, 0x80000000u});
            }
            scene.HalfVertexCount = int32_t(Round(mesh.vertices_num / 2.0));
        }
        scene.services->bindMeshArrays(mesh);
    }
    // The level is dropped whether or not it could be read.
    --scene.LevelCount;
    scene.Geospheres[0].resize(size_t(scene.LevelCount));
    return error == LevelError::None ? UndoResult::Restored : UndoResult::Dropped;
}

}  // namespace tavro
