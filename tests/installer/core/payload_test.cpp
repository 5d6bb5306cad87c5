// PayloadBlocks on plain byte strings and on the indexed PayloadImage.
#include <gtest/gtest.h>

#include <random>

#include "payload.h"

namespace fardel {
namespace {

using namespace std::string_literals;

// Builds the bytes a block is expected to have, as the tests read them: "SO!#", the name as given,
// a 0xB6 byte, the raw data, "EO!#" and the name again. Callers pass the name already upper-cased,
// so block("JPG0", "") is "SO!#JPG0\xB6EO!#JPG0".
std::string block(const std::string& upperName, const std::string& data)
{
    return "SO!#" + upperName + "\xB6"s + data + "EO!#" + upperName;
}

TEST(Payload, BlockBytesAreMarkersAroundRawData)
{
    std::string image = "ELF";
    // The s suffix keeps the embedded NUL, so the data is three bytes; a plain literal would stop
    // at the NUL and give only "a".
    AppendBlock("YourFile0", "a\0b"s, image);
    EXPECT_EQ(image, "ELF" + block("YOURFILE0", "a\0b"s));
    // Only a..z change case; other bytes (0xE9 here) stay as they are.
    EXPECT_EQ(upperAscii("scriptFile0_\xE9z"), "SCRIPTFILE0_\xE9Z");
    std::string unchanged = "x";
    // An empty name appends nothing at all, not even markers.
    AppendBlock("", "data", unchanged);
    EXPECT_EQ(unchanged, "x");
}

// One lookup case; data is checked only when found is true.
struct LookupCase {
    const char* name;
    std::string image;
    std::string lookup;
    bool found;
    std::string data;
};

TEST(Payload, LookupFollowsTheFirstOccurrenceRule)
{
    const std::string head =
        "\x7f"
        "ELF...program bytes...";
    // These cases pin down one rule. The block starts at the first occurrence of its upper-cased
    // start marker anywhere in the image. Its data runs to the first end marker in the whole
    // image. When that end marker is missing, or lies before the data, the data is empty but the
    // block still counts as found.
    const LookupCase cases[] = {
        {"names ignore ASCII case", head + block("SCRIPTFILE0", "script"), "scriptFILE0", true, "script"},
        {"absent name", head + block("YOURFILE0", "x"), "YourFile1", false, ""},
        {"block 1 before block 10", head + block("YOURFILE1", "one") + block("YOURFILE10", "ten"),
         "YourFile1", true, "one"},
        {"block 10 after block 1", head + block("YOURFILE1", "one") + block("YOURFILE10", "ten"),
         "YourFile10", true, "ten"},
        // The end marker of block 10 begins with the end marker of block 1.
        {"block 1 after block 10", head + block("YOURFILE10", "ten") + block("YOURFILE1", "one"), "YourFile1",
         true, ""},
        {"name appended twice", head + block("LICENSE0", "first") + block("LICENSE0", "second"), "license0",
         true, "first"},
        {"empty data", head + block("JPG0", ""), "jpg0", true, ""},
        {"start marker without end marker", head + "SO!#ICO1\xB6" + "dangling", "ico1", true, ""},
        {"program bytes holding an end marker", head + "EO!#BMP0" + block("BMP0", "picture"), "bmp0", true,
         ""},
        // A packed setup inside a file block: its own blocks are found inside it.
        {"packed file holding its own name's end marker",
         head + block("YOURFILE0", "setup" + block("YOURFILE0", "inner")), "YourFile0", true,
         "setupSO!#YOURFILE0\xB6inner"},
        {"packed file holding blocks, later name",
         head + block("YOURFILE0", "setup" + block("SCRIPTFILE0", "inner")) + block("SCRIPTFILE0", "outer"),
         "scriptFile0", true, "inner"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case goes through both the plain scan and the indexed image, and the two must
        // agree.
        const auto plain = blockDataIn(c.image, c.lookup);
        PayloadImage indexed;
        indexed.assign(c.image);
        const auto span = indexed.findBlock(c.lookup);
        ASSERT_EQ(plain.has_value(), c.found);
        ASSERT_EQ(span.has_value(), c.found);
        if (!c.found) continue;
        EXPECT_EQ(std::string(*plain), c.data);
        // The span holds offsets into the image, so the data is cut back out of c.image.
        EXPECT_EQ(c.image.substr(span->dataBegin, span->dataEnd - span->dataBegin), c.data);
    }
}

TEST(Payload, DeleteRemovesTheFirstBlockOnly)
{
    const std::string head = "program";
    std::string image = head + block("YOURFILE0", "first") + block("YOURFILE0", "second");
    // Names match case-insensitively here too, and only the first of the two equal blocks goes.
    DeleteBlock("yourfile0", image);
    EXPECT_EQ(image, head + block("YOURFILE0", "second"));
    DeleteBlock("YourFile0", image);
    EXPECT_EQ(image, head);
    DeleteBlock("YourFile0", image);  // absent: unchanged
    EXPECT_EQ(image, head);

    std::string dangling = head + "SO!#X\xB6" + "no end";
    // A start marker with no end marker is left in place, though a lookup of it reports a found
    // block with empty data.
    DeleteBlock("x", dangling);
    EXPECT_EQ(dangling, head + "SO!#X\xB6" + "no end");
}

// The index must give exactly what the plain scan gives, whatever happens to
// the image: random appends, deletions and byte writes with marker-rich data.
TEST(Payload, IndexedImageMatchesThePlainScan)
{
    // The fixed seed makes every run replay the same sequence of operations.
    std::mt19937 rng(7);
    // Some names prefix one another once case is ignored, and one holds the 0xB6 separator byte
    // itself.
    const std::string names[] = {"a", "A1", "a10", "YourFile1", "YourFile10", "x\xB6y"};
    // Marker pieces and name fragments, so random data, appends and byte writes keep forming and
    // breaking markers.
    const std::string pieces[] = {"SO!#", "EO!#", "A", "1", "0", "\xB6", "O!#", "zz", "YOURFILE1"};
    auto pick = [&](auto& list) -> const std::string& { return list[rng() % std::size(list)]; };
    for (int round = 0; round < 40; ++round) {
        std::string plain;
        PayloadImage image;
        for (int step = 0; step < 60; ++step) {
            switch (rng() % 4) {
                case 0: {
                    std::string data;
                    for (int k = rng() % 5; k > 0; --k) data += pick(pieces);
                    const std::string& name = pick(names);
                    AppendBlock(name, data, plain);
                    AppendBlock(name, data, image);
                    // One append in eight replaces the image with its own released bytes, so later
                    // lookups also run on an index built afresh.
                    if (rng() % 8 == 0) image.assign(image.release());  // a fresh, unindexed image
                    break;
                }
                case 1: {
                    const std::string& piece = pick(pieces);
                    plain += piece;
                    image.append(piece);
                    break;
                }
                case 2: {
                    const std::string& name = pick(names);
                    DeleteBlock(name, plain);
                    DeleteBlock(name, image);
                    break;
                }
                default:
                    // setByte needs an offset inside the image, so this step is skipped while the
                    // image is empty.
                    if (!plain.empty()) {
                        const std::size_t at = rng() % plain.size();
                        // Only the first byte of a piece is written: S, E, A, 1, 0, 0xB6, O, z or
                        // Y.
                        const char value = pick(pieces)[0];
                        plain[at] = value;
                        image.setByte(at, value);
                    }
            }
            // The bytes are compared after every step, before the lookups.
            ASSERT_EQ(image.bytes(), plain);
            for (const std::string& name : names) {
                const auto expected = findBlockIn(plain, name);
                const auto got = image.findBlock(name);
                ASSERT_EQ(expected.has_value(), got.has_value()) << name;
                if (!expected) continue;
                EXPECT_EQ(expected->blockBegin, got->blockBegin);
                EXPECT_EQ(expected->dataEnd, got->dataEnd);
                EXPECT_EQ(expected->endMarkerAt, got->endMarkerAt);
            }
        }
    }
}

}  // namespace
}  // namespace fardel
