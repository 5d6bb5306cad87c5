// The modeller's data-file generators.  Each generator file registers
// itself with one static `AssetRegistrar`; `assetgen <program folder>` runs
// them all.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavro::assetgen {

// Writes its files into the folder; returns false (after printing why) on failure.
using AssetWriter = std::function<bool(const std::filesystem::path& folder)>;

struct AssetGenerator {
    std::string name;
    AssetWriter write;
};

std::vector<AssetGenerator>& registry();

struct AssetRegistrar {
    AssetRegistrar(std::string name, AssetWriter write)
    {
        registry().push_back({std::move(name), std::move(write)});
    }
};

// Writes `bytes` to `path` unless the file already holds exactly them, so a
// rebuild leaves unchanged data files (and their times) alone.
bool writeFileIfChanged(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tavro::assetgen
