// The .ico reader and the icon-group directory reader on arbitrary bytes: a
// file that parses must write back to a file that parses the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ico_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)fardel::groupDirectoryIds(bytes);
    const auto images = fardel::parseIco(bytes);
    if (!images) return 0;
    const auto again = fardel::parseIco(fardel::buildIco(*images));
    if (!again || again->size() != images->size()) std::abort();
    for (std::size_t i = 0; i < images->size(); ++i) {
        if ((*again)[i].data != (*images)[i].data || (*again)[i].bitCount != (*images)[i].bitCount)
            std::abort();
    }
    const std::vector<std::uint16_t> ids(images->size(), 50);
    const auto group = fardel::groupDirectoryIds(fardel::buildGroupDirectory(*images, ids));
    if (!group || *group != ids) std::abort();
    return 0;
}
