/*
 * Builds the status panel strings: triangle and vertex counts summed over the scene's meshes, the
 * scene's LastPickHit, and memory in KiB with comma-grouped thousands.
 */
#include "status_text.h"

#include "numeric.h"

namespace tavro {

std::string formatMemoryUsed(double kib)
{
    std::string digits = formatFixed(kib, 1);  // "12345.6"
    std::string fraction;
    const size_t dot = digits.find('.');
    if (dot != std::string::npos) {
        // A zero decimal is dropped, so 12345.0 gives 12,345 while 12345.6 keeps .6.
        if (digits.substr(dot) != ".0") fraction = digits.substr(dot);
        digits.resize(dot);
    }
    std::string sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it, so 1234567
        // becomes 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return "Memory used: " + sign + grouped + fraction + " K";
}

std::string statusPanelText(const Scene& scene, int panel, uint64_t memoryBytes)
{
    int64_t triangles = 0, vertices = 0;
    // LastElement is clamped to the last index of Geospheres, and elements with fewer than two
    // entries there are skipped.
    const int last = std::min<int>(scene.LastElement, int(scene.Geospheres.size()) - 1);
    for (int e = 0; e <= last; ++e) {
        if (scene.Geospheres[size_t(e)].size() < 2) continue;
        const TGeosphera& m = scene.live(e);
        triangles += Round(m.faces_num / 3.0);
        vertices += m.vertices_num;
    }
    switch (panel) {
        case 0: return "Triangles: " + std::to_string(triangles);
        case 1: return "Vertex: " + std::to_string(vertices);
        case 2: return "Processed Triangles: " + std::to_string(scene.LastPickHit);
        default: return formatMemoryUsed(double(memoryBytes) / 1024.0);
    }
}

}  // namespace tavro
