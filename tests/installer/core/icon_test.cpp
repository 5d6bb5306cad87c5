// .ico files, the resource table, and ChangeIcon on ELF files.
#include <gtest/gtest.h>

#include <algorithm>

#include "elf_file.h"
#include "elf_fixture.h"
#include "exe_mod.h"
#include "ico_file.h"
#include "icon_changer.h"
#include "payload.h"
#include "resource_table.h"
#include "sandbox.h"

namespace fardel {
namespace {

// `count` small images whose bytes tell them apart by `seed`.
std::vector<IconImage> images(int count, char seed)
{
    // Image i gets width and height 16 * (i + 1), so sizes run 16, 32, 48 and so on, and its data
    // is 10 + i copies of seed + i, so every image differs in both size and bytes.
    std::vector<IconImage> out;
    for (int i = 0; i < count; ++i) {
        IconImage image;
        // The cast to uint8_t holds sizes up to i = 14 (240); a sixteenth image would wrap to 0,
        // which is why the tests stay at four images or fewer.
        image.width = image.height = static_cast<std::uint8_t>(16 * (i + 1));
        image.planes = 1;
        image.bitCount = 32;
        // With seed 'a' and i = 2 this gives twelve 'c' bytes, the value the Ico test expects for
        // the third parsed image.
        image.data = std::string(10 + i, static_cast<char>(seed + i));
        out.push_back(image);
    }
    return out;
}

ResourceTable tableOf(std::string_view file)
{
    const auto section = findUnloadedSection(file, ".rsrc");
    // A missing ".rsrc" section is recorded as a test failure, but the helper still returns an
    // empty table so later checks fail on their own values instead of crashing.
    EXPECT_TRUE(section.has_value());
    if (!section) return {};
    // A table that does not parse also becomes an empty table, so groupIds then returns no ids and
    // iconData returns "<missing>".
    return parseResourceTable(file.substr(section->offset, section->size)).value_or(ResourceTable{});
}

// The image ids of the group "MAINICON" in `language`; empty when there is none.
std::vector<std::uint16_t> groupIds(const ResourceTable& table, std::uint32_t language)
{
    // groupTable writes the group as "MAINICON", so finding it here under "mainicon" relies on
    // names comparing without regard to case.
    for (const Resource& r : table.entries) {
        if (r.type == kRtGroupIcon && r.language == language && r.name == ResourceName::fromText("mainicon"))
            return groupDirectoryIds(r.data).value_or(std::vector<std::uint16_t>{});
    }
    return {};
}

std::string iconData(const ResourceTable& table, std::uint16_t id, std::uint32_t language)
{
    for (const Resource& r : table.entries) {
        if (r.type == kRtIcon && r.language == language && r.name == ResourceName::fromId(id)) return r.data;
    }
    // This sentinel can never equal image data built by images(), so an absent icon shows up in a
    // failure message as a readable value.
    return "<missing>";
}

// Builds count icons with ids firstId, firstId + 1 and so on, a "MAINICON" group listing those
// ids, and last an unrelated type-16 resource in language 1033 that every change must leave alone.
ResourceTable groupTable(int count, std::uint16_t firstId, std::uint32_t language)
{
    ResourceTable table;
    const auto imgs = images(count, 'k');
    std::vector<std::uint16_t> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back(static_cast<std::uint16_t>(firstId + i));
        table.entries.push_back({kRtIcon, ResourceName::fromId(ids.back()), language, imgs[i].data});
    }
    table.entries.push_back(
        {kRtGroupIcon, ResourceName::fromText("MAINICON"), language, buildGroupDirectory(imgs, ids)});
    // Because this entry is pushed last, a two-image table has it at index 3, which the round-trip
    // test reads.
    table.entries.push_back({16, ResourceName::fromId(1), 1033, "version info"});
    return table;
}

TEST(Ico, ParsesWhatItWritesAndRejectsEveryTruncation)
{
    const std::string ico = buildIco(images(3, 'a'));
    const auto parsed = parseIco(ico);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 3u);
    EXPECT_EQ((*parsed)[2].data, std::string(12, 'c'));
    EXPECT_EQ((*parsed)[1].width, 32);
    // Every prefix shorter than the whole file must be refused, from the empty string up to a cut
    // inside the last image's bytes.
    for (std::size_t n = 0; n < ico.size(); ++n) EXPECT_FALSE(parseIco(ico.substr(0, n)).has_value()) << n;

    // Each corruption changes one byte: the reserved word at 0, the type at 2 (2 marks a cursor),
    // the low byte of the image count at 4 (3 becomes 0), and byte 20, inside the first directory
    // entry's data offset, which moves that offset far past the end of the file.
    struct Corruption {
        const char* what;
        std::size_t at;
        char value;
    } corruptions[] = {
        {"reserved", 0, 1}, {"type cursor", 2, 2}, {"no images", 4, 0}, {"offset outside", 20, 0x7f}};
    for (const auto& c : corruptions) {
        SCOPED_TRACE(c.what);
        std::string bad = ico;
        // Each corruption starts again from an intact copy, so only one byte differs per check.
        bad[c.at] = c.value;
        EXPECT_FALSE(parseIco(bad).has_value());
    }
}

