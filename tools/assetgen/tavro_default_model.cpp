// The default model "ball6.rvx": a frequency-6 geosphere of radius 5 named
// "Principal", written by the model writer without colour and centre lines
// (66,050 vertices, 131,072 triangles, six-entry adjacency rows).
#include <cstdio>

#include "asset_registry.h"
#include "geosphere.h"
#include "model_file.h"
#include "model_loader.h"
#include "scene.h"

namespace tavro::assetgen {
namespace {

constexpr int kDefaultFrequency = 6;

bool writeDefaultModel(const std::filesystem::path& folder)
{
    Scene scene;
    applyStartupValues(scene, 800, 600, 1, 1);
    const MeshResult built = RebuildMainGeosphere(scene, kDefaultFrequency);
    if (!built.ok()) {
        std::fprintf(stderr, "assetgen: geosphere failed: %s\n", built.message.c_str());
        return false;
    }
    SceneFileOptions options;
    options.colourAndCentre = false;
    return writeFileIfChanged(folder / kDefaultModelName, SceneFileText(scene, kWriteModelFile, options));
}

const AssetRegistrar registrar("default model", writeDefaultModel);

}  // namespace
}  // namespace tavro::assetgen
