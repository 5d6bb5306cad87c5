// What the modeller asks of its own process: the resident memory it uses
// and giving unused heap pages back to the system.
#pragma once

#include <cstdint>

namespace tavro {

// Resident set size of this process in bytes (from /proc/self/statm).
// Returns 0 when the figure cannot be read.
uint64_t ProcessMemoryUsed();

// Returns freed heap memory to the system so the resident set shrinks;
// never fails.
void TrimWorkingSet();

}  // namespace tavro
