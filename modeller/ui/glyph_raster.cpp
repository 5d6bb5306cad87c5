/*
 * Renders each Latin-1 code of Arial at a given pixel height into an 8-bit grey image without
 * antialiasing. It finds the inked box by thresholding at 128 and packs it into a 1-bit bitmap,
 * stored bottom row first with the leftmost pixel in the high bit. Offsets relative to the pen
 * position go with each bitmap. rasterizeFont builds the font and its metrics once and calls
 * rasterizeGlyph for codes 0 to 255 in order, so a glyph's index is its code.
 */
#include "glyph_raster.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace tavro {

namespace {

GlyphBitmap rasterizeGlyph(const QFont& font, const QFontMetrics& fm, QChar ch)
{
    GlyphBitmap g;
    // Control codes return before the advance or any bitmap is set, so they keep a default glyph.
    if (ch.category() == QChar::Other_Control) return g;
    g.advance = float(fm.horizontalAdvance(ch));

    // Draw into a cell with room on every side, then crop to the inked pixels.
    const int pad = fm.height();
    // The pad is one line height on every side. For a line height of 20 and an advance of 10, the
    // cell is 50×60 and the pen sits at x 20.
    const int cellW = std::max(1, fm.horizontalAdvance(ch)) + 2 * pad;
    const int cellH = fm.height() + 2 * pad;
    const int baseX = pad, baseY = pad + fm.ascent();
    QImage img(cellW, cellH, QImage::Format_Grayscale8);
    img.fill(0);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QPoint(baseX, baseY), QString(ch));
    }
    int left = cellW, right = -1, top = cellH, bottom = -1;
    for (int y = 0; y < cellH; ++y) {
        const uchar* row = img.constScanLine(y);
        for (int x = 0; x < cellW; ++x) {
            if (row[x] < 128) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return g;  // nothing inked: a blank

    g.width = right - left + 1;
    g.height = bottom - top + 1;
    // The bitmap's lower-left corner sits at (origin - (xorig, yorig)).
    g.xorig = float(baseX - left);
    // The baseline row is baseY. A glyph whose lowest inked row is baseY-1 gets yorig 0, and one
    // reaching baseY+3 gets yorig 4.
    g.yorig = float(bottom - (baseY - 1));  // rows below the baseline
    // Rows are rounded up to whole bytes, so a width of 9 takes 2 bytes.
    const int stride = (g.width + 7) / 8;
    g.bits.assign(size_t(stride) * size_t(g.height), 0);
    for (int r = 0; r < g.height; ++r) {
        const uchar* src = img.constScanLine(bottom - r);  // rows bottom-up
        uint8_t* dst = g.bits.data() + size_t(r) * size_t(stride);
        for (int x = 0; x < g.width; ++x) {
            if (src[left + x] >= 128) dst[x / 8] |= uint8_t(0x80u >> (x % 8));
        }
    }
    return g;
}

}  // namespace

std::vector<GlyphBitmap> rasterizeFont(int pixelHeight)
{
    QFont font("Arial");
    font.setPixelSize(pixelHeight);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics fm(font);
    std::vector<GlyphBitmap> glyphs;
    glyphs.reserve(256);
    for (int code = 0; code < 256; ++code)
        glyphs.push_back(rasterizeGlyph(font, fm, QChar::fromLatin1(char(code))));
    return glyphs;
}

}  // namespace tavro
