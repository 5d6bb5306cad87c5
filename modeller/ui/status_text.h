// Texts of the main window's status panels.
#pragma once

#include <cstdint>
#include <string>

#include "scene.h"

namespace tavro {

// "Memory used: " + kib with thousands grouped by ',', at most one decimal
// and '.' as decimal point, + " K" ("Memory used: 12,345.6 K").
std::string formatMemoryUsed(double kib);

// Text of status panel 0..3: triangles and vertices summed over elements
// 0..LastElement, the last pick's hit name, the memory in use.
std::string statusPanelText(const Scene& scene, int panel, uint64_t memoryBytes);

}  // namespace tavro
