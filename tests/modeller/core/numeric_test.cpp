/*
 * Checks the numeric helpers the loader and writer rely on (half-to-even rounding,
 * locale-independent number text, single-precision storage) and the scene's defaults before and
 * after applyStartupValues. The adjacency test shows the two ways ATFaces rows come to be:
 * fixed-width rows from assign and variable-width rows from appendRow.
 */
#include "numeric.h"

#include <gtest/gtest.h>

#include <clocale>

#include "scene.h"

namespace tavro {

// Exact halves go to the even neighbour: 16512.5 gives 16512 but 3.5 gives 4, while non-halves
// such as -0.6 round normally.
TEST(Numeric, RoundsHalfToEven)
{
    struct Case {
        double in;
        int64_t out;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {0.5, 0},
        {1.5, 2},
        {2.4999, 2},
        {-0.6, -1},
        {33025 / 2.0, 16512},
        {66050 / 2.0, 33025},
        {5 / 2.0, 2},
        {7 / 2.0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Round(c.in), c.out);
    }
}

// Number text must use '.' even when the process runs under a comma locale.
TEST(Numeric, NumberTextIgnoresLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The string setlocale returns may be overwritten by the next setlocale call, so it is copied,
    // with "C" standing in for a null result.
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(formatFixed(0.5, 10), "0.5000000000");
    EXPECT_EQ(formatFixed(-1.25, 3), "-1.250");
    EXPECT_EQ(parseNumber("0.5"), 0.5);
    // A comma decimal gives no value rather than a partial 0.
    EXPECT_FALSE(parseNumber("0,5"));
    EXPECT_EQ(parseNumber("+2"), 2.0);
    EXPECT_FALSE(parseNumber(""));
    EXPECT_FALSE(parseNumber("1.5x"));
    for (const char* twoSigns : {"+-5", "-+5", "++5", "--5", "+"}) {
        EXPECT_FALSE(parseNumber(twoSigns)) << twoSigns;
        EXPECT_FALSE(parseInteger(twoSigns)) << twoSigns;
    }
    EXPECT_EQ(parseInteger("-17"), -17);
    // A value with too many digits to fit gives no value instead of wrapping.
    EXPECT_FALSE(parseInteger("99999999999999999999"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Numeric, StoredValuesAreSingles)
{
    EXPECT_EQ(toSingle(0.1), 0.1f);
    // Widening the single back to double shows its rounding error, so stored values are not the
    // doubles read.
    EXPECT_NE(double(toSingle(0.1)), 0.1);
}

TEST(Scene, StartupValues)
{
    Scene s;
    EXPECT_EQ(s.LevelCount, 3);
    EXPECT_EQ(s.MaxLevels, 18);
    EXPECT_FALSE(s.SymmetryOn);
    applyStartupValues(s, 1000, 600, 672, 273);
    ASSERT_EQ(s.Geospheres.size(), 1u);
    EXPECT_EQ(s.Geospheres[0].size(), 3u);
    EXPECT_TRUE(s.SymmetryOn);
    EXPECT_FLOAT_EQ(s.BrushRadiusPx, 30);
    EXPECT_FLOAT_EQ(s.BrushStrength, 10 / 1400.f);
    EXPECT_NEAR(s.FrustumHeight, 0.31530, 1e-5);
    EXPECT_NEAR(s.FrustumWidth, s.FrustumHeight * 500 / 300, 1e-12);
    // One 672 by 273 picture at three bytes per pixel, filled with 255.
    EXPECT_EQ(s.TexturePixels[0][0].size(), 672u * 273 * 3);
    EXPECT_EQ(s.TexturePixels[0][0][0], 255);
    const auto& e0 = s.live(0);
    EXPECT_EQ(e0.nome, "Principal");
    EXPECT_EQ(e0.cor, (TRGB32{127, 127, 153, 178}));
    EXPECT_TRUE(s.MapAxis.y);
}

TEST(Scene, AdjacencyRowsKeepTheirWidth)
{
    ATFaces adj;
    adj.assign(3, 6);
    EXPECT_EQ(adj.size(), 3u);
    EXPECT_EQ(adj[2].size(), 6u);
    // Rows made by assign are filled with kEmptySlot.
    EXPECT_EQ(adj[1][5], kEmptySlot);
    ATFaces read;
    const uint32_t a[] = {1, 2, 3}, b[] = {4, 5, 6, 7, 8, 9, 10};
    read.appendRow(a);
    read.appendRow(b);
    EXPECT_EQ(read[0].size(), 3u);
    EXPECT_EQ(read[1].size(), 7u);
    EXPECT_EQ(read[1][6], 10u);
}

}  // namespace tavro