// In the second case the 4-byte field at offset 1 blanks bytes 1 to 4, leaving 0x01 as the low
// byte of the first word and 0x02 as the high byte of the third: 0x0001 + 0x0200 = 0x0201, plus
// length 6.
TEST(ChangeIcon, ChecksumIsTheFoldedWordSumPlusLength)
{
    // Words 0xFFFF, 0x0001, the field (counted as zero), a last odd byte 0x07:
    // 0xFFFF + 0x0001 + 0x0007 = 0x10007, folded 0x0008, plus 9 bytes = 17.
    const std::string file("\xFF\xFF\x01\x00\xAA\xBB\xCC\xDD\x07", 9);
    EXPECT_EQ(imageChecksum(file, 4), 17u);
    // A field at an odd offset zeroes the halves of two words.
    EXPECT_EQ(imageChecksum(std::string("\x01\x10\x10\x10\x10\x02", 6), 1), 0x0201u + 6);
}

TEST(ResourceTable, RoundTripsAndRejectsTruncation)
{
    const ResourceTable table = groupTable(2, 7, 0);
    const std::string bytes = serializeResourceTable(table);
    // The serialized table is padded to a multiple of 16 bytes.
    EXPECT_EQ(bytes.size() % 16, 0u);
    const auto back = parseResourceTable(bytes);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->entries.size(), 4u);
    EXPECT_EQ(groupIds(*back, 0), (std::vector<std::uint16_t>{7, 8}));
    EXPECT_EQ(back->entries[3].data, "version info");
    // Only cuts inside the header and the four entry records must be refused; longer prefixes are
    // not checked here.
    for (std::size_t n = 0; n < kResourceHeaderSize + 4 * kResourceEntrySize; ++n)
        EXPECT_FALSE(parseResourceTable(bytes.substr(0, n)).has_value()) << n;
}

// One id scenario: the table before the change, how many images the new icon has, and the ids the
// neutral "MAINICON" group must list afterwards.
struct IdCase {
    const char* name;
    ResourceTable before;
    int newImages;
    std::vector<std::uint16_t> expected;
};

TEST(ChangeIcon, ChoosesIdsAndKeepsOtherResources)
{
    // In the second case the language-1033 group keeps ids 51 and 52, so new neutral ids start at
    // 50, skip both and continue at 53 and 54; in the last case only id 70 is reused, and 71 and
    // 72 must disappear.
    const IdCase cases[] = {
        {"no group: ids from 50", ResourceTable{}, 2, {50, 51}},
        {"group in another language only: kept, ids skip its images",
         groupTable(2, 51, 1033),
         3,
         {50, 53, 54}},
        {"neutral group: ids reused in order, then counted on", groupTable(2, 60, 0), 3, {60, 61, 62}},
        {"neutral group with fewer new images", groupTable(3, 70, 0), 1, {70}},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case wraps its table in a fresh test ELF, and changeIconInImage edits that string
        // in place.
        std::string file = test::makeElf(serializeResourceTable(c.before));
        ASSERT_TRUE(changeIconInImage(file, "MAINICON", buildIco(images(c.newImages, 'n'))));
        const ResourceTable after = tableOf(file);
        EXPECT_EQ(groupIds(after, 0), c.expected);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(iconData(after, c.expected[i], 0), std::string(10 + i, static_cast<char>('n' + i)));
        // Everything of another language or type is still there, unchanged.
        for (const Resource& r : c.before.entries) {
            // Neutral icons and groups are the ones the change replaces, so only the other
            // resources are checked for survival.
            if (r.language == 0 && (r.type == kRtIcon || r.type == kRtGroupIcon)) continue;
            EXPECT_TRUE(std::any_of(after.entries.begin(), after.entries.end(), [&](const Resource& a) {
                return a.type == r.type && a.name == r.name && a.language == r.language && a.data == r.data;
            }));
        }
        // The old neutral images beyond the new count are gone.
        const auto icons = std::count_if(after.entries.begin(), after.entries.end(), [](const Resource& r) {
            return r.type == kRtIcon && r.language == 0;
        });
        EXPECT_EQ(static_cast<std::size_t>(icons), c.expected.size());
    }
}

TEST(ChangeIcon, ReusesIdsOnASecondChange)
{
    // The only group here is in language 1033, so the first change makes a new neutral group and
    // the second must reuse that group's ids.
    std::string file = test::makeElf(serializeResourceTable(groupTable(1, 9, 1033)));
    ASSERT_TRUE(changeIconInImage(file, "MAINICON", buildIco(images(3, 'a'))));
    const auto first = groupIds(tableOf(file), 0);
    // The lowercase name must reach the same group that "MAINICON" created.
    ASSERT_TRUE(changeIconInImage(file, "mainicon", buildIco(images(3, 'x'))));
    EXPECT_EQ(groupIds(tableOf(file), 0), first);
    // images(3, 'x') gives its third image twelve 'x' + 2 bytes, that is twelve 'z'.
    EXPECT_EQ(iconData(tableOf(file), first[2], 0), std::string(12, 'z'));
}

