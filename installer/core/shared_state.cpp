/*
 * Definitions of the shared globals, each empty until something assigns it.
 */
#include "shared_state.h"

namespace fardel {

std::string SetupGuid;
std::string FileFormat;
std::string BigImageExt;
std::string SmallImageExt;

}  // namespace fardel
