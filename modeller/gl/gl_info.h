#pragma once

#include <string>

namespace tavro {

// The renderer string of the current context ("" without one).
std::string currentRendererName();

}  // namespace tavro
