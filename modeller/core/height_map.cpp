#include "height_map.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "bmp_codec.h"
#include "mesh_utils.h"

namespace tavro {

HeightGrid::HeightGrid(const Picture& picture, int W, int H) : w_(std::max(W, 0)), h_(std::max(H, 0))
{
    cells_.assign(size_t(w_ + 1) * size_t(h_ + 1), 0);
    const int64_t pw = picture.width, ph = picture.height;
    const size_t stride = picture.rowStride();
    const size_t channels = picture.channels;
    if (w_ == 0 || h_ == 0 || pw == 0 || ph == 0 || channels < 3) return;
    for (int i = 0; i <= w_; ++i) {
        // Trunc of a non-negative quotient.  note: row W would fall one
        // pixel past the picture's right edge, where the meridian at u = 1
        // samples: it reads the last column, the nearest pixel, as column
        // H reads the bottom row.
        const int64_t x = std::min(pw * i / w_, pw - 1);
        for (int j = 0; j <= h_; ++j) {
            const int64_t y = std::min(ph * j / h_, ph - 1);
            const uint8_t* p = picture.pixels.data() + size_t(ph - 1 - y) * stride + size_t(x) * channels;
            const int32_t c = int32_t(p[2]) * 65536 + int32_t(p[1]) * 256 + int32_t(p[0]);
            cells_[size_t(i) * size_t(h_ + 1) + size_t(j)] = c / 10000;
        }
    }
}

int32_t HeightGrid::sample(float u, float v) const
{
    const float a = float(w_) * u;
    const float b = float(h_) * v;
    if (std::isnan(a) || std::isnan(b)) return 0;
    // note: nearbyint rounds ties to even in the default rounding mode.
    const float r = std::clamp(std::nearbyint(a), 0.0f, float(w_));
    const float c = std::clamp(float(h_ - 1) - std::nearbyint(b), 0.0f, float(h_));
    return at(int(r), int(c));
}

namespace {

// Runs work(begin, end) over [0, n) split among the machine's cores (this
// thread included) when n is large; each vertex is independent, so the
// result does not depend on the split.  Without threads it runs here.
template <typename Work>
void forEachRange(size_t n, const Work& work)
{
    constexpr size_t kPerThreadMin = 32768;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::min(cores, std::max<size_t>(1, n / kPerThreadMin));
    std::vector<std::thread> helpers;
    size_t begin = 0;
    try {
        for (size_t t = 1; t < parts; ++t) {
            const size_t end = n * t / parts;
            helpers.emplace_back(work, begin, end);
            begin = end;
        }
    } catch (const std::system_error&) {
        // no more threads: this one does the rest
    }
    work(begin, n);
    for (std::thread& h : helpers) h.join();
}

}  // namespace

bool DisplaceMesh(TGeosphera& mesh, const HeightGrid& grid, float intensity, const Axis3& mapAxis,
                  SceneServices& services)
{
    const size_t n = size_t(std::max(mesh.vertices_num, 0));
    if (mesh.v.size() < n || mesh.vn.size() < n) return false;
    if (mesh.map.size() < n) mesh.map.resize(n);
    const TGLCoord size{10, 10, 10};
    const auto displaceRange = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            TGLCoord& p = mesh.v[i];
            const TGLUV uv = ComputeUV(1, mapAxis.x, mapAxis.y, mesh.centro, size, p);
            mesh.map[i] = uv;
            const float d = float(4.0 * double(grid.sample(uv[0], uv[1])) * double(intensity));
            if (d == 0) continue;
            const TGLCoord& nrm = mesh.vn[i];
            for (int k = 0; k < 3; ++k) p[k] = float(double(p[k]) + double(d) * double(nrm[k]));
        }
    };
    forEachRange(n, displaceRange);
    ComputeVertexNormals(mesh, services);
    return true;
}

DisplaceResult Displace(Scene& scene, const std::string& fileName, int W, int H, float intensity)
{
    DisplaceResult result;
    PictureResult picture = loadBmpFile(fileName);
    if (!picture.ok()) {
        result.status = DisplaceResult::PictureUnreadable;
        result.message = picture.error == PictureError::kBmpOpen
                             ? "The height map " + fileName + " cannot be opened."
                             : "The height map " + fileName +
                                   " cannot be read: it is not a BMP picture, or it is damaged.";
        result.caption = "Error";
        return result;
    }
    const bool haveMesh = scene.SelIndex >= 0 && size_t(scene.SelIndex) < scene.Geospheres.size() &&
                          scene.Geospheres[size_t(scene.SelIndex)].size() > 1;
    bool done = false;
    if (haveMesh && W > 0 && H > 0) {
        try {
            const HeightGrid grid(picture.picture, W, H);
            scene.MapType = 1;
            done = DisplaceMesh(scene.selected(), grid, intensity, scene.MapAxis, *scene.services);
        } catch (const std::bad_alloc&) {
            done = false;
        }
    }
    if (!done) {
        result.status = DisplaceResult::Failed;
        result.message = kHeightMapError;
        result.caption = "Error";
    }
    return result;
}

}  // namespace tavro
