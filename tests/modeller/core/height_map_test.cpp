#include "height_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "bmp_codec.h"
#include "bmp_kinds.h"
#include "elements.h"
#include "geosphere.h"
#include "mesh_utils.h"
#include "picture_bytes.h"
#include "temp_dir.h"
#include "tiny_meshes.h"

namespace tavro {
namespace {

using Rgb = std::array<uint8_t, 3>;

// A 24-bit BMP of w x h pixels; `pixel(x, y)` gives the colour with y
// counted from the top (the file stores rows bottom-up, BGR, padded).
std::string bmpOf(int w, int h, const std::function<Rgb(int, int)>& pixel)
{
    test::BmpHeader header;
    header.width = w;
    header.height = h;
    std::string s = header.bytes();
    const int stride = (w * 3 + 3) & ~3;
    for (int row = 0; row < h; ++row) {
        const int y = h - 1 - row;
        std::string line(size_t(stride), '\0');
        for (int x = 0; x < w; ++x) {
            const Rgb c = pixel(x, y);
            line[size_t(3 * x)] = char(c[2]);
            line[size_t(3 * x + 1)] = char(c[1]);
            line[size_t(3 * x + 2)] = char(c[0]);
        }
        s += line;
    }
    return s;
}

std::string plainBmp(Rgb colour, int w = 4, int h = 3)
{
    return bmpOf(w, h, [colour](int, int) { return colour; });
}

Picture pictureOf(const std::string& bmpBytes)
{
    std::vector<uint8_t> bytes(bmpBytes.begin(), bmpBytes.end());
    PictureResult r = decodeBmp(bytes);
    EXPECT_TRUE(r.ok());
    return r.picture;
}

TEST(HeightGrid, BlueDominatesTheHeights)
{
    struct Case {
        const char* name;
        Rgb colour;
        int32_t height;
    };
    const Case cases[] = {
        {"white", {255, 255, 255}, 1677}, {"pure blue", {0, 0, 255}, 1671}, {"pure green", {0, 255, 0}, 6},
        {"pure red", {255, 0, 0}, 0},     {"black", {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeightGrid grid(pictureOf(plainBmp(c.colour)), 6, 5);
        EXPECT_EQ(grid.at(0, 0), c.height);
        EXPECT_EQ(grid.at(3, 2), c.height);
        // Row W and column H read the picture's last column and row.
        EXPECT_EQ(grid.at(6, 0), c.height);
        EXPECT_EQ(grid.at(0, 5), c.height);
        EXPECT_EQ(grid.at(6, 5), c.height);
    }
}

// Entry [i][j] samples pixel (Trunc(pw i / W), Trunc(ph j / H)), y from the
// top; row W and column H, which would fall just outside the picture, read
// its last column and row.
TEST(HeightGrid, SamplesThePictureByTruncation)
{
    // Blue level 10 * x + y so each pixel reads apart: height (10x + y) * 65536 div 10000.
    const auto blue = [](int x, int y) { return Rgb{0, 0, uint8_t(10 * x + y)}; };
    const HeightGrid grid(pictureOf(bmpOf(4, 3, blue)), 8, 6);
    auto height = [](int x, int y) { return (10 * x + y) * 65536 / 10000; };
    EXPECT_EQ(grid.at(0, 0), height(0, 0));
    EXPECT_EQ(grid.at(3, 1), height(1, 0));  // 4 * 3 / 8 = 1, 3 * 1 / 6 = 0
    EXPECT_EQ(grid.at(7, 5), height(3, 2));  // 28 / 8 = 3, 15 / 6 = 2
    EXPECT_EQ(grid.at(2, 4), height(1, 2));
    EXPECT_EQ(grid.at(8, 1), height(3, 0));  // x = 4 is held at 3
    EXPECT_EQ(grid.at(5, 6), height(2, 2));  // y = 3 is held at 2
    EXPECT_EQ(grid.at(8, 6), height(3, 2));
}

// Row round(W u), column (H - 1) - round(H v); the pole's column -1 reads
// column 0, and nothing reads outside the grid.
TEST(HeightGrid, PoleColumnReadsColumnZero)
{
    // Only the picture's top row is bright: grid column 0.
    const auto topRow = [](int, int y) { return y == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; };
    const HeightGrid grid(pictureOf(bmpOf(4, 4, topRow)), 4, 4);
    ASSERT_EQ(grid.at(2, 0), 1677);
    ASSERT_EQ(grid.at(2, 1), 0);
    EXPECT_EQ(grid.sample(0.5f, 1.0f), 1677);   // column -1, the pole
    EXPECT_EQ(grid.sample(0.5f, 0.9f), 1677);   // round(3.6) = 4: column -1 too
    EXPECT_EQ(grid.sample(0.5f, 0.75f), 1677);  // column 0
    EXPECT_EQ(grid.sample(0.5f, 0.5f), 0);      // column 1
    EXPECT_EQ(grid.sample(0.0f, 0.0f), 0);      // column 3
    EXPECT_EQ(grid.sample(0.99f, 1.0f), 1677);  // row 4 reads the last pixel column
    EXPECT_EQ(grid.sample(0.99f, 0.5f), 0);
    EXPECT_EQ(grid.sample(0.625f, 1.0f), 1677);  // round(2.5) = 2: ties to even
    for (float odd : {-3.0f, 7.0f, NAN, INFINITY}) {
        SCOPED_TRACE(odd);
        (void)grid.sample(odd, odd);  // inside the grid whatever the coordinate
        (void)grid.sample(0.5f, odd);
    }
    EXPECT_EQ(grid.sample(NAN, 0.5f), 0);
}

class Displacement : public ::testing::Test {
protected:
    Displacement()
    {
        scene.services = &services;
        applyStartupValues(scene, 800, 600, 672, 273);
        EXPECT_TRUE(CreateGeosphere(scene, 2, 1.0f).ok());
    }

    DisplaceResult displace(const std::string& bytes, float intensity = 1e-7f)
    {
        return Displace(scene, dir.write("map.bmp", bytes).string(), 672, 273, intensity);
    }

    test::TempDir dir;
    test::RecordingServices services;
    Scene scene;
};

// Slider position 1: intensity 0.0000001, so white moves every vertex by
// 4 * 1677 * 0.0000001 = 0.00067 along its normal.
TEST_F(Displacement, WhiteMovesEveryVertexAlongItsNormal)
{
    const float kStep = float(4 * 1677 * double(1e-7f));
    EXPECT_NEAR(kStep, 0.00067, 1e-6);
    const TGeosphera before = scene.live(0);
    ASSERT_EQ(displace(plainBmp({255, 255, 255})).status, DisplaceResult::Displaced);
    const TGeosphera& after = scene.live(0);
    // Every vertex, those sampling the grid's last row (u = 1) and the
    // pole's column too.
    for (int i = 0; i < after.vertices_num; ++i) {
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(after.v[size_t(i)][k], before.v[size_t(i)][k] + kStep * before.vn[size_t(i)][k], 1e-7)
                << i;
    }
    // The normals are computed anew.
    TGeosphera fresh = after;
    ComputeVertexNormals(fresh);
    EXPECT_EQ(after.vn, fresh.vn);
}

TEST_F(Displacement, RedDisplacesNothing)
{
    const Tvertices before = scene.live(0).v;
    ASSERT_EQ(displace(plainBmp({255, 0, 0}), 5e-6f).status, DisplaceResult::Displaced);
    EXPECT_EQ(scene.live(0).v, before);
}

// Whatever mapping was chosen, the coordinates afterwards are spherical
// about the element's centre, and MapType stays 1.
TEST_F(Displacement, LeavesSphericalCoordinates)
{
    scene.MapType = 2;
    scene.MapAxis = {true, false, false};
    scene.live(0).centro = {0.5f, 0, 0};
    ASSERT_EQ(displace(plainBmp({0, 0, 0})).status, DisplaceResult::Displaced);
    EXPECT_EQ(scene.MapType, 1);
    const TGeosphera& m = scene.live(0);
    for (int i = 0; i < m.vertices_num; ++i)
        ASSERT_EQ(m.map[size_t(i)], ComputeUV(1, true, false, m.centro, {10, 10, 10}, m.v[size_t(i)])) << i;
}

// Only element 1, the selected one, moves.
TEST_F(Displacement, DisplacesTheSelectedElement)
{
    scene.Geospheres.resize(2, std::vector<TGeosphera>(3));
    scene.LastElement = 1;
    scene.SelIndex = 1;
    ASSERT_TRUE(CreateGeosphere(scene, 1, 1.0f).ok());
    const Tvertices main = scene.live(0).v, added = scene.live(1).v;
    ASSERT_EQ(displace(plainBmp({255, 255, 255})).status, DisplaceResult::Displaced);
    EXPECT_EQ(scene.live(0).v, main);
    EXPECT_NE(scene.live(1).v, added);
}

// Height maps come in every kind of BMP, most often 8-bit grey: each must
// displace exactly as the same picture stored in 24 bits does.
TEST_F(Displacement, EveryKindOfBmpDisplacesAsItsTwentyFourBitCopy)
{
    const TGeosphera start = scene.live(0);
    for (const test::KindCase& c : test::kKinds) {
        SCOPED_TRACE(c.name);
        const test::TestPicture p = test::patterned(c.colours);
        scene.live(0) = start;
        ASSERT_EQ(displace(test::bmpOfKind(p, test::BmpKind::Rgb24), 5e-6f).status,
                  DisplaceResult::Displaced);
        const Tvertices expected = scene.live(0).v;
        ASSERT_NE(expected, start.v);
        scene.live(0) = start;
        const DisplaceResult r = displace(test::bmpOfKind(p, c.kind), 5e-6f);
        ASSERT_EQ(r.status, DisplaceResult::Displaced) << r.message;
        EXPECT_EQ(scene.live(0).v, expected);
    }
}

// A picture that is no readable BMP: a message naming the file, nothing
// displaced, mapping and coordinates untouched.
TEST_F(Displacement, UnreadablePictureChangesNothing)
{
    test::BmpHeader palette;  // a colour table that runs past the file
    palette.width = 2;
    palette.height = 2;
    palette.bitCount = 8;
    const std::string white = plainBmp({255, 255, 255});
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(200, '\x11')},
        {"truncated", white.substr(0, white.size() - 5)},
        {"header only", white.substr(0, 30)},
        {"palette", palette.bytes() + std::string(16, '\xFF')},
        {"empty", ""},
    };
    scene.MapType = 0;
    const TGeosphera before = scene.live(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DisplaceResult r = displace(c.bytes, 5e-6f);
        EXPECT_EQ(r.status, DisplaceResult::PictureUnreadable);
        EXPECT_NE(r.message.find("map.bmp"), std::string::npos);
        EXPECT_EQ(scene.live(0).v, before.v);
        EXPECT_EQ(scene.live(0).map, before.map);
        EXPECT_EQ(scene.MapType, 0);
    }
    EXPECT_EQ(Displace(scene, (dir.path() / "missing.bmp").string(), 672, 273, 1e-6f).status,
              DisplaceResult::PictureUnreadable);
}

TEST_F(Displacement, BrokenMeshOrSurfaceIsError104)
{
    const std::string white = plainBmp({255, 255, 255});
    EXPECT_EQ(Displace(scene, dir.write("w.bmp", white).string(), 0, 273, 1e-6f).message, kHeightMapError);
    scene.live(0).vn.resize(3);  // arrays shorter than the vertex count
    const Tvertices before = scene.live(0).v;
    const DisplaceResult r = displace(white);
    EXPECT_EQ(r.status, DisplaceResult::Failed);
    EXPECT_EQ(r.message, kHeightMapError);
    EXPECT_EQ(scene.live(0).v, before);
}

// A run of the "Displacement" slider over an element that "Add" built:
// forward steps 1 .. 30, each displacing by the full intensity of its
// position (position / 10,000,000), as the slider's handler calls it.
class SliderRun {
public:
    explicit SliderRun(int frequency)
    {
        scene.services = &services;
        applyStartupValues(scene, 800, 600, kW, kH);
        EXPECT_TRUE(CreateGeosphere(scene, 1, kMainGeosphereRadius).ok());
        AddElementParams add;
        add.name = "Sphere1";
        add.frequency = frequency;
        add.texWidth = kW;
        add.texHeight = kH;
        add.programFolder = dir.path();
        EXPECT_TRUE(AddElement(scene, add).ok());
        EndPlacement(scene);
        EXPECT_EQ(scene.SelIndex, 1);
    }

