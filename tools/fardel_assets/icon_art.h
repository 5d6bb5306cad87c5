// The builder's icon: a brown parcel tied with string, drawn at any size.
#pragma once

#include <string>
#include <vector>

#include "ico_file.h"

namespace fardel::assets {

// One 32-bit icon image (BITMAPINFOHEADER, BGRA rows bottom-up, AND mask) of
// the parcel at size x size pixels, 1 <= size <= 255.
IconImage drawParcelIcon(int size);

// The parcel at every size the builder ships (16, 24, 32, 48, 64).
std::vector<IconImage> parcelIconSet();

}  // namespace fardel::assets
