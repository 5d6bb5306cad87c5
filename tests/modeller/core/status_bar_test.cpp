/*
 * Checks the status bar texts. Panels 0 to 2 give triangle, vertex and pick-hit counts summed over
 * elements 0 to LastElement. Panel 3 formats the byte count passed in as kibibytes with thousands
 * grouping.
 */
#include "status_bar.h"

#include <gtest/gtest.h>

namespace tavro {
namespace {

TEST(StatusText, SumsOverElements)
{
    Scene s;
    s.Geospheres.assign(2, std::vector<TGeosphera>(3));
    s.live(0).faces_num = 12;
    s.live(0).vertices_num = 8;
    s.live(1).faces_num = 30;
    s.live(1).vertices_num = 12;
    s.LastElement = 1;
    s.LastPickHit = 57;
    // Triangles is Round((12 + 30) / 3) = 14 and Vertex is 8 + 12; panel 2 shows LastPickHit as it
    // stands.
    EXPECT_EQ(StatusPanelText(s, 0, 0), "Triangles: 14");
    EXPECT_EQ(StatusPanelText(s, 1, 0), "Vertex: 20");
    EXPECT_EQ(StatusPanelText(s, 2, 0), "Processed Triangles: 57");

    // Round(7 / 3) = 2; elements above LastElement are not counted.
    s.live(0).faces_num = 7;
    s.LastElement = 0;
    EXPECT_EQ(StatusPanelText(s, 0, 0), "Triangles: 2");
    EXPECT_EQ(StatusPanelText(s, 1, 0), "Vertex: 8");
}

TEST(StatusText, MemoryInKibiBytesGroupedWithOneOptionalDecimal)
{
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    // 962 / 1024 is about 0.94, shown as .9, and 614 / 1024 is about 0.6; an exact multiple such
    // as 1024 K shows no decimal at all.
    const Case cases[] = {
        {1023 * 1024 + 962, "Memory used: 1,023.9 K"},
        {1024 * 1024, "Memory used: 1,024 K"},
        {uint64_t(12345) * 1024 + 614, "Memory used: 12,345.6 K"},
        {uint64_t(1234567) * 1024, "Memory used: 1,234,567 K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MemoryUsedText(c.bytes), c.text);
    }
    Scene s;
    EXPECT_EQ(StatusPanelText(s, 3, 2048 * 1024), "Memory used: 2,048 K");
}

}  // namespace
}  // namespace tavro
