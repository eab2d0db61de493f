#include <gtest/gtest.h>

#include "platform/ui/Geometry.h"

using namespace ui;

namespace {

TEST(GeometryText, RectanglesWriteInThePlatformsForm)
{
    EXPECT_EQ(stringFromRect(Rect(0, 0.5, 0.25, 1)), QStringLiteral("{{0, 0.5}, {0.25, 1}}"));
    EXPECT_EQ(stringFromRect(Rect(-12, 3.75, 66, 330)), QStringLiteral("{{-12, 3.75}, {66, 330}}"));
    EXPECT_EQ(stringFromRect(Rect(0.1, 0.2, 0.3, 0.7)), QStringLiteral("{{0.1, 0.2}, {0.3, 0.7}}"));
}

TEST(GeometryText, ReadingIsLenientAboutSpacesAndZeroForAnythingElse)
{
    const struct {
        const char* text;
        Rect rect;
    } cases[] = {
        { "{{0.1, 0.2}, {0.3, 0.7}}", Rect(0.1, 0.2, 0.3, 0.7) },
        { " { {1,2} , {3,4} } ", Rect(1, 2, 3, 4) },
        { "{{-5, 1e2}, {+6, 0}}", Rect(-5, 100, 6, 0) },
        { "{{1, 2}, {3}}", Rect() },
        { "{1, 2, 3, 4}", Rect() },
        { "{{a, 2}, {3, 4}}", Rect() },
        { "{{1e999, 2}, {3, 4}}", Rect() },
        { "", Rect() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rectFromString(QString::fromLatin1(c.text)), c.rect) << c.text;
}

} // namespace
