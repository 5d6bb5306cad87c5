/*
 * Returns the current context's GL renderer string, or an empty string when glGetString gives
 * null.
 */
#include "gl_info.h"

#include "gl_headers.h"

namespace tavro {

std::string currentRendererName()
{
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

}  // namespace tavro
