// The wizard's pictures from the payload, by family: "jpg", "bmp", "wmf" or
// "ico" + index (0 the big picture, 1 the small one).
#pragma once

#include <QPixmap>
#include <string>

class QLabel;

namespace fardel {

// The decoded picture of block family + index; a null pixmap when the block
// is absent, empty or not a picture of that kind.
QPixmap LoadBlockJpeg(int index);
QPixmap LoadBlockBitmap(int index);
QPixmap LoadBlockIcon(int index);
// Metafiles cannot be drawn here: true when the block is present and not
// empty, so the view can say so.
bool LoadBlockWmf(int index);
// The bytes of block "license0"; empty when absent.
std::string LoadBlockLicense();

// The text shown in a view whose picture is a metafile.
inline constexpr const char* kMetafilePlaceholder = "cannot show this picture";

// Puts the picture chosen by `extension` (case-sensitive: ".jpg", ".jpeg",
// ".bmp", ".wmf", ".emf", ".ico") with `index` into each view; views stay
// empty for any other extension or a missing block.
void showPayloadPicture(const std::string& extension, int index, std::initializer_list<QLabel*> views);

}  // namespace fardel
