// The input files of the installer benchmarks: the folder FARDEL_BENCH_FILES
// names (compare_makeself.sh makes 200 x 1 MB), or 200 files of 1 MB of
// pseudo-random bytes made in a scratch folder.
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

inline constexpr int kInputFiles = 200;
inline constexpr std::size_t kMiB = std::size_t{1} << 20;

// Fills the buffer with xorshift bytes of `seed` (no file compresses).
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

// The folder of input files: FARDEL_BENCH_FILES, or scratch / "inputs" filled now.
inline std::filesystem::path inputFolder(const std::filesystem::path& scratch)
{
    if (const char* given = std::getenv("FARDEL_BENCH_FILES")) return given;
    const std::filesystem::path folder = scratch / "inputs";
    std::filesystem::create_directory(folder);
    std::string data(kMiB, '\0');
    for (int i = 0; i < kInputFiles; ++i) {
        fillRandom(data, static_cast<std::uint64_t>(i));
        std::ofstream(folder / ("file" + std::to_string(i) + ".bin"), std::ios::binary)
            .write(data.data(), kMiB);
    }
    return folder;
}

// The files of a folder in name order.
inline std::vector<std::filesystem::path> filesOf(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The input files in name order, made in scratch / "inputs" unless FARDEL_BENCH_FILES is set.
inline std::vector<std::filesystem::path> inputFiles(const std::filesystem::path& scratch)
{
    return filesOf(inputFolder(scratch));
}

}  // namespace fardel::bench
