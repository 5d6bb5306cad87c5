// The text of rich-text licences.
#include <gtest/gtest.h>

#include "rtf_text.h"

namespace fardel {
namespace {

TEST(RtfText, KeepsTheTextAndDropsTheMarkup)
{
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
        "{\\*\\generator Writer;}\\pard\\b Licence\\b0\\par\r\n"
        "Use it \\'e0 your risk:\\tab\\{free\\}\\~\\\\ok.\\line end}";
    EXPECT_TRUE(looksLikeRtf(rtf));
    EXPECT_FALSE(looksLikeRtf("Plain licence"));
    EXPECT_EQ(rtfToText(rtf), "Licence\nUse it \xe0 your risk:\t{free} \\ok.\nend");
}

// Each input is cut mid-escape or mid-word, closes groups it never opened, or nests 5000 deep. The
// result holds only the text before the cut, and nothing inside a skipped group that never closes.
TEST(RtfText, BadInputNeverReadsPastTheEnd)
{
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
    } cases[] = {
        {"cut escape", "{\\rtf1 a\\'4", "a"},
        {"cut word", "{\\rtf1 a\\pa", "a"},
        {"lone backslash", "{\\rtf1 a\\", "a"},
        {"unbalanced close", "}}a}", "a"},
        {"unclosed skip", "{\\rtf1 {\\fonttbl x", ""},
        {"deep nesting", std::string(5000, '{') + "x" + std::string(5000, '}'), "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rtfToText(c.rtf), c.text);
    }
}

}  // namespace
}  // namespace fardel
