/*
 * Supplies the fixed title text of the application and its window.
 */
#include "app_info.h"

namespace tavro {

const char* applicationTitle() { return "Tavro 3D Modeller Beta 4.0"; }

}  // namespace tavro
