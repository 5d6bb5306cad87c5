// The texts of the main window's four owner-drawn status panels and the
// process memory figure they show.
#pragma once

#include <cstdint>
#include <string>

#include "scene.h"

namespace tavro {

// Resident set size of this process in bytes (from /proc/self/statm).
// Throws std::system_error when it cannot be read.
uint64_t ProcessMemoryUsed();

// "Memory used: " + bytes / 1024 with thousands grouped by ',' and at most
// one decimal + " K", e.g. "Memory used: 12,345.5 K".
std::string MemoryUsedText(uint64_t bytes);

// Text of status panel 0..3: "Triangles: " + the sum of Round(faces_num / 3)
// and "Vertex: " + the sum of vertices_num over the live meshes of elements
// 0..LastElement, "Processed Triangles: " + LastPickHit, and
// MemoryUsedText(memoryBytes).  Empty for any other panel.
std::string StatusPanelText(const Scene& scene, int panel, uint64_t memoryBytes);

}  // namespace tavro
