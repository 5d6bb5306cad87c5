/*
 * Loads the wizard's pictures from the payload and puts them into label views. blockData fetches a
 * named block's bytes, decode turns them into a pixmap through Qt's image reader, and each
 * LoadBlock function builds its block name from the family and the index. showPayloadPicture maps
 * the script's extension to a family, loads the block with that index and fills every view it is
 * given, with a placeholder text in place of a metafile.
 */
#include "form_install_pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>

#include "builder_blocks.h"
#include "exe_mod.h"

namespace fardel {
namespace {

std::string blockData(const std::string& name)
{
    // Starting empty makes an absent block come back as an empty string, which every caller below
    // treats as missing.
    std::string data;  // note: ReadBlock leaves it untouched when absent
    ReadBlock(name, data);
    return data;
}

// Decodes `format` bytes; for an icon file the largest image is taken.
QPixmap decode(const std::string& bytes, const char* format)
{
    if (bytes.empty()) return {};
    // fromRawData does not copy, so `bytes` must outlive the buffer and the reader; it does, since
    // both live only inside this call.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    QImage best;
    // imageCount can be 0 for single-image formats, so at least one read is always tried; an icon
    // holding three images gives three reads.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        // Compared by area with a strict greater-than, so the first of equal-sized images is kept;
        // best starts null with area 0. An icon with 16x16, 32x32 and 48x48 images ends with the
        // 48x48 one (2304 > 1024).
        if (!image.isNull() && image.width() * image.height() > best.width() * best.height()) best = image;
    }
    return QPixmap::fromImage(best);
}

}  // namespace

QPixmap LoadBlockJpeg(int index)
{
    return decode(blockData("jpg" + std::to_string(index)), "JPEG");
}

QPixmap LoadBlockBitmap(int index)
{
    return decode(blockData("bmp" + std::to_string(index)), "BMP");
}

QPixmap LoadBlockIcon(int index)
{
    return decode(blockData("ico" + std::to_string(index)), "ICO");
}

bool LoadBlockWmf(int index)
{
    return !blockData("wmf" + std::to_string(index)).empty();
}

std::string LoadBlockLicense()
{
    return blockData("license0");
}

void showPayloadPicture(const std::string& extension, int index, std::initializer_list<QLabel*> views)
{
    QPixmap picture;
    bool metafile = false;
    const std::string family = pictureFamily("picture" + extension);
    if (family == "jpg") {
        picture = LoadBlockJpeg(index);
    } else if (family == "bmp") {
        picture = LoadBlockBitmap(index);
    } else if (family == "ico") {
        picture = LoadBlockIcon(index);
    } else if (family == "wmf") {
        metafile = LoadBlockWmf(index);
    }
    // When the block is not a metafile and decoding gave a null pixmap, the views keep whatever
    // they showed before.
    for (QLabel* view : views) {
        if (metafile) {
            view->setText(kMetafilePlaceholder);
            view->setAlignment(Qt::AlignCenter);
            view->setWordWrap(true);
            view->setFrameShape(QFrame::Box);
        } else if (!picture.isNull()) {
            view->setPixmap(picture);
        }
    }
}

}  // namespace fardel
