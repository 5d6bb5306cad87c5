// The installer benchmarks' input files: the folder FARDEL_BENCH_FILES names
// (the comparison scripts fill it with 200 x 1 MB of random bytes), or 200
// files of 1 MB made here in a scratch folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fardel::bench {

inline constexpr int kFiles = 200;
inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// Fills the buffer with xorshift bytes from `seed` (incompressible, repeatable).
inline void fillRandom(std::string& buffer, std::uint64_t seed)
{
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i + 8 <= buffer.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(buffer.data() + i, &x, 8);
    }
}

// The input files, sorted by path; made in scratch/inputs unless FARDEL_BENCH_FILES is set.
inline std::vector<std::filesystem::path> inputFiles(const std::filesystem::path& scratch)
{
    namespace fs = std::filesystem;
    fs::path folder;
    if (const char* given = std::getenv("FARDEL_BENCH_FILES")) {
        folder = given;
    } else {
        folder = scratch / "inputs";
        fs::create_directory(folder);
        std::string data(kMiB, '\0');
        for (int i = 0; i < kFiles; ++i) {
            fillRandom(data, static_cast<std::uint64_t>(i));
            std::ofstream(folder / ("file" + std::to_string(i) + ".bin"), std::ios::binary)
                .write(data.data(), kMiB);
        }
    }
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder)) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace fardel::bench
