/*
 * Checks the floating page-turn column: where a stored place puts it, when it shows, how far it
 * can be dragged and what its buttons do. Places are stored as fractions of the page area, so the
 * tests convert between fractions and points in both directions. Defaults are written before
 * launch(), and the later steps act through bus messages or simulated touches.
 */
#include "tests/browser/PanelTestSupport.h"

#include "browser/pageturn/PageTurnViewController.h"

using namespace paneltest;

namespace {

class PageTurn : public PanelTest {
protected:
    PageTurn() : PanelTest({ "PageTurn" }, { &PageTurnViewController::registerControllerClass }) { }
    ui::View* column() { return bus->getController(QStringLiteral("PageTurn"))->theView(); }
    // Tag 0 is also the column's own: look among its buttons only.
    ui::View* button(int tag)
    {
        // Looks at direct subviews alone and gives null when none has the tag.
        for (const auto& v : column()->subviews()) {
            if (v->tag() == tag)
                return v.get();
        }
        return nullptr;
    }
};

TEST_F(PageTurn, PlacementAnchorsToTheNearerEdges)
{
    // The size stays 49 by 138 whatever size is stored; the stored size matters through the far
    // edges. With 0.8 + 0.1 the right edge sits at 0.9, so x is 642.2 in a 768 wide area and 872.6
    // in a 1024 wide one. In the last case 1.4 * 500 - 49 = 651 would leave the area, so x becomes
    // 451.
    const struct {
        const char* stored;
        ui::Size area;
        ui::Rect frame;
    } cases[] = {
        { "", { 768, 945 }, { 768 - 49, 945 * 0.25 - 69, 49, 138 } },
        // Left and top halves: the fraction is the left and top edge.
        { "{{0.1, 0.2}, {0.0638, 0.146}}", { 768, 945 }, { 76.8, 189, 49, 138 } },
        // Right and bottom halves: the right and bottom edges keep their fraction, any size.
        { "{{0.8, 0.7}, {0.1, 0.2}}", { 768, 945 }, { 0.9 * 768 - 49, 0.9 * 945 - 138, 49, 138 } },
        { "{{0.8, 0.7}, {0.1, 0.2}}", { 1024, 689 }, { 0.9 * 1024 - 49, 0.9 * 689 - 138, 49, 138 } },
        // Beyond the far edges of a smaller area: pulled back.
        { "{{0.9, 0.9}, {0.5, 0.5}}", { 500, 400 }, { 500 - 49, 400 - 138, 49, 138 } },
    };
    for (const auto& c : cases) {
        const ui::Rect r = PageTurnViewController::placeFor(QLatin1String(c.stored), c.area);
        // Products of fractions are compared with a tolerance, while the size is fixed and must
        // match exactly.
        EXPECT_NEAR(r.x(), c.frame.x(), 1e-6) << c.stored;
        EXPECT_NEAR(r.y(), c.frame.y(), 1e-6) << c.stored;
        EXPECT_EQ(r.size(), c.frame.size()) << c.stored;
    }
}

TEST_F(PageTurn, HiddenUntilSwitchedOnThenShownAtItsPlace)
{
    ui::UserDefaults::standard().setObject(QStringLiteral("{{0.1, 0.2}, {0.0638, 0.146}}"), QStringLiteral("PageTurn_Location"));
    launch();
    ASSERT_TRUE(column());
    EXPECT_EQ(column()->superview(), pageArea());
    EXPECT_TRUE(column()->isHidden());
    // The column is placed even while hidden: 0.1 of a 768 wide area is 76.8.
    EXPECT_NEAR(column()->frame().x(), 76.8, 1e-6);
    auto show = CommandMessage::make(QStringLiteral("Any.showHidePanel"));
    show->set(QStringLiteral("showOrHide"), true);
    bus->handleMessage(show, QStringLiteral("PageTurn"));
    EXPECT_FALSE(column()->isHidden());
    EXPECT_NEAR(column()->frame().y(), 0.2 * pageArea()->bounds().height(), 1e-6);
    ASSERT_TRUE(button(PageTurnViewController::PageDown));
    // The button is centred across the column, (49 - 33) / 2 = 8, and ends 7.5 above its bottom
    // edge, 138 - 97.5 - 33.
    EXPECT_EQ(button(PageTurnViewController::PageDown)->frame(), ui::Rect(8, 97.5, 33, 33));
}

TEST_F(PageTurn, DragsStopAtEveryEdgeAndStoreFractions)
{
    ui::UserDefaults::standard().setBool(true, QStringLiteral("ShowPageTurnBtn"));
    launch();
    ASSERT_FALSE(column()->isHidden());
    const ui::Size area = pageArea()->bounds().size();
    // Each drag starts where the previous one ended, so the order of the rows matters. They go to
    // the top left corner, along to the right edge, down to the bottom, and then 100 back both
    // ways, which shows that a column at the edge still moves freely.
    const struct {
        ui::Point by;
        ui::Point origin;
    } cases[] = {
        { { -2000, -2000 }, { 0, 0 } },
        { { 3000, 0 }, { area.width() - 49, 0 } },
        { { 0, 3000 }, { area.width() - 49, area.height() - 138 } },
        { { -100, -100 }, { area.width() - 149, area.height() - 238 } },
    };
    for (const auto& c : cases) {
        // Worked out anew for each row because the button moves with the column.
        const ui::Point from = at(button(PageTurnViewController::Move), ui::Point(16, 16));
        driver->drag(from, from + c.by);
        EXPECT_EQ(column()->frame().topLeft(), c.origin) << c.by.x() << "," << c.by.y();
        const ui::Rect stored = ui::rectFromString(ui::UserDefaults::standard().stringForKey(QStringLiteral("PageTurn_Location")));
        EXPECT_NEAR(stored.x(), c.origin.x() / area.width(), 1e-9);
        EXPECT_NEAR(stored.y(), c.origin.y() / area.height(), 1e-9);
        // At the far edge the stored origin and size add up to 1, for example 719 / 768 + 49 /
        // 768, so the slack covers rounding alone.
        EXPECT_LE(stored.right(), 1.0 + 1e-9);
        EXPECT_LE(stored.bottom(), 1.0 + 1e-9);
    }
}

TEST_F(PageTurn, ButtonsPageTheActivePage)
{
    ui::UserDefaults::standard().setBool(true, QStringLiteral("ShowPageTurnBtn"));
    launch();
    pages().openHomePage();
    pages().addNewPageWithUrl(QStringLiteral("http://two.test/"), -1, false, 0);
    // Drops the entries made by opening the two pages, leaving those the taps cause.
    loads.clear();
    driver->tap(at(button(PageTurnViewController::PageDown), ui::Point(16, 16)));
    driver->tap(at(button(PageTurnViewController::PageUp), ui::Point(16, 16)));
    // A tap on the move button without a drag must page nothing, so the expected list has two
    // entries for three taps.
    driver->tap(at(button(PageTurnViewController::Move), ui::Point(16, 16)));
    drain();
    // The second page was opened in the foreground, so both entries must carry its tag and not the
    // start page's.
    const QString tag = QString::number(pages().currentPage()->webProperty()->tag());
    EXPECT_EQ(loads, QStringList({ tag + " down", tag + " up" }));
}

} // namespace