    // Runs the slider forward over `bmpBytes`; after each step `check`
    // gets the position, the intensity and how far each vertex moved.
    void run(const std::string& bmpBytes,
             const std::function<void(int, float, const std::vector<double>&)>& check)
    {
        const std::string map = dir.write("map.bmp", bmpBytes).string();
        for (int position = 1; position <= 30; ++position) {
            SCOPED_TRACE(testing::Message() << "position " << position);
            const Tvertices before = mesh().v;
            const float intensity = float(position / 10'000'000.0);
            ASSERT_EQ(Displace(scene, map, kW, kH, intensity).status, DisplaceResult::Displaced);
            std::vector<double> moved(before.size());
            for (size_t i = 0; i < before.size(); ++i) {
                double sq = 0;
                for (int k = 0; k < 3; ++k) sq += std::pow(double(mesh().v[i][k]) - before[i][k], 2);
                moved[i] = std::sqrt(sq);
            }
            check(position, intensity, moved);
        }
    }

    const TGeosphera& mesh() { return scene.live(1); }

    static constexpr int kW = 672, kH = 273;
    test::TempDir dir;
    test::RecordingServices services;
    Scene scene;
};

// Guards the crease along the meridian at u = 1: the grid's last row read
// outside the picture, so with a white picture the vertices there stayed
// while every other vertex moved.  Now each step moves every vertex of the
// surface by the same 4 * 1677 * intensity.
TEST(HeightMapSlider, WhitePictureMovesEveryVertexOfAnAddedSphereAlike)
{
    for (int frequency : {3, 5}) {
        SCOPED_TRACE(testing::Message() << "frequency " << frequency);
        SliderRun slider(frequency);
        // note: the mirrored layout keeps copies of the mirror plane's
        // vertices that no triangle uses; their normals are zero.
        const TGeosphera& m = slider.mesh();
        std::vector<bool> used(size_t(m.vertices_num), false);
        for (size_t c = 0; c < size_t(m.faces_num); ++c) used[m.f[c]] = true;
        const auto usedCount = std::count(used.begin(), used.end(), true);
        slider.run(
            plainBmp({255, 255, 255}, 16, 16), [&](int, float intensity, const std::vector<double>& moved) {
                const double d = float(4.0 * 1677 * double(intensity));
                std::vector<size_t> off;
                for (size_t i = 0; i < moved.size(); ++i)
                    if (used[i] && std::abs(moved[i] - d) > d * 1e-3 + 1e-6) off.push_back(i);
                EXPECT_TRUE(off.empty()) << off.size() << " of " << usedCount << " vertices, the first "
                                         << off[0] << ", moved " << moved[off[0]] << " instead of " << d;
            });
    }
}

// Guards the same crease with a picture that changes only from top to
// bottom (latitude): the vertices whose u lies within half a grid row of 1
// move as far as their neighbours elsewhere on the sphere do, not (as
// before) less than a hundredth of it.
TEST(HeightMapSlider, LatitudeOnlyPictureMovesTheSeamLikeItsNeighbours)
{
    // Grey from white at the top down to 129 at the bottom: never black,
    // and neighbours of one edge apart differ by a few percent at most.
    const std::string gradient = bmpOf(16, 64, [](int, int y) {
        return Rgb{uint8_t(255 - 2 * y), uint8_t(255 - 2 * y), uint8_t(255 - 2 * y)};
    });
    for (int frequency : {3, 5}) {
        SCOPED_TRACE(testing::Message() << "frequency " << frequency);
        SliderRun slider(frequency);
        const TGeosphera& m = slider.mesh();
        std::vector<std::vector<size_t>> neighbours(size_t(m.vertices_num));
        for (size_t t = 0; t + 2 < size_t(m.faces_num); t += 3)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    if (a != b) neighbours[m.f[t + size_t(a)]].push_back(m.f[t + size_t(b)]);
        size_t seamChecked = 0;
        slider.run(gradient, [&](int, float, const std::vector<double>& moved) {
            const auto onSeam = [&](size_t i) {
                return SliderRun::kW * double(m.map[i][0]) >= SliderRun::kW - 0.5;
            };
            std::vector<size_t> off;
            for (size_t i = 0; i < moved.size(); ++i) {
                if (!onSeam(i)) continue;
                double sum = 0;
                int count = 0;
                for (size_t n : neighbours[i])
                    if (!onSeam(n)) sum += moved[n], ++count;
                if (count == 0) continue;
                ++seamChecked;
                const double mean = sum / count;
                if (std::abs(moved[i] - mean) > 0.05 * mean) off.push_back(i);
            }
            EXPECT_TRUE(off.empty()) << off.size() << " vertices at u = 1, the first " << off[0] << " moved "
                                     << moved[off[0]];
        });
        EXPECT_GT(seamChecked, 0u);
    }
}

}  // namespace
}  // namespace tavro
