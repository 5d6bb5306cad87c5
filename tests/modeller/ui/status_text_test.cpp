/*
 * Checks the status bar texts: triangle and vertex counts summed over elements 0 to LastElement,
 * the processed-triangle count taken from LastPickHit, and memory in K with comma grouping.
 */
#include "status_text.h"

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
    // Each element's faces_num is divided by 3: 12 / 3 + 30 / 3 = 4 + 10 = 14, while vertices
    // simply add, 8 + 12 = 20.
    EXPECT_EQ(statusPanelText(s, 0, 0), "Triangles: 14");
    EXPECT_EQ(statusPanelText(s, 1, 0), "Vertex: 20");
    EXPECT_EQ(statusPanelText(s, 2, 0), "Processed Triangles: 57");

    // Round(7 / 3) = 2; elements above LastElement are not counted.
    s.live(0).faces_num = 7;
    s.LastElement = 0;
    EXPECT_EQ(statusPanelText(s, 0, 0), "Triangles: 2");
    EXPECT_EQ(statusPanelText(s, 1, 0), "Vertex: 8");
}

TEST(StatusText, MemoryInKibiBytesGroupedWithOneOptionalDecimal)
{
    struct Case {
        double kib;
        const char* text;
    };
    // The decimal is printed only when the tenths are not zero, so 1024 shows no ".0".
    const Case cases[] = {
        {0, "Memory used: 0 K"},
        {999.94, "Memory used: 999.9 K"},
        {1024, "Memory used: 1,024 K"},
        {12345.6, "Memory used: 12,345.6 K"},
        {154104.25, "Memory used: 154,104.2 K"},  // ties to even
        {1234567.0, "Memory used: 1,234,567 K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatMemoryUsed(c.kib), c.text);
    }
    Scene s;
    // The last argument here is in bytes: 2,097,152 / 1024 = 2,048 K.
    EXPECT_EQ(statusPanelText(s, 3, 2048 * 1024), "Memory used: 2,048 K");
}

}  // namespace
}  // namespace tavro
