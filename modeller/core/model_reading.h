// The scene-free half of the model and OBJ reader (used by model_loader.cpp
// only): one pass over the lines of a file into per-group arrays, the checks
// of model files against the writer's own comment lines, and the element
// layout of OBJ files whose groups share one vertex list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scene.h"

namespace tavro {

// Any failure of a read that takes the "Error 57" path.
struct LoadFailure {};

// What one group's lines gave, held apart from the scene until the whole
// file has been read.
struct GroupReading {
    TGeosphera mesh;  // v, vn, f, map, select, adj and the counts
    bool named = false;
    std::string nome;
    int cor[4] = {-1, -1, -1, -1};  // R, G, B, A read, -1 for none
    bool hasCentre = false;
    TGLCoord centre{};

    // Lines counted for the group the way the line buffer classifies them:
    // an empty line counts as one more line of the kind before it.
    int64_t Cv = 0, Ct = 0, Cn = 0, Cf = 0;

    // The writer's comment lines ("# V vertices", "# T faces",
    // "# V adjacent"), -1 where the block has none; face lines with '/'.
    int64_t saidVertices = -1, saidFaces = -1, saidAdjacent = -1;
    bool slashFaces = false;
    // The adjacency row made by a last line that no line end closes (a
    // file that may be cut inside it), or -1.
    int64_t unendedRow = -1;

    // Adjacency rows read from "a" lines go straight into mesh.adj; a row
    // whose line ended with a blank stays open (the next "a" line rewrites
    // it) and is appended when it closes or the file ends.
    std::vector<uint32_t> openRow;
    bool hasOpenRow = false;
    size_t rowsRead() const { return mesh.adj.size() + (hasOpenRow ? 1 : 0); }
    void closeOpenRow();
};

enum class ReadStatus { Read, UnknownFormat, Failed };

// A file read into groups, ready to go into a scene.
struct FileReading {
    ReadStatus status = ReadStatus::Failed;
    std::vector<GroupReading> groups;
    // The groups' corners name vertices of other groups (an OBJ file with
    // one vertex list): every element was built from the vertices its
    // faces use, and its adjacency is to be rebuilt.
    bool sharedVertices = false;
};

// Reads the whole file as `kind` (kLoadModelFile, kLoadObj,
// kLoadCubeSphere).  On success every group's mesh holds its element's
// arrays with element-local corners, sized as the element needs them, and
// adjacency rows that name corners of the element.  Never throws.
FileReading ReadFileGroups(const std::filesystem::path& fileName, int kind);

}  // namespace tavro
