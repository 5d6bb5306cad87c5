#include "brush_glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <cmath>

#include "auric_style.h"
#include "scene.h"
#include "tga_codec.h"

namespace tavro {

namespace {

constexpr int kGlyphSide = 32;

// A decoded picture (rows bottom-up, padded to 4 bytes) as an image the
// right way up.
QImage toImage(const Picture& p)
{
    // Any channel count other than 4 is read as three-byte RGB; the picture's row stride carries
    // the 4-byte row padding.
    const QImage::Format format = p.channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    const QImage stored(p.pixels.data(), int(p.width), int(p.height), int(p.rowStride()), format);
    return stored.mirrored(false, true);  // copies: the picture's storage may go
}

// Stand-in glyph of a brush-picture button whose picture cannot be read: a
// soft, hard or ringed dot, stones, lines, a disc or a star.
QIcon drawnGlyph(int kind)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(16, 16);
    // One gradient of radius 14 around the centre fills every shape; the first switch sets its
    // colour stops, the second the outline.
    QRadialGradient g(c, 14);
    const QColor gold = auric::kGold, clear(0, 0, 0, 0);
    switch (kind) {
        // Kind 0 stays full gold to 85% of the radius, a hard-edged dot; kind 1 fades from the
        // centre, kind 2 darkens from a bright middle, and kind 3 is a ring, clear at the centre.
        case 0:
            g.setColorAt(0, gold);
            g.setColorAt(0.85, gold);
            g.setColorAt(1, clear);
            break;
        case 1:
            g.setColorAt(0, gold);
            g.setColorAt(1, clear);
            break;
        case 2:
            g.setColorAt(0, gold.lighter(130));
            g.setColorAt(0.4, gold.darker(150));
            g.setColorAt(1, clear);
            break;
        case 3:
            g.setColorAt(0, clear);
            g.setColorAt(0.6, gold);
            g.setColorAt(1, clear);
            break;
        default:
            g.setColorAt(0, gold);
            g.setColorAt(1, gold.darker(200));
            break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    switch (kind) {
        case 4:  // stones
            for (QPointF s : {QPointF(10, 11), QPointF(21, 9), QPointF(14, 22), QPointF(24, 21)})
                p.drawEllipse(s, 4.5, 4);
            break;
        case 5:  // lines
            for (int y = 6; y < 30; y += 6) p.drawRect(QRectF(4, y, 24, 2.5));
            break;
        case 6:
            p.drawEllipse(c, 13, 5);
            break;  // disc
        case 7: {   // star
            QPolygonF star;
            for (int i = 0; i < 10; ++i) {
                // Ten points alternate between radius 14 and 5.5, starting straight up: i = 0
                // gives (16, 2), the top tip, and each odd i is an inner corner 36 degrees further
                // round.
                const double a = i * M_PI / 5 - M_PI / 2, r = i % 2 ? 5.5 : 14;
                star << QPointF(16 + r * std::cos(a), 16 + r * std::sin(a));
            }
            p.drawPolygon(star);
            break;
        }
        default:
            p.drawEllipse(c, 14, 14);
    }
    return QIcon(pm);
}

}  // namespace

QIcon brushGlyph(const std::filesystem::path& programFolder, int index)
{
    // Indices outside 0..7 never touch BrushFiles and get the default plain gold disc.
    if (index < 0 || index >= 8) return drawnGlyph(index);
    const PictureResult r = loadTgaFile((programFolder / BrushFiles[size_t(index)]).string());
    if (!r.ok() || r.picture.width == 0 || r.picture.height == 0) return drawnGlyph(index);
    const QImage picture =
        toImage(r.picture).scaled(kGlyphSide, kGlyphSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pm(kGlyphSide, kGlyphSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Centres the scaled image: a 64 x 32 picture becomes 32 x 16 and is drawn at (0, 8).
    p.drawImage((kGlyphSide - picture.width()) / 2, (kGlyphSide - picture.height()) / 2, picture);
    p.end();
    return QIcon(pm);
}

}  // namespace tavro
