// Scene elements: adding a geosphere element, deleting one with every
// per-element store moving down, renaming, recolouring, and the end of an
// element's placement by the mouse.
//
// Per-element stores, all indexed by element number:
//
//     Geospheres[e]       levels 0 .. 2 (+ undo slots)     element 0 = main
//     ScreenPoints[e]     window positions of its vertices
//     TexturePixels[e]    its texture editor pixel buffer
//     TexturePictures[e]  the picture its editor shows while its `load` is 1
//     undo level files    e + "temp_" + N + ".dat", e + "temp" + N + ".dat"
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mesh_utils.h"
#include "scene.h"

namespace tavro {

inline constexpr const char* kMainCannotMove = "Main Geosphere can not be repositioned.";
inline constexpr const char* kMainCannotDelete = "Cannot delete the main element.";

// The name the "Add GeoSphere" panel proposes: "Sphere" + (LastElement + 1).
std::string ProposedElementName(const Scene& scene);

// The names of elements 0 .. LastElement, one line each ("" for a slot
// without a live mesh).
std::vector<std::string> ElementNames(const Scene& scene);

struct AddElementParams {
    std::string name;                     // `EditName`
    int frequency = 3;                    // `SpinEsfera`; above kMaxGeosphereFrequency builds that cap
    float radius = 1.0f;                  // `FloatSpinRaio`
    int texWidth = 0, texHeight = 0;      // `PanelCentroTex` size: the pixel buffer's
    std::filesystem::path programFolder;  // passed to the services' blankTexturePath
};

// "Add": a new element LastElement + 1 built by the geosphere generator
// (frequency capped like the "Geosphere" command's), named, in placement
// mode (PositionMode, fixapos 0), selected, with a white pixel buffer and
// the texture of its blank picture (services: createBlankTexture,
// blankTexturePath, loadTexture, bindTexture; `tex` := `EditTexture` :=
// `CurrentTex`; the blank picture is the element's picture,
// SetElementPicture).  BrushedVertices is emptied; an element still being
// placed stays where it is (EndPlacement).  On failure (the build's memory
// guard) the scene is exactly as it was and the result carries the
// generator's message.
MeshResult AddElement(Scene& scene, const AddElementParams& params);

// "Delete" of the selected element.  False (nothing changes) for element 0
// or a selection outside 1 .. LastElement.  Otherwise removes the element
// from every store, later elements moving down by one; its undo level
// files in `undoFolder` are deleted and those of the later elements renamed
// to their new numbers; ElementCount and LastElement drop by one and
// SelIndex := 0.  A placement under way ends first (EndPlacement).
bool DeleteElement(Scene& scene, const std::filesystem::path& undoFolder);

// Renames element `element` (ignored outside 0 .. LastElement).  Names of
// added and renamed elements keep to one line: a line break in the text
// becomes a blank (the model file stores a name as a line of its own).
void RenameElement(Scene& scene, int element, const std::string& name);

// The element colour for a colour value B·65536 + G·256 + R: those
// channels and A = 178.
TRGB32 ElementColor(uint32_t bgr);

// Moves an element's placement translation into its vertices and centre and
// marks it placed (fixapos 2).
void BakePlacement(TGeosphera& mesh);

// Ends placement mode: every element still following the mouse stays where
// it is now (BakePlacement) and PositionMode := false.
void EndPlacement(Scene& scene);

}  // namespace tavro
