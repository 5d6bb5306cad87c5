#include "glyph_raster.h"

#include <gtest/gtest.h>

namespace tavro {
namespace {

TEST(GlyphRaster, EveryLatin1CodeInBitmapLayout)
{
    const std::vector<GlyphBitmap> glyphs = rasterizeFont(17);
    ASSERT_EQ(glyphs.size(), 256u);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const GlyphBitmap& g = glyphs[size_t(code)];
        EXPECT_EQ(g.bits.size(), size_t((g.width + 7) / 8) * size_t(g.height));
    }
    // Control codes draw nothing and do not advance; the blank only advances.
    EXPECT_EQ(glyphs[1].width, 0);
    EXPECT_EQ(glyphs[1].advance, 0);
    EXPECT_EQ(glyphs[' '].width, 0);
    EXPECT_GT(glyphs[' '].advance, 0);
    // Letters sit on the baseline; descenders reach below it.
    const GlyphBitmap& a = glyphs['A'];
    EXPECT_GT(a.width, 5);
    EXPECT_GE(a.height, 10);
    EXPECT_LE(a.height, 17);
    EXPECT_EQ(a.yorig, 0);
    EXPECT_GT(glyphs['g'].yorig, 1);
    EXPECT_GT(glyphs[0xE9].height, glyphs['e'].height);  // é carries its accent
}

TEST(GlyphRaster, RowsRunBottomUpMostSignificantBitFirst)
{
    const GlyphBitmap t = rasterizeFont(16)['T'];
    ASSERT_GT(t.height, 4);
    const int stride = (t.width + 7) / 8;
    auto bit = [&](int x, int row) { return (t.bits[size_t(row * stride + x / 8)] >> (7 - x % 8)) & 1; };
    int topInk = 0, bottomInk = 0;
    for (int x = 0; x < t.width; ++x) {
        topInk += bit(x, t.height - 1);  // the bar of the T is the last row
        bottomInk += bit(x, 0);          // the stem's foot is the first
    }
    EXPECT_EQ(topInk, t.width);
    EXPECT_LT(bottomInk, t.width / 2);
    EXPECT_GT(bottomInk, 0);
}

}  // namespace
}  // namespace tavro
