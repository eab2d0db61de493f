#include "features/appcenter/AppItemLayout.h"
#include <gtest/gtest.h>

// With room for four items a row (item 108, gaps 2, edges 8, box 480):
// perRow = 464 / 112 = 4, even = (464 - 432) / 8 = 4, rest = (480 - 4 * 116) / 2 = 8.
TEST(AppItemLayout, AFullRowsLeftoverGoesToItsOuterItemsAndTheAddItemsLeft)
{
    const struct {
        int index;
        int left;
        int right;
    } cases[] = {
        { 0, 12, 4 }, { 1, 4, 4 }, { 2, 4, 4 }, { 3, 4, 12 },
        { 4, 12, 4 }, { 5, 4, 4 }, { 7, 4, 12 }, { -1, 12, 4 },
    };
    for (const auto& c : cases) {
        const AppItemMargins m = appItemRowMargins(108, 480, c.index, 2, 8);
        EXPECT_EQ(m.left, c.left) << c.index;
        EXPECT_EQ(m.right, c.right) << c.index;
    }
    // No room for one item: no margins.
    const AppItemMargins none = appItemRowMargins(108, 100, 0, 2, 8);
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.right, 0);
}
