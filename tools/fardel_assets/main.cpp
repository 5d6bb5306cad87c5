// fardel_assets icon <out.ico>
//     draws the builder's icon at every shipped size.
// fardel_assets rsrc <out.bin> <icon.ico> [--lang N] [--first-id N] [--extra]
//     builds a ".rsrc" resource table holding the .ico's images (ids counting
//     up from --first-id, default 1) and the icon group "MAINICON" in language
//     --lang (default 0); --extra adds an unrelated resource (type 16, id 1).
// fardel_assets wizard <out.bmp>
//     draws the big wizard picture of the modeller's setup (164 x 314).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "exe_mod.h"
#include "ico_file.h"
#include "icon_art.h"
#include "wizard_art.h"
#include "resource_table.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: fardel_assets icon <out.ico>\n"
                 "       fardel_assets rsrc <out.bin> <icon.ico> [--lang N] [--first-id N] [--extra]\n"
                 "       fardel_assets wizard <out.bmp>\n");
    return 2;
}

int buildTable(int argc, char** argv)
{
    if (argc < 4) return usage();
    std::uint32_t language = 0, firstId = 1;
    bool extra = false;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--extra") {
            extra = true;
        } else if ((option == "--lang" || option == "--first-id") && i + 1 < argc) {
            const auto value = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            (option == "--lang" ? language : firstId) = value;
        } else {
            return usage();
        }
    }
    std::string ico;
    try {
        fardel::LoadFileToString(argv[3], ico);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fardel_assets: %s\n", e.what());
        return 1;
    }
    const auto images = fardel::parseIco(ico);
    if (!images) {
        std::fprintf(stderr, "fardel_assets: %s is not an icon file\n", argv[3]);
        return 1;
    }
    fardel::ResourceTable table;
    std::vector<std::uint16_t> ids;
    for (const auto& image : *images) {
        ids.push_back(static_cast<std::uint16_t>(firstId + ids.size()));
        table.entries.push_back(
            {fardel::kRtIcon, fardel::ResourceName::fromId(ids.back()), language, image.data});
    }
    table.entries.push_back({fardel::kRtGroupIcon, fardel::ResourceName::fromText("MAINICON"), language,
                             fardel::buildGroupDirectory(*images, ids)});
    if (extra)
        table.entries.push_back({16, fardel::ResourceName::fromId(1), language, "Fardel resource table"});
    return writeFile(argv[2], fardel::serializeResourceTable(table)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "icon") {
        return writeFile(argv[2], fardel::buildIco(fardel::assets::parcelIconSet())) ? 0 : 1;
    }
    if (command == "rsrc") return buildTable(argc, argv);
    if (command == "wizard") return writeFile(argv[2], fardel::assets::drawWizardPicture(164, 314)) ? 0 : 1;
    return usage();
}
