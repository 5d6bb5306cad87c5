// How much memory a large mesh build may still take before it starts.
#pragma once

#include <cstdint>
#include <optional>

#include "scene.h"

namespace tavro {

// Memory the system can still hand out (MemAvailable), or nothing when
// it cannot be read.
std::optional<uint64_t> availableMemoryBytes();

// Bytes held by the per-vertex and per-corner arrays of a mesh of
// `vertices` vertices and `corners` corner indices with `adjWidth` rows.
uint64_t meshArrayBytes(uint64_t vertices, uint64_t corners, int adjWidth);

// True unless `bytes` is known to exceed what the system can still hand out.
bool memoryMayHold(uint64_t bytes);

}  // namespace tavro
