// Byte counts as the builder and the setup show them: "1.5 KB", "59.26 MB".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fardel {

// A byte count as "#.## GB", "#.## MB", "#.## KB" or "#.## bytes", by the
// thresholds strictly above 1073741824, 1048576 and 1024: at most two
// decimals, rounded half away from zero, trailing zeros and a bare separator
// dropped, `decimalSeparator` between the whole and the decimals.
//   1024 -> "1024 bytes", 1536 -> "1.5 KB", 1048577 -> "1 MB", 0 -> "0 bytes"
std::string FormatByteSize(std::int64_t count, std::string_view decimalSeparator);

// The same with the decimal separator of the process's numeric locale.
std::string FormatByteSize(std::int64_t count);

}  // namespace fardel
