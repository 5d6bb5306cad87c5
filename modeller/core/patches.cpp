// The edge list and the patch growth behind the hidden "Parameterization"
// command.  Nothing reads the patches afterwards; the command is kept for
// completeness.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "mesh_utils.h"
#include "numeric.h"

namespace tavro {

// For each corner c, stores the edge from f[c] to the next corner of its triangle, wrapping from
// the third corner back to the first, as (smaller, larger) index. The same edge seen from two
// triangles therefore gives the same pair. Example: triangle {4, 1, 7} gives (1,4), (1,7), (4,7).
// Slot [2] of entries already present is left as it was.
bool BuildEdgeList(TGeosphera& mesh, SceneServices& services)
{
    const size_t corners = size_t(std::max(mesh.faces_num, 0));
    // Every corner's triangle must be whole in `f`.
    if (mesh.f.size() < (corners + 2) / 3 * 3) {
        services.showMessage(kEdgeListError, kMeshMessageCaption);
        return false;
    }
    mesh.edg.resize(corners + 1);
    for (size_t c = 0; c < corners; ++c) {
        const uint32_t a = mesh.f[c];
        // (c + 1) % 3 == 0 marks the third corner of a triangle, so c = 5 closes back to f[3].
        const uint32_t b = (c + 1) % 3 == 0 ? mesh.f[c - 2] : mesh.f[c + 1];
        mesh.edg[c][0] = int32_t(std::min(a, b));
        mesh.edg[c][1] = int32_t(std::max(a, b));
    }
    return true;
}

namespace {

constexpr int32_t kUsedEdge = 2;

// Puts the smaller index in the high 32 bits and the larger in the low, so sorting by key brings
// the copies of one edge together.
uint64_t edgeKey(const TGLInt& e)
{
    return uint64_t(uint32_t(e[0])) << 32 | uint32_t(e[1]);
}

}  // namespace

// Draws `triangles` random seed triangles and grows a row from each seed whose three edges are all
// unused. A row grows by adding neighbours that share a still unused edge, until it reaches
// triangles / 20 entries or a round adds nothing. Every row is appended to `patch`, even a row
// holding only its seed.
bool GrowPatches(TGeosphera& mesh, SceneServices& services, uint32_t seed)
{
    if (!BuildEdgeList(mesh, services)) return false;
    // faces_num 7 gives Round(2.33) = 2 triangles. faces_num 8 gives Round(2.67) = 3, and the next
    // line then returns false because 9 > 8.
    const size_t triangles = size_t(std::max<int64_t>(Round(mesh.faces_num / 3.0), 0));
    if (3 * triangles > size_t(std::max(mesh.faces_num, 0))) return false;
    mesh.patch.clear();
    if (triangles == 0) return true;

    // note: a triangle can only match s' through an edge they share, so the
    // scan over all triangles t is replaced by the triangles on s's edges,
    // visited in increasing index order as the full scan would.
    std::vector<std::pair<uint64_t, uint32_t>> byEdge(3 * triangles);
    for (size_t c = 0; c < 3 * triangles; ++c) byEdge[c] = {edgeKey(mesh.edg[c]), uint32_t(c / 3)};
    std::sort(byEdge.begin(), byEdge.end());

    std::mt19937 random(seed);
    std::vector<uint32_t> candidates;
    auto used = [&](size_t c) { return mesh.edg[c][2] == kUsedEdge; };
    const double limit = triangles / 20.0;
    for (size_t draw = 0; draw < triangles; ++draw) {
        // The same triangle may be drawn again; the used-edge test then skips it.
        const size_t s = random() % triangles;
        if (used(3 * s) || used(3 * s + 1) || used(3 * s + 2)) continue;
        std::vector<int32_t> row{int32_t(s)};
        // With 100 triangles the limit is 5.0, so a row grows while it holds fewer than 5. Each
        // round visits only the rows present when it began; triangles added in a round are visited
        // in the next.
        while (double(row.size()) < limit) {
            const size_t before = row.size();
            for (size_t k = 0; k < before; ++k) {
                const size_t sp = size_t(row[k]);
                candidates.clear();
                for (int e = 0; e < 3; ++e) {
                    const uint64_t key = edgeKey(mesh.edg[3 * sp + e]);
                    auto range =
                        std::equal_range(byEdge.begin(), byEdge.end(), std::pair{key, 0u},
                                         [](const auto& x, const auto& y) { return x.first < y.first; });
                    for (auto it = range.first; it != range.second; ++it) candidates.push_back(it->second);
                }
                std::sort(candidates.begin(), candidates.end());
                candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
                // A candidate is appended once per edge it shares with sp, and both copies of that
                // edge are marked used. Once one candidate has matched two or more edges, the rest
                // are skipped for this sp.
                for (const uint32_t t : candidates) {
                    if (t == sp) continue;
                    int matched = 0;
                    for (int e = 0; e < 3; ++e) {
                        const size_t te = 3 * size_t(t) + e;
                        if (used(te)) continue;
                        bool equal = false;
                        for (int g = 0; g < 3; ++g) {
                            TGLInt& se = mesh.edg[3 * sp + g];
                            if (se[0] == mesh.edg[te][0] && se[1] == mesh.edg[te][1]) {
                                equal = true;
                                se[2] = kUsedEdge;
                            }
                        }
                        if (!equal) continue;
                        mesh.edg[te][2] = kUsedEdge;
                        row.push_back(int32_t(t));
                        ++matched;
                    }
                    if (matched >= 2) break;
                }
            }
            if (row.size() == before) break;
        }
        mesh.patch.push_back(std::move(row));
    }
    return true;
}

bool Parameterize(TGeosphera& mesh, SceneServices& services, uint32_t seed)
{
    return GrowPatches(mesh, services, seed);
}

bool ParameterizeSelected(Scene& scene, uint32_t seed)
{
    TGeosphera& mesh = scene.selected();
    // Clears every selection mark of the selected element's live mesh before the patches are
    // grown.
    std::fill(mesh.select.begin(), mesh.select.end(), uint8_t(0));
    return Parameterize(mesh, *scene.services, seed);
}

}  // namespace tavro
