// Pictures of the builder window: its built-in previews and icon, previews of
// chosen files, and the small icons of the file list.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <string_view>

namespace fardel {

// The preview shown until a big (tall) or small (square) wizard picture is chosen.
QPixmap builtinPreview(QSize size, bool big);

// The builder's own icon: the "MAINICON" group of the program image's
// resource table, or a drawn stand-in when the image has none.
QIcon builtinIcon(std::string_view programImage);

// A picture file decoded for a preview; a null pixmap when it cannot be
// decoded.  Metafiles (".wmf", ".emf") get a drawn placeholder.
QPixmap previewOfFile(const QString& file, QSize size);

// The desktop icon theme's small icon for a file.
QIcon smallFileIcon(const QString& file);

}  // namespace fardel
