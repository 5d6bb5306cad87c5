// Giving the modeller's unused heap pages back to the system (the resident
// memory figure itself is ProcessMemoryUsed in status_bar.h).
#pragma once

namespace tavro {

// Returns freed heap memory to the system so the resident set shrinks;
// never fails.
void TrimWorkingSet();

}  // namespace tavro
