/*
 * Gives freed heap pages back to the system through glibc's malloc_trim.
 */
#include "process_info.h"

#include <malloc.h>

namespace tavro {

void TrimWorkingSet()
{
    malloc_trim(0);
}

}  // namespace tavro
