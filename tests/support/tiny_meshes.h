// Tiny named meshes and a recording SceneServices for core tests.
#pragma once

#include <string>
#include <vector>

#include "scene.h"
#include "services.h"

namespace tavro::test {

// Fills the per-vertex arrays (vn, map, valencia, select, vertex) of a mesh
// whose `v` and `f` are set, and sets vertices_num and faces_num from them.
void finishTinyMesh(TGeosphera& mesh);

//   2
//   | \        one triangle (0, 1, 2), counter-clockwise seen from +z
//   0---1
TGeosphera singleTriangle();

//   3---2
//   | / |      one quad a, b, c, d = 0, 1, 2, 3 stored as (0, 1, 2, 0, 2, 3)
//   0---1      tipo 3
TGeosphera singleQuad();

// A closed fan: centre vertex 0 and `spokes` rim vertices 1 .. spokes;
// triangle t = (0, 1 + t, 1 + (t + 1) mod spokes), so the centre's corners
// are 0, 3, 6, ...  Rim heights vary so each triangle has its own normal.
TGeosphera fan(int spokes);

// Records what core code asked of the window.
struct RecordingServices : SceneServices {
    std::vector<std::string> messages;
    int binds = 0;
    std::string progressCaption;
    int progressSteps = 0;
    int stepsTaken = 0;
    int progressEnds = 0;

    void showMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
    void bindMeshArrays(TGeosphera&) override { ++binds; }
    void progressStart(const std::string& caption, int steps) override
    {
        progressCaption = caption;
        progressSteps = steps;
        stepsTaken = 0;
    }
    void progressStep() override { ++stepsTaken; }
    void progressEnd() override { ++progressEnds; }
};

}  // namespace tavro::test
