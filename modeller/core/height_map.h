// The height map: displacing the selected element's live mesh along its
// vertex normals by the brightness of a BMP picture of any common kind
// (bmp_codec.h), sampled through spherical texture coordinates.
//
// The height grid has (W + 1) rows of (H + 1) entries, W x H being the
// texture editor surface's size.  Entry [i][j] = c div 10000, c being the
// picture's pixel (Trunc(pw · i / W), Trunc(ph · j / H)) (y from the top)
// as B·65536 + G·256 + R, so blue dominates: white 1677, pure blue 1671,
// pure green 6, pure red 0.  Row W and column H, one pixel past the
// picture's edges, read its last column and last row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"
#include "scene.h"

namespace tavro {

inline constexpr const char* kHeightMapError = "Error creating HeightMap ! Error 104";
inline constexpr const char* kHeightMapNoPicture = "Load an image to displacement.";

class HeightGrid {
public:
    // The grid of `picture` (RGB or RGBA, rows bottom-up) for a W x H surface.
    HeightGrid(const Picture& picture, int W, int H);
    int W() const { return w_; }
    int H() const { return h_; }
    // Entry [i][j]; i in 0 .. W, j in 0 .. H.
    int32_t at(int i, int j) const { return cells_[size_t(i) * size_t(h_ + 1) + size_t(j)]; }
    // The entry a vertex with texture coordinate (u, v) reads: row
    // round(W·u), column (H − 1) − round(H·v), both rounded to nearest with
    // ties to even and held inside the grid.  note: v within half a cell
    // of 1 (a pole) gives column −1, which reads column 0, the picture's
    // top row like its neighbours; a NaN coordinate reads 0.
    int32_t sample(float u, float v) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<int32_t> cells_;
};

// Steps 2 to 4 of a displacement on one mesh: texture coordinates
// ComputeUV(spherical, mapAxis, centro, size 10) replace `map`, every
// vertex moves by 4 · grid sample · intensity along its normal, then the
// normals are computed anew.  False (nothing moved) when the mesh's arrays
// are shorter than `vertices_num`.
bool DisplaceMesh(TGeosphera& mesh, const HeightGrid& grid, float intensity, const Axis3& mapAxis,
                  SceneServices& services);

struct DisplaceResult {
    enum Status { Displaced, PictureUnreadable, Failed } status = Displaced;
    std::string message;  // for PictureUnreadable and Failed
    std::string caption;
};

// `Displace`: reads `fileName` as a BMP (loadBmpFile) and displaces
// level 1 of the selected element (MapType := 1 first).  A picture that
// cannot be read (not a BMP, truncated, a kind we do not read) gives PictureUnreadable
// with a message naming the file, and nothing changes; a selection without
// a live mesh, a surface without size or inconsistent mesh arrays give
// Failed with kHeightMapError.
DisplaceResult Displace(Scene& scene, const std::string& fileName, int W, int H, float intensity);

}  // namespace tavro
