/*
 * Reads this process's resident memory from the kernel and builds the status panel texts. The
 * memory figure is resident pages times page size, shown in kilobytes; the triangle and vertex
 * texts sum over each element's live mesh.
 */
#include "status_bar.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "numeric.h"

namespace tavro {

uint64_t ProcessMemoryUsed()
{
    // statm: total program size, then resident pages.
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) throw std::system_error(errno, std::generic_category(), "/proc/self/statm");
    unsigned long long total = 0, resident = 0;
    const int fields = std::fscanf(file, "%llu %llu", &total, &resident);
    std::fclose(file);
    if (fields != 2) throw std::system_error(std::make_error_code(std::errc::io_error), "/proc/self/statm");
    const long page = sysconf(_SC_PAGESIZE);
    // If sysconf fails, 4096 bytes per page is assumed.
    return uint64_t(resident) * uint64_t(page > 0 ? page : 4096);
}

std::string MemoryUsedText(uint64_t bytes)
{
    // One decimal at most, rounded half away from zero; a trailing .0 is dropped.
    const uint64_t tenths = uint64_t(std::floor(double(bytes) / 1024.0 * 10.0 + 0.5));
    // Example: 1,500,000 bytes is 14,648 tenths of a K, giving "1,464.8".
    const std::string whole = std::to_string(tenths / 10);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes before each digit followed by a multiple of three digits.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    // So 100 bytes reads "Memory used: .1 K", and 0 bytes leaves no digits at all.
    if (tenths / 10 == 0) grouped.clear();  // the pattern has no digit required before '.'
    if (tenths % 10 != 0) grouped += "." + std::to_string(tenths % 10);
    return "Memory used: " + grouped + " K";
}

std::string StatusPanelText(const Scene& scene, int panel, uint64_t memoryBytes)
{
    auto liveMeshes = [&](auto sum) {
        // Index 1 of an element's level list is its live mesh; elements with fewer entries are
        // skipped.
        for (int e = 0; e <= scene.LastElement && size_t(e) < scene.Geospheres.size(); ++e)
            if (scene.Geospheres[size_t(e)].size() > 1) sum(scene.Geospheres[size_t(e)][1]);
    };
    switch (panel) {
        case 0: {
            int64_t triangles = 0;
            // Three corners per triangle; each element's count is rounded before summing.
            liveMeshes([&](const TGeosphera& m) { triangles += Round(m.faces_num / 3.0); });
            return "Triangles: " + std::to_string(triangles);
        }
        case 1: {
            int64_t vertices = 0;
            liveMeshes([&](const TGeosphera& m) { vertices += m.vertices_num; });
            return "Vertex: " + std::to_string(vertices);
        }
        case 2:
            return "Processed Triangles: " + std::to_string(scene.LastPickHit);
        case 3:
            return MemoryUsedText(memoryBytes);
        default:
            return {};
    }
}

}  // namespace tavro
