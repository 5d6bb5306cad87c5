// assetgen <folder>: writes every data file the modeller reads from its
// program folder (default model, brush pictures, blank texture, pictures).
#include <cstdio>
#include <fstream>
#include <iterator>

#include "asset_registry.h"

namespace tavro::assetgen {

// A function-local static is built on its first call, so AssetRegistrar objects in other files'
// static initialisers can push into it whatever order those files are initialised in.
std::vector<AssetGenerator>& registry()
{
    static std::vector<AssetGenerator> generators;
    return generators;
}

bool writeFileIfChanged(const std::filesystem::path& path, const std::string& bytes)
{
    {
        // The whole old content is compared first, so an unchanged file is never opened for
        // writing; a missing or unreadable file falls through to the write.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes) return true;
        }
    }
    // The bytes go to a sibling .tmp file that is renamed over the target only after a successful
    // write, so a failed write leaves the target untouched.
    auto tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::fprintf(stderr, "assetgen: cannot rename %s: %s\n", tmp.c_str(), ec.message().c_str());
    return !ec;
}

}  // namespace tavro::assetgen

// Exit status is 2 for wrong usage, 1 when any generator failed and 0 otherwise; every generator
// runs even after an earlier one fails.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen <program folder>\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    // This overload throws filesystem_error when the folder cannot be created.
    std::filesystem::create_directories(folder);
    bool ok = true;
    for (const auto& gen : tavro::assetgen::registry()) {
        if (!gen.write(folder)) {
            std::fprintf(stderr, "assetgen: %s failed\n", gen.name.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
