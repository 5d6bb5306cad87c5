/*
 * Draws the builder's own pictures with QPainter and turns files into previews and icons. One
 * private parcel drawing serves both the wizard previews and the fallback icon. builtinIcon looks
 * in the program image's resource table for the "MAINICON" icon group and wraps each image it
 * lists in a one-image .ico for Qt's ICO reader. When none of them decodes, it uses drawn 16, 32
 * and 48 pixel pixmaps instead. previewOfFile decodes picture files at the requested size, except
 * metafiles, which get a grey labelled card; smallFileIcon resolves a theme icon through the
 * file's MIME type.
 */
#include "builder_pictures.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "elf_file.h"
#include "ico_file.h"
#include "resource_table.h"

namespace fardel {
namespace {

// A parcel tied with a cross of string: the picture of a bundle to ship.
void drawParcel(QPainter& p, const QRectF& box)
{
    const QColor paper(214, 170, 108), edge(120, 82, 40), string(245, 240, 225);
    QPainterPath body;
    // Corner radius is 6% of the box width, so the parcel keeps the same shape at every size.
    body.addRoundedRect(box, box.width() * 0.06, box.width() * 0.06);
    // The outline scales with the box but never gets thinner than 1 px; a 28 px wide box gives
    // exactly 1.0.
    p.setPen(QPen(edge, std::max(1.0, box.width() / 28)));
    p.setBrush(paper);
    p.drawPath(body);
    // The string is drawn twice as thick as the outline (width / 14, at least 1.5 px), and both
    // lines cross at the box centre.
    p.setPen(QPen(string, std::max(1.5, box.width() / 14)));
    p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
    p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
}

QPixmap drawnIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before the parcel is
    // painted on it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // For size 32 the box is (3.2, 5.76, 25.6 x 21.12): 10% side margins, and a top margin of 18%
    // against a bottom margin of 16%.
    drawParcel(p, QRectF(size * 0.1, size * 0.18, size * 0.8, size * 0.66));
    return pixmap;
}

}  // namespace

QPixmap builtinPreview(QSize size, bool big)
{
    // No fill is needed because the gradient below paints the whole pixmap.
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(22, 58, 110));
    sky.setColorAt(1, QColor(32, 140, 150));
    p.fillRect(pixmap.rect(), sky);
    // For the big 80 x 148 view, side = 80 * 0.62 = 49.6, so the box is 15.2 from the left and its
    // centre sits at 55% of the height (y = 81.4 - 24.8 = 56.6). A small 54 x 54 view gives a
    // centred side of 37.8. Box height is 80% of side.
    const double side = std::min(size.width(), size.height()) * (big ? 0.62 : 0.7);
    const QRectF box((size.width() - side) / 2,
                     big ? size.height() * 0.55 - side / 2 : (size.height() - side) / 2, side, side * 0.8);
    drawParcel(p, box);
    if (big) {
        p.setPen(QColor(235, 242, 250));
        QFont font = p.font();
        font.setBold(true);
        // Text fills the band from 8% to 28% of the height; for width 80 the pixel size is max(8,
        // 13) = 13.
        font.setPixelSize(std::max(8, size.width() / 6));
        p.setFont(font);
        p.drawText(QRectF(0, size.height() * 0.08, size.width(), size.height() * 0.2), Qt::AlignCenter,
                   "Setup");
    }
    return pixmap;
}

QIcon builtinIcon(std::string_view programImage)
{
    QIcon icon;
    // With no resource section, or a table that fails to parse, the loop runs over an empty vector
    // and the drawn icon is used.
    if (const auto section = findUnloadedSection(programImage, kResourceSectionName)) {
        const auto table = parseResourceTable(programImage.substr(section->offset, section->size));
        const ResourceName group = ResourceName::fromText("MAINICON");
        for (const Resource& r : table ? table->entries : std::vector<Resource>{}) {
            // Only neutral-language group-icon entries named "MAINICON" are used.
            if (r.type != kRtGroupIcon || r.language != kLanguageNeutral || !(r.name == group)) continue;
            // Each image of the group, put into a one-image .ico for Qt's reader.
            const auto ids = groupDirectoryIds(r.data).value_or(std::vector<std::uint16_t>{});
            for (std::size_t i = 0; i < ids.size(); ++i) {
                for (const Resource& image : table->entries) {
                    if (image.type != kRtIcon || !(image.name == ResourceName::fromId(ids[i]))) continue;
                    IconImage one;
                    // The width and height bytes come from the group directory: a 6-byte header,
                    // then 14-byte entries. For i = 1 the data needs 34 bytes and bytes 20 and 21
                    // are read; shorter data gives 0.
                    one.width =
                        static_cast<std::uint8_t>(r.data.size() >= 6 + 14 * (i + 1) ? r.data[6 + 14 * i] : 0);
                    one.height =
                        static_cast<std::uint8_t>(r.data.size() >= 6 + 14 * (i + 1) ? r.data[7 + 14 * i] : 0);
                    // Planes and bit count are fixed rather than read from the directory entry.
                    one.planes = 1;
                    one.bitCount = 32;
                    one.data = image.data;
                    const std::string ico = buildIco({one});
                    QPixmap pixmap;
                    if (pixmap.loadFromData(reinterpret_cast<const uchar*>(ico.data()),
                                            static_cast<uint>(ico.size()), "ICO"))
                        icon.addPixmap(pixmap);
                    // Only the first icon entry with a matching id is used for each id.
                    break;
                }
            }
        }
    }
    if (icon.isNull()) {
        for (int size : {16, 32, 48}) icon.addPixmap(drawnIcon(size));
    }
    return icon;
}

QPixmap previewOfFile(const QString& file, QSize size)
{
    const QString suffix = QFileInfo(file).suffix();
    // The suffix test is case-sensitive, so "WMF" goes to the image reader instead.
    if (suffix == "wmf" || suffix == "emf") {
        // Metafiles cannot be drawn here; the file is still packed.
        QPixmap pixmap(size);
        pixmap.fill(QColor(236, 236, 236));
        QPainter p(&pixmap);
        p.setPen(QColor(90, 90, 90));
        // Shrinking by one pixel keeps the right and bottom border lines inside the pixmap.
        p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
        p.drawText(pixmap.rect(), Qt::AlignCenter | Qt::TextWordWrap, suffix.toUpper() + "\npicture");
        return pixmap;
    }
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // A null pixmap tells the caller that the file could not be decoded.
    if (image.isNull()) return {};
    // The image is stretched to fill the view exactly, ignoring its aspect ratio.
    return QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QIcon smallFileIcon(const QString& file)
{
    // The MIME database is built once and shared by every call.
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(file);
    // Falls back from the exact MIME icon to its generic one, then to a plain text icon; the
    // result can still be null if the theme has none of these.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QIcon::fromTheme("text-x-generic");
    return icon;
}

}  // namespace fardel
