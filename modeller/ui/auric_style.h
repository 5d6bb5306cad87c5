// The modeller's dark visual style "Auric": Fusion with a dark palette,
// gold accents and a style sheet for the tool panels.
#pragma once

#include <QColor>

class QApplication;

namespace tavro {

// Colours the window's own drawing uses.
namespace auric {
inline const QColor kDarkShadow{0x1c, 0x1c, 0x1e};  // menus, status panels, 3D view host
inline const QColor kMediumGrey{0x3a, 0x3a, 0x3c};  // background panel, progress window
inline const QColor kPanel{0x2b, 0x2b, 0x2e};       // floating tool panels
inline const QColor kGold{0xd4, 0xa8, 0x4a};        // accents
inline const QColor kText{0xf0, 0xf0, 0xf0};
}  // namespace auric

// Applies the style, palette, font and style sheet to the whole application.
void applyAuricStyle(QApplication& app);

}  // namespace tavro
