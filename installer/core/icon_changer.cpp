#include "icon_changer.h"

#include <algorithm>
#include <set>
#include <vector>

#include "bytes_le.h"
#include "elf_file.h"
#include "exe_mod.h"
#include "ico_file.h"
#include "resource_table.h"
#include "word_sum.h"

namespace fardel {
namespace {

constexpr std::uint32_t kFirstNewId = 50;
constexpr std::uint32_t kMaxId = 0xFFFF;

struct Located {
    ElfSection section;
    ResourceTable table;
};

std::optional<Located> locateTable(std::string_view file)
{
    const auto section = findUnloadedSection(file, kResourceSectionName);
    if (!section) return std::nullopt;
    auto table = parseResourceTable(file.substr(section->offset, section->size));
    if (!table) return std::nullopt;
    return Located{*section, std::move(*table)};
}

bool isGroup(const Resource& r, const ResourceName& name)
{
    return r.type == kRtGroupIcon && r.language == kLanguageNeutral && r.name == name;
}

// Image ids for `count` images (see changeIconInImage); nothing when ids run out.
std::optional<std::vector<std::uint16_t>> chooseIds(const ResourceTable& table, const ResourceName& group,
                                                    std::size_t count)
{
    std::vector<std::uint16_t> oldIds;
    bool hadGroup = false;
    for (const Resource& r : table.entries) {
        if (!isGroup(r, group)) continue;
        hadGroup = true;
        if (auto ids = groupDirectoryIds(r.data)) oldIds = std::move(*ids);
        break;
    }
    std::set<std::uint32_t> used;
    for (const Resource& r : table.entries) {
        if (r.type == kRtIcon && r.name.isId) used.insert(r.name.id);
    }
    std::vector<std::uint16_t> ids(oldIds.begin(), oldIds.begin() + std::min(oldIds.size(), count));
    used.insert(ids.begin(), ids.end());
    std::uint32_t next =
        (hadGroup && !oldIds.empty()) ? *std::min_element(oldIds.begin(), oldIds.end()) : kFirstNewId;
    while (ids.size() < count) {
        while (next <= kMaxId && used.contains(next)) ++next;
        if (next > kMaxId) return std::nullopt;
        ids.push_back(static_cast<std::uint16_t>(next));
        used.insert(next++);
    }
    return ids;
}

// The section's new contents, padded so its size changes by a multiple of 16.
std::string padToOldSize(std::string table, std::uint64_t oldSize)
{
    const std::uint64_t size = table.size();
    const std::uint64_t padded = size >= oldSize ? oldSize + ((size - oldSize + 15) / 16) * 16
                                                 : oldSize - ((oldSize - size) / 16) * 16;
    table.resize(padded, '\0');
    return table;
}

bool readFile(const std::filesystem::path& path, std::string& data)
{
    try {
        LoadFileToString(path, data);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::uint32_t imageChecksum(std::string_view file, std::size_t fieldOffset)
{
    const std::size_t n = file.size();
    const auto* d = reinterpret_cast<const unsigned char*>(file.data());
    // Plain little-endian word sums over [from, to), both even.
    auto sumWords = [d](std::size_t from, std::size_t to) { return sumWordsLe(d + from, (to - from) / 2); };
    auto byteAt = [&](std::size_t i) -> std::uint32_t {
        if (i >= n || (i >= fieldOffset && i - fieldOffset < 4)) return 0;
        return d[i];
    };
    // The words that touch the field are summed byte by byte; the rest fast.
    const std::size_t evenEnd = n & ~std::size_t{1};
    const std::size_t fieldFrom = std::min(fieldOffset & ~std::size_t{1}, evenEnd);
    const std::size_t fieldTo = std::min((fieldOffset + 5) & ~std::size_t{1}, evenEnd);
    std::uint64_t sum = sumWords(0, fieldFrom) + sumWords(fieldTo, evenEnd);
    for (std::size_t i = fieldFrom; i < fieldTo; i += 2) sum += byteAt(i) | (byteAt(i + 1) << 8);
    if (n % 2 != 0) sum += byteAt(n - 1);
    while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + n);
}

std::optional<std::uint32_t> storedChecksum(std::string_view file)
{
    const auto located = locateTable(file);
    if (!located) return std::nullopt;
    return located->table.checksum;
}

bool updateResourceChecksum(std::string& file)
{
    const auto located = locateTable(file);
    if (!located) return false;
    const std::size_t field = located->section.offset + kResourceChecksumOffset;
    writeLe(file, field, imageChecksum(file, field), 4);
    return true;
}

bool changeIconInImage(std::string& file, std::string_view groupName, std::string_view ico)
{
    auto located = locateTable(file);
    if (!located) return false;
    const auto images = parseIco(ico);
    if (!images) return false;
    ResourceTable& table = located->table;
    const ResourceName group = ResourceName::fromText(groupName);
    const auto ids = chooseIds(table, group, images->size());
    if (!ids) return false;

    // Drop the old neutral group and its images, then add the new ones.
    std::vector<std::uint16_t> oldIds;
    for (const Resource& r : table.entries) {
        if (isGroup(r, group)) oldIds = groupDirectoryIds(r.data).value_or(std::vector<std::uint16_t>{});
    }
    std::erase_if(table.entries, [&](const Resource& r) {
        if (isGroup(r, group)) return true;
        return r.type == kRtIcon && r.language == kLanguageNeutral && r.name.isId &&
               std::find(oldIds.begin(), oldIds.end(), r.name.id) != oldIds.end();
    });
    for (std::size_t i = 0; i < images->size(); ++i) {
        // note: an id still used by an icon of another language names a second resource.
        table.entries.push_back(
            {kRtIcon, ResourceName::fromId((*ids)[i]), kLanguageNeutral, (*images)[i].data});
    }
    table.entries.push_back({kRtGroupIcon, group, kLanguageNeutral, buildGroupDirectory(*images, *ids)});

    // The change is made on a copy: a file that refuses a later step (the
    // table no longer found where the headers say) stays as it was.
    const std::string contents = padToOldSize(serializeResourceTable(table), located->section.size);
    auto changed = withSectionContents(file, located->section, contents);
    if (!changed || !updateResourceChecksum(*changed)) return false;
    file = std::move(*changed);
    return true;
}

bool ChangeIcon(const std::filesystem::path& exe, std::string_view groupName,
                const std::filesystem::path& ico)
{
    std::string file, icoBytes;
    if (!readFile(exe, file) || !readFile(ico, icoBytes)) return false;
    if (!changeIconInImage(file, groupName, icoBytes)) return false;

    // Commit: a new file beside the executable takes its name and its mode.
    try {
        ReplaceFile(exe, file, false);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace fardel
