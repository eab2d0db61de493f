/*
 * Checks a region kept as a list of rectangles: what adding, cutting, uniting and moving leave in
 * the list, and in which order. Regions are built through add and read back through rects(), and
 * whole lists are compared, so a changed order fails just as a wrong rectangle does. The bounds
 * are checked beside the list because they have to shrink and move with it.
 */
#include "port/RectRegion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<QRect> rectsOf(const RectRegion& region) { return region.rects(); }

// Adds in list order, so a rectangle that another one in the list holds is already gone from the
// region returned.
RectRegion regionOf(std::initializer_list<QRect> rects)
{
    RectRegion region;
    for (const QRect& r : rects)
        region.add(r);
    return region;
}

} // namespace

TEST(RectRegion, AddingKeepsOnlyRectanglesNoOtherHolds)
{
    // In the fifth case {0,0,50,50} holds the first two, which end at 10 and 15, but not the one
    // at 100. It goes to the end of the list, and the bounds run to 100 + 10 = 110.
    struct Case {
        const char* name;
        std::vector<QRect> added;
        std::vector<QRect> expected;
        QRect bounds;
    } cases[] = {
        { "a held rectangle adds nothing", { QRect(0, 0, 100, 100), QRect(10, 10, 20, 20) }, { QRect(0, 0, 100, 100) }, QRect(0, 0, 100, 100) },
        { "a holding rectangle replaces", { QRect(10, 10, 20, 20), QRect(0, 0, 100, 100) }, { QRect(0, 0, 100, 100) }, QRect(0, 0, 100, 100) },
        { "width 0 is ignored", { QRect(0, 0, 0, 10) }, {}, QRect(0, 0, 0, 0) },
        { "height 0 is ignored", { QRect(5, 5, 10, 10), QRect(0, 0, 10, 0) }, { QRect(5, 5, 10, 10) }, QRect(5, 5, 10, 10) },
        { "held ones go, others stay in order",
          { QRect(0, 0, 10, 10), QRect(5, 5, 10, 10), QRect(100, 100, 10, 10), QRect(0, 0, 50, 50) },
          { QRect(100, 100, 10, 10), QRect(0, 0, 50, 50) }, QRect(0, 0, 110, 110) },
        { "overlapping ones are both kept", { QRect(0, 0, 10, 10), QRect(5, 5, 10, 10) },
          { QRect(0, 0, 10, 10), QRect(5, 5, 10, 10) }, QRect(0, 0, 15, 15) },
    };
    for (const Case& c : cases) {
        RectRegion region;
        for (const QRect& r : c.added)
            region.add(r);
        EXPECT_EQ(rectsOf(region), c.expected) << c.name;
        EXPECT_EQ(region.bounds(), c.bounds) << c.name;
    }
}

TEST(RectRegion, SubtractingCutsAroundTheHole)
{
    // Pieces come in the order top, bottom, left, right. Around the middle hole the top and bottom
    // strips are 100 wide and the side pieces only as high as the hole, so none overlap: 2500 +
    // 2500 + 1250 + 1250 = 10000 - 2500.
    struct Case {
        const char* name;
        std::vector<QRect> region;
        QRect cut;
        std::vector<QRect> expected;
    } cases[] = {
        { "the top half", { QRect(0, 0, 100, 100) }, QRect(0, 0, 100, 50), { QRect(0, 50, 100, 50) } },
        { "a hole in the middle", { QRect(0, 0, 100, 100) }, QRect(25, 25, 50, 50),
          { QRect(0, 0, 100, 25), QRect(0, 75, 100, 25), QRect(0, 25, 25, 50), QRect(75, 25, 25, 50) } },
        { "all of it", { QRect(10, 10, 10, 10), QRect(30, 30, 5, 5) }, QRect(0, 0, 100, 100), {} },
        { "a held one goes, a met one is cut", { QRect(0, 0, 10, 10), QRect(40, 0, 20, 10), QRect(200, 200, 5, 5) },
          QRect(0, 0, 50, 10), { QRect(50, 0, 10, 10), QRect(200, 200, 5, 5) } },
        { "outside the bounds", { QRect(0, 0, 10, 10) }, QRect(20, 20, 5, 5), { QRect(0, 0, 10, 10) } },
        { "an empty cut", { QRect(0, 0, 10, 10) }, QRect(0, 0, 0, 5), { QRect(0, 0, 10, 10) } },
    };
    for (const Case& c : cases) {
        RectRegion region;
        for (const QRect& r : c.region)
            region.add(r);
        region.subtract(c.cut);
        EXPECT_EQ(rectsOf(region), c.expected) << c.name;
    }
    RectRegion cut = regionOf({ QRect(0, 0, 100, 100) });
    cut.subtract(QRect(0, 0, 100, 50));
    EXPECT_EQ(cut.bounds(), QRect(0, 50, 100, 50)) << "bounds follow the pieces";
}

TEST(RectRegion, UniteTranslateIntersectAndReplace)
{
    RectRegion a = regionOf({ QRect(0, 0, 10, 10) });
    a.unite(regionOf({ QRect(50, 50, 10, 10), QRect(0, 0, 20, 20) }));
    // Last first: {0,0,20,20} replaces {0,0,10,10}, then {50,50,10,10}.
    EXPECT_EQ(rectsOf(a), (std::vector<QRect> { QRect(0, 0, 20, 20), QRect(50, 50, 10, 10) }));
    a.translate(5, -5);
    EXPECT_EQ(rectsOf(a), (std::vector<QRect> { QRect(5, -5, 20, 20), QRect(55, 45, 10, 10) }));
    // The moved rectangles span 5 to 65 across and -5 to 55 down, hence 60 by 60.
    EXPECT_EQ(a.bounds(), QRect(5, -5, 60, 60));
    EXPECT_TRUE(a.intersects(QRect(10, 0, 2, 2)));
    EXPECT_FALSE(a.intersects(QRect(30, 20, 10, 10))) << "inside the bounds, on no rectangle";
    EXPECT_FALSE(a.intersects(QRect(25, -5, 5, 5))) << "edges touching do not meet";

    RectRegion b = regionOf({ QRect(0, 0, 100, 100) });
    // Both cuts apply: rows 0..50 and 90..100 go, which leaves 40 rows from 50.
    b.subtract(regionOf({ QRect(0, 0, 100, 50), QRect(0, 90, 100, 10) }));
    EXPECT_EQ(rectsOf(b), (std::vector<QRect> { QRect(0, 50, 100, 40) }));

    b.setRect(QRect(1, 2, 3, 4));
    EXPECT_EQ(rectsOf(b), (std::vector<QRect> { QRect(1, 2, 3, 4) }));
    // Setting an empty rectangle empties the region; the earlier one must not stay behind.
    b.setRect(QRect(1, 2, 0, 4));
    EXPECT_TRUE(b.isEmpty());
    EXPECT_TRUE(RectRegion(QRect(0, 0, 0, 0)).isEmpty());
}
