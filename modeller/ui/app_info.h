#pragma once

namespace tavro {

// The application and main window title.
const char* applicationTitle();

}  // namespace tavro
