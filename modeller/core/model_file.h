// The model-file and OBJ writer, and the naming and close-question logic of
// the file commands that use it.
//
// Model file (mode 1), every line ended by CR LF:
//
//   # Tavro 3D model               our own first line
//   #
//   (empty)
//   g <name>                       one block per element, name + one blank
//   cr / cg / cb / ca <0..255>     colour
//   ce <x> <y> <z>                 vertex mean
//   # <V> vertices, (empty), V "v x y z" lines, (empty)
//   V "vt u v" lines, (empty)
//   # <T> faces, (empty), T "f a b c" lines (1-based, counted over the file)
//   (empty), # <V> adjacent, (empty), V "a c0 c1 ..." lines (corner indices)
//
// The OBJ output (mode 2) has the same blocks up to the texture lines, then
// V "vn x y z" lines (the vertex normals) and an empty line, the face
// comment and the faces, written as "f a/a/a b/b/b c/c/c", and nothing
// after them.  Reals are "%.10f".
#pragma once

#include <functional>
#include <string>

#include "scene.h"

namespace tavro {

inline constexpr int kWriteModelFile = 1;
inline constexpr int kWriteObj = 2;

inline constexpr const char* kNoElementsMessage = "Scene don't have elements to save.";
inline constexpr const char* kCentroidErrorMessage = "Error calculating centroid! Error 23.";
inline constexpr const char* kSaveQuestion = "You want to save your model?";

struct SceneFileOptions {
    // Colour and centre lines of every block ("cr", "cg", "cb", "ca", "ce");
    // the shipped default model has none.
    bool colourAndCentre = true;
};

// Mean of v[0..vertices_num-1] of the element's live mesh, each sum kept in
// single precision; (0, 0, 0) for an element without vertices.  Shows
// "Error calculating centroid! Error 23." and leaves `centre` alone when the
// mesh has fewer positions than `vertices_num`.
void ObjectCentroid(Scene& scene, int element, TGLCoord& centre);

// The whole text `WriteSceneFile` would write for elements 0..LastElement.
std::string SceneFileText(Scene& scene, int mode, const SceneFileOptions& options = {});

// Writes the scene as a model file (mode 1) or OBJ file (mode 2).  When
// element 0's live mesh has no vertices it shows "Scene don't have elements
// to save." and returns false without creating a file.  The text goes to a
// temporary file in the target's folder that replaces the target only when
// complete; on an input/output failure it throws std::system_error and the
// previous file stays as it was.  Returns true when the file was written.
bool WriteSceneFile(Scene& scene, const std::string& fileName, int mode);

// Appends `value` in "%.10f" form (C locale) to `out`; exact for every float.
void appendFixed10(std::string& out, float value);

// ---- File commands -------------------------------------------------------

// Save As target: the chosen name when it ends in ".rvx" (case-sensitive),
// otherwise the chosen name + ".rvx".
std::string SaveAsFileName(const std::string& chosen);

// Export target: always the chosen name + ".obj".
std::string ExportFileName(const std::string& chosen);

// "The file " + target + " already exists, do you want to replace?"
std::string ReplaceQuestion(const std::string& target);

// File > "Save As..." after the dialog: an empty name does nothing; an
// existing target is written only when `confirmReplace(question)` says yes.
// Returns the name written, or "" when nothing was written.  Throws as
// WriteSceneFile does.
std::string SaveAsCommand(Scene& scene, const std::string& chosen,
                          const std::function<bool(const std::string& question)>& confirmReplace);

// File > "Export" after the dialog: writes chosen + ".obj" (mode 2) without a
// question; an empty name does nothing.  Returns the name written or "".
std::string ExportCommand(Scene& scene, const std::string& chosen);

// Answers of the close question "You want to save your model?".
enum class SaveAnswer { Yes, No, Cancel };

struct CloseDecision {
    bool close = false;  // let the window close (after its teardown)
    std::string error;   // a write failed: show this, the window stays open
};

// The main window's close handler after the question was answered.  Cancel
// keeps the window open.  No closes.  Yes calls `chooseSaveName` (the save
// dialog; "" when cancelled) and, for a non-empty name, writes the model to
// SaveAsFileName(name) without a replace question; the window closes
// whether or not a file was written, unless the write failed.
CloseDecision FormCloseDecision(Scene& scene, SaveAnswer answer,
                                const std::function<std::string()>& chooseSaveName);

}  // namespace tavro
