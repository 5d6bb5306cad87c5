// Finding every "SO!#" and "EO!#" in a byte range, fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fardel {

// Appends to `starts` / `ends` the positions p in [from, to) where
// image[p..p+4) is "SO!#" / "EO!#" (the 4 bytes must lie inside the image).
// Returns false, leaving the vectors in an unspecified state, when more than
// `limit` positions would be recorded in total.
bool scanMarkers(std::string_view image, std::size_t from, std::size_t to, std::vector<std::uint64_t>& starts,
                 std::vector<std::uint64_t>& ends, std::size_t limit);

}  // namespace fardel
