// The values the builder window and the wizard window share.
#pragma once

#include <string>

namespace fardel {

// The uninstall entry's GUID: set by the builder's Generate, by loading a
// project and by a compile that fills an empty GUID; read by the wizard.
extern std::string SetupGuid;
// The file pattern to associate ("*.dat"; "" or "*.*" for none).
extern std::string FileFormat;
// Extensions (with the dot) of the big and small wizard pictures.
extern std::string BigImageExt;
extern std::string SmallImageExt;

}  // namespace fardel
