// The one reader of model files (".rvx") and Wavefront OBJ files, and the
// scene-side steps of the Open and Import commands.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "scene.h"

namespace tavro {

inline constexpr int kLoadModelFile = 1;   // ".rvx", mirrored meshes (tipo 1)
inline constexpr int kLoadObj = 2;         // OBJ import (tipo 2)
inline constexpr int kLoadCubeSphere = 3;  // OBJ of quads (tipo 3)

inline constexpr const char* kDefaultModelName = "ball6.rvx";
inline constexpr const char* kUnknownFormatMessage = "Unknown Format";
inline constexpr const char* kLoadErrorMessage = "Error Loading Object! Error 57";

// Most groups ("g" lines) a file may have; every group costs an element slot
// and a texture-sized pixel buffer, so a file of millions of "g" lines takes
// the error path instead of exhausting memory.
inline constexpr int kMaxGroups = 256;

// Reads a model file (kind 1) or an OBJ file (kinds 2 and 3) into level 1 of
// elements 0..G-1, G being the number of "g" groups (a file without "g" lines
// goes into element 0).  One pass over the lines, whole however long they
// are; numbers and corners are separated by runs of blanks or tabs.
// Accepts any bytes:
//  - a line beginning "v" + a character other than a blank, 't', 'n' shows
//    "Unknown Format" (Cancel button) and returns 0 with nothing read;
//  - any other failure shows "Error Loading Object! Error 57" and reads
//    programFolder / "ball6.rvx" (kind 1) instead, at most once; returns 0.
//    Failures: a missing file, a number that does not convert, a face
//    naming no vertex, adjacency naming no corner of its element, element 0
//    without vertices or faces, and a model file whose blocks do not match
//    the counts of the writer's comment lines ("# V vertices", "# T faces",
//    "# V adjacent"), or whose unended last adjacency line was cut inside a
//    number.
// OBJ groups whose faces name vertices of other groups (one vertex list for
// the whole file) each become an element of the vertices their faces use.
// The scene changes only when a whole file was read, so a failed load
// leaves the previous scene.  Returns 1 when the file was read.
int LoadObject(Scene& scene, const std::filesystem::path& fileName, int kind,
               const std::filesystem::path& programFolder);

// A file read by ReadModelFile, not yet put into a scene.
struct ModelReading;
struct ModelReadingDeleter {
    void operator()(ModelReading* r) const;
};
using PreparedModel = std::unique_ptr<ModelReading, ModelReadingDeleter>;

// The part of LoadObject's reading that needs no scene: opens and parses
// the file.  Touches nothing shared, so it may run on another thread while
// the window is being made; failures are kept for LoadObject to report.
// Never throws.
PreparedModel ReadModelFile(const std::filesystem::path& fileName, int kind);

// LoadObject with its first attempt already read: the same effects, messages
// and fallback as LoadObject(scene, fileName, kind, programFolder) with the
// reading's file and kind (no reading: the default model's).
int LoadObject(Scene& scene, PreparedModel prepared, const std::filesystem::path& programFolder);

// Whether element 0's live mesh has vertices and faces.
bool HasUsableModel(const Scene& scene);

// File > "Open" after the dialog, without the window's own steps.  A file
// that cannot be read is reported and leaves a scene with a usable model
// exactly as it was (false).  Otherwise: drops the undo levels (LevelCount
// 3, element 0 back to three levels), puts the file (kind 1; the default
// model when it fails) into the scene, sets HalfVertexCount, `fixapos` 2 of
// every element, SymmetryOn, TexPanelFresh and the selected element's `tex`
// 7 (true).  The window then fills ScreenPoints with Project, sets LabSubd
// to "0" and trims the working set.  An empty name does nothing (false).
bool OpenModel(Scene& scene, const std::string& chosen, const std::filesystem::path& programFolder);

// File > "Import" after the dialog: as Open for a failed read (false, the
// scene as it was).  Otherwise SymmetryOn false, `beforeChange` (the window
// unticks "Symmetry"), reads the file (kind 2), sets HalfVertexCount and
// TexPanelFresh (true).  The window then fills ScreenPoints and sets
// LabSubd "0".  An empty name does nothing (false).
bool ImportModel(Scene& scene, const std::string& chosen, const std::filesystem::path& programFolder,
                 const std::function<void()>& beforeChange = {});

}  // namespace tavro
