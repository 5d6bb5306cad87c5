#include "process_info.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace tavro {

uint64_t ProcessMemoryUsed()
{
    // statm: total program size, then resident pages, both in pages.
    std::ifstream statm("/proc/self/statm");
    uint64_t sizePages = 0, residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return residentPages * uint64_t(pageSize > 0 ? pageSize : 4096);
}

void TrimWorkingSet() { malloc_trim(0); }

}  // namespace tavro
