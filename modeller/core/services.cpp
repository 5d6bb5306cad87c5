/*
 * Returns one shared do-nothing services object, built on first call.
 */
#include "services.h"

namespace tavro {

SceneServices& silentServices()
{
    static SceneServices silent;
    return silent;
}

}  // namespace tavro
