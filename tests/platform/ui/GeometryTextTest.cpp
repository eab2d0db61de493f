/*
 * Checks the text form of rectangles in both directions: exact output that reads back to the same
 * values, and lenient reading of incomplete or odd input.
 */
#include <gtest/gtest.h>

#include "platform/ui/Geometry.h"

using namespace ui;

namespace {

TEST(GeometryText, RectangleText)
{
    const struct {
        Rect rect;
        const char* text;
    } written[] = {
        { { 0, 0.5, 0, 0.349 }, "{{0, 0.5}, {0, 0.349}}" },
        { { 719, 236.25, 49, 138 }, "{{719, 236.25}, {49, 138}}" },
        { { -10, 1e-05, 1.5, 2 }, "{{-10, 1e-05}, {1.5, 2}}" },
    };
    for (const auto& c : written) {
        EXPECT_EQ(stringFromRect(c.rect), QLatin1String(c.text));
        EXPECT_EQ(rectFromString(QLatin1String(c.text)), c.rect);
    }
    // Read leniently: the first four numbers, missing ones 0.
    const struct {
        const char* text;
        Rect rect;
    } read[] = {
        { "", { 0, 0, 0, 0 } },
        { "{{0.25, 0.75}}", { 0.25, 0.75, 0, 0 } },
        { "{{1,2},{3,4}} 5", { 1, 2, 3, 4 } },
        { "garbage", { 0, 0, 0, 0 } },
        { "{{.5, -2e1}, {+3, 4.}}", { 0.5, -20, 3, 4 } },
    };
    // Reading alone is tested here, since these texts are not what writing produces: "4." reads as
    // 4 and "-2e1" as -20.
    for (const auto& c : read)
        EXPECT_EQ(rectFromString(QLatin1String(c.text)), c.rect) << c.text;
}

} // namespace
