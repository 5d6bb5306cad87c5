/*
 * Checks the mapping from texture coordinates to pixels of a 672 x 273 texture. TexelOf and
 * EditorPositionOf are checked on single points. UVLayout turns a mesh's corner triples into
 * triangles of texels. RemapTextureCoordinates rewrites only the map array and its kind and axis
 * outputs.
 */
#include "texture_layout.h"

#include <gtest/gtest.h>

#include "mesh_utils.h"
#include "tiny_meshes.h"

namespace tavro {
namespace {

TEST(TextureLayout, TexelAndEditorPositionRoundTiesToEven)
{
    struct Case {
        const char* name;
        TGLUV uv;
        SurfacePoint texel, position;
    };
    // Texel y is uv times 273 rounded half to even, and the editor position is 273 minus that
    // texel y: 0.5 gives 136.5, kept as 136, shown at 137; 0.25 gives 68.25, kept as 68, shown at
    // 205.
    const Case cases[] = {
        {"centre: 136.5 rounds to 136", {0.5f, 0.5f}, {336, 136}, {336, 137}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 273}},
        {"top-right corner", {1, 1}, {672, 273}, {672, 0}},
        {"0.25 * 273 = 68.25", {0.25f, 0.25f}, {168, 68}, {168, 205}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TexelOf(c.uv, 672, 273), c.texel);
        EXPECT_EQ(EditorPositionOf(c.uv, 672, 273), c.position);
    }
}

//   3---2
//   | / |   map (0,0) (1,0) (1,1) (0,1): the layout is the whole surface,
//   0---1   split by the diagonal 0-2 into (0,1,2) and (0,2,3).
TEST(TextureLayout, QuadMeshGivesBothTrianglesWithTheDiagonal)
{
    TGeosphera quad = test::singleQuad();
    quad.map = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<LayoutTriangle> layout = UVLayout(quad, 672, 273);
    ASSERT_EQ(layout.size(), 2u);
    // Layout corners are texels, not editor positions: uv (1,0) lands at x 672, y 0, with no flip.
    const SurfacePoint a{0, 0}, b{672, 0}, c{672, 273}, d{0, 273};
    EXPECT_EQ(layout[0], (LayoutTriangle{a, b, c}));
    EXPECT_EQ(layout[1], (LayoutTriangle{a, c, d}));
}

// Corners the arrays do not hold are left out, never read.
TEST(TextureLayout, LayoutSkipsTrianglesOutsideTheArrays)
{
    TGeosphera quad = test::singleQuad();
    quad.map = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        const char* name;
        int32_t facesNum;
        size_t cornersKept;
        uint32_t lastCorner;
        size_t triangles;
    };
    // A triangle counts only when faces_num reaches it and f holds all three of its corners. The
    // third case keeps six corners but points the last one at 4, past the quad's four map entries,
    // which drops the second triangle. lastCorner is used only when six corners are kept.
    const Case cases[] = {
        {"faces_num 5 rounds to 2 triangles, f holds 5 corners", 5, 5, 3, 1},
        {"faces_num 4 rounds to 1 triangle", 4, 6, 3, 1},
        {"a corner past the vertices in use", 6, 6, 4, 1},
        {"no corners", 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGeosphera m = quad;
        m.faces_num = c.facesNum;
        m.f.resize(c.cornersKept);
        if (c.cornersKept == 6) m.f[5] = c.lastCorner;
        EXPECT_EQ(UVLayout(m, 672, 273).size(), c.triangles);
    }
}

TEST(TextureLayout, RemapSetsKindAxisAndOnlyTheCoordinates)
{
    TGeosphera mesh = test::fan(5);
    const Tvertices before = mesh.v;
    int32_t mapType = 0;
    // Axis starts with only y set, so the checks below show that every flag is rewritten from axis
    // index 0.
    Axis3 axis{false, true, false};
    RemapTextureCoordinates(mesh, 2, 0, mapType, axis);
    EXPECT_EQ(mapType, 2);
    EXPECT_TRUE(axis.x);
    EXPECT_FALSE(axis.y);
    EXPECT_FALSE(axis.z);
    EXPECT_EQ(mesh.v, before);
    for (size_t i = 0; i < mesh.v.size(); ++i) {
        // The expected coordinates come from ComputeUV with the same kind, the x and y flags, and
        // the box from (0,0,0) to (10,10,10).
        const TGLUV want = ComputeUV(2, true, false, {0, 0, 0}, {10, 10, 10}, mesh.v[i]);
        EXPECT_EQ(mesh.map[i], want) << i;
    }

    // The z axis: neither flag.
    RemapTextureCoordinates(mesh, 1, 2, mapType, axis);
    EXPECT_EQ(mapType, 1);
    EXPECT_FALSE(axis.x || axis.y);
    EXPECT_TRUE(axis.z);
    EXPECT_EQ(mesh.map[3], ComputeUV(1, false, false, {0, 0, 0}, {10, 10, 10}, mesh.v[3]));
}

// A map array shorter than the vertices in use is filled as far as it goes
// and never reallocated (the drawing points at it).
TEST(TextureLayout, RemapKeepsTheMapArrayInPlace)
{
    TGeosphera mesh = test::fan(5);
    mesh.map.resize(3);
    const TGLUV* storage = mesh.map.data();
    int32_t mapType = 0;
    Axis3 axis;
    RemapTextureCoordinates(mesh, 0, 1, mapType, axis);
    EXPECT_EQ(mesh.map.size(), 3u);
    EXPECT_EQ(mesh.map.data(), storage);
}

}  // namespace
}  // namespace tavro