TEST(ChangeIcon, MovesEverythingBehindTheSectionAndStoresTheChecksum)
{
    std::string file = test::makeElf(serializeResourceTable(groupTable(1, 50, 0)));
    // The three payload blocks are appended after the ELF image, so a growing ".rsrc" section must
    // move them along with ".tail".
    for (int i = 0; i < 3; ++i) AppendBlock("YourFile" + std::to_string(i), std::string(1000 + i, 'p'), file);
    ASSERT_TRUE(changeIconInImage(file, "MAINICON", buildIco(images(4, 'q'))));
    const auto tail = findUnloadedSection(file, ".tail");
    ASSERT_TRUE(tail.has_value());
    // The moved ".tail" section must stay at an 8-byte boundary.
    EXPECT_EQ(tail->offset % 8, 0u);
    EXPECT_EQ(file.substr(tail->offset, tail->size), test::kTailContents);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(blockDataIn(file, "YourFile" + std::to_string(i)), std::string(1000 + i, 'p'));
    const auto section = findUnloadedSection(file, ".rsrc");
    // The checksum field lies inside the ".rsrc" section at kResourceChecksumOffset, and its
    // stored value must equal the word sum taken with that field counted as zero.
    EXPECT_EQ(storedChecksum(file), imageChecksum(file, section->offset + kResourceChecksumOffset));

    // Shrinking moves the later bytes back again.
    ASSERT_TRUE(changeIconInImage(file, "MAINICON", buildIco(images(1, 'r'))));
    // After the one-image change shrinks the table, ".tail" and the last block must still be read
    // back intact.
    EXPECT_EQ(file.substr(findUnloadedSection(file, ".tail")->offset, 16), test::kTailContents);
    EXPECT_EQ(blockDataIn(file, "YourFile2"), std::string(1002, 'p'));
}

TEST(ChangeIcon, RefusesBadInputAndLeavesTheFileAlone)
{
    const std::string ico = buildIco(images(1, 'a'));
    const std::string elf = test::makeElf(serializeResourceTable(groupTable(1, 50, 0)));
    std::string nobitsNames = elf;
    // Offset 40 holds e_shoff in a 64-bit ELF header, section headers are 64 bytes each, and
    // sh_type sits 4 bytes into one; 8 there is SHT_NOBITS.
    writeLe(nobitsNames, readU64(elf, 40) + 4 * 64 + 4, 8, 4);  // section 4's type
    struct Case {
        const char* name;
        std::string file;
        std::string ico;
    } cases[] = {
        {"not an ELF file", "MZ\x90\x00 windows program", ico},
        {"no resource table", test::makeElf("not a table at all"), ico},
        {"unreadable icon", elf, "not an icon"},
        {"empty icon", elf, ""},
        // The section names' table behind ".rsrc" is NOBITS, so it does not
        // move with the rest: the new table would no longer be found.
        {"names table of type NOBITS", nobitsNames, buildIco(images(4, 'b'))},
    };
    // Each refusal must leave the bytes exactly as given, which is compared just below.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.file;
        EXPECT_FALSE(changeIconInImage(file, "MAINICON", c.ico));
        EXPECT_EQ(file, c.file);
    }

    test::TempFolder folder;
    const auto exe = folder.write("setup", elf);
    // The icon path was never written, so reading the icon fails and the executable must stay byte
    // for byte as it was.
    EXPECT_FALSE(ChangeIcon(exe, "MAINICON", folder.file("My Icon")));
    EXPECT_EQ(test::readFile(exe), elf);
    // A missing executable is refused without creating a file at its name.
    EXPECT_FALSE(ChangeIcon(folder.file("missing"), "MAINICON", folder.write("a.ico", ico)));
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

// ChangeIcon writes the new executable beside the old one; a link planted at
// any name there is never written through, and the executable keeps its mode.
TEST(ChangeIcon, NeverWritesThroughALinkBesideTheExecutable)
{
    test::TempFolder folder;
    const std::string elf = test::makeElf(serializeResourceTable(groupTable(1, 50, 0)));
    const auto exe = folder.write("setup", elf);
    std::filesystem::permissions(exe, std::filesystem::perms(0751));
    const auto outside = folder.write("outside", "keep me");
    // The link sits at "setup.fardel-icon~" beside "setup" and points at a file that must keep its
    // contents.
    std::filesystem::create_symlink(outside, folder.file("setup.fardel-icon~"));
    ASSERT_TRUE(ChangeIcon(exe, "MAINICON", folder.write("a.ico", buildIco(images(2, 'a')))));
    EXPECT_EQ(test::readFile(outside), "keep me");
    // symlink_status does not follow links, so this shows that "setup" ended up a plain file and
    // not the planted link.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(exe)));
    EXPECT_EQ(groupIds(tableOf(test::readFile(exe)), 0).size(), 2u);
    // Mode 0751 set before the change must still be the mode afterwards.
    EXPECT_EQ(std::filesystem::status(exe).permissions(), std::filesystem::perms(0751));
}

}  // namespace
}  // namespace fardel
