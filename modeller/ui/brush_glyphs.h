// Glyphs of the eight brush-picture buttons of the paint tools.
#pragma once

#include <QIcon>
#include <filesystem>

namespace tavro {

// The glyph of the button with brush index `index` (0..7): the brush
// picture programFolder / BrushFiles[index] itself, scaled to 32 x 32
// pixels; a drawn stand-in of the same kind when the picture cannot be read.
QIcon brushGlyph(const std::filesystem::path& programFolder, int index);

}  // namespace tavro
