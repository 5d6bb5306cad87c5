/*
 * Judges whether a large mesh build fits in memory. It reads MemAvailable from /proc/meminfo,
 * works out the size of a mesh's per-vertex and per-corner arrays, and compares the two. A figure
 * that cannot be read counts as enough room.
 */
#include "memory_budget.h"

#include <cstdio>
#include <cstring>

namespace tavro {

std::optional<uint64_t> availableMemoryBytes()
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file) return std::nullopt;
    char line[256];
    std::optional<uint64_t> result;
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long kib = 0;
        // The figure is in KiB, so a line reading 2048 gives 2 097 152 bytes; only the first
        // MemAvailable line is used.
        if (std::strncmp(line, "MemAvailable:", 13) == 0 && std::sscanf(line + 13, "%llu", &kib) == 1) {
            result = uint64_t(kib) * 1024;
            break;
        }
    }
    std::fclose(file);
    return result;
}

uint64_t meshArrayBytes(uint64_t vertices, uint64_t corners, int adjWidth)
{
    // v, vn, vertex, map, valencia, select, adj rows; f with its spare corner.
    const uint64_t perVertex =
        3 * sizeof(TGLCoord) + sizeof(TGLUV) + 2 + uint64_t(adjWidth) * 4 + sizeof(size_t);
    return vertices * perVertex + (corners + 1) * sizeof(uint32_t);
}

bool memoryMayHold(uint64_t bytes)
{
    const std::optional<uint64_t> available = availableMemoryBytes();
    // An unknown figure answers true, so a build is refused only when the limit is known and too
    // small.
    return !available || bytes <= *available;
}

}  // namespace tavro
