// The big wizard picture of the modeller's setup: a shaded sphere on a
// blue-to-dark band, as a 24-bit BMP file.
#pragma once

#include <string>

namespace fardel::assets {

// A BMP file (BITMAPFILEHEADER, BITMAPINFOHEADER, BGR rows bottom-up, rows
// padded to 4 bytes) of width x height pixels.
std::string drawWizardPicture(int width, int height);

}  // namespace fardel::assets
