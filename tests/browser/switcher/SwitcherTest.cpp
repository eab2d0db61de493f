/*
 * Exercises the page switcher's card strip on its own: placement, snapshots, taps, drags and
 * closing. openPages() has to come before open(), which builds the cards for the pages present,
 * lays them out and lets the opening settle. Tests then act mostly through the input driver and
 * check the card geometry, the page manager's list and the messages sent. Leaving is judged by the
 * hide request the switcher sends, not by its removal.
 */
#include "tests/browser/PanelTestSupport.h"

#include "browser/switcher/ThumbnailView.h"
#include "platform/ui/Application.h"

using namespace paneltest;

namespace {

class Switcher : public PanelTest {
protected:
    Switcher() : PanelTest({}, {}) { }
    void SetUp() override
    {
        PanelTest::SetUp();
        launch();
    }
    void TearDown() override
    {
        // A test may end before open(), so the pointer can be null; otherwise the view is taken
        // out before the base goes down.
        if (switcher)
            switcher->removeFromSuperview();
        switcher = nullptr;
        PanelTest::TearDown();
    }
    // The home page and count - 1 visited pages; the given page active.
    void openPages(int count, int active)
    {
        pages().openHomePage();
        for (int i = 1; i < count; ++i) {
            pages().addNewPageWithUrl(QStringLiteral("http://p%1.test/").arg(i), -1, true, 0);
            page(i)->webProperty()->setTitle(QStringLiteral("Page %1").arg(i));
        }
        // The visited pages were opened in the background, so the active one is chosen by command
        // afterwards.
        command(QStringLiteral("PageManager.setActivePage"), { { QStringLiteral("index"), active } });
    }
    void open()
    {
        switcher = platform::makeRef<ThumbnailView>();
        rootView->addSubview(switcher);
        switcher->sizeChanged();
        driver->wait(0.4);
        // Messages from opening are dropped, so activations() counts from zero.
        log.clear();
    }
    ThumbnailGroupView* card(int i) { return switcher->viewArray()[size_t(i)].get(); }
    ui::Point cardCentre(int i) { return at(card(i)->snapshotImageView(), ui::Point(100, 100)); }
    int activations() { return logOf("Toolbar:PageManager.didSetActivePage").size(); }
    bool askedToLeave()
    {
        // A message without showOrHide reads as true and so does not count; para must be this very
        // switcher.
        MessagePtr m = lastMessage(QStringLiteral("Any.showHidePanel"));
        return m && !m->get<bool>(QStringLiteral("showOrHide"), true) && m->get<ui::View*>(QStringLiteral("para")) == switcher.get();
    }
    static platform::RefPtr<ui::Image> picture()
    {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return ui::Image::imageWithQImage(image);
    }
    platform::RefPtr<ThumbnailView> switcher;
};

TEST_F(Switcher, OpensWithTheActivePageInTheMiddle)
{
    openPages(15, 7);
    open();
    ASSERT_EQ(switcher->viewArray().size(), 15u);
    // One empty slot at each end lets the first and last card reach the middle: 15 + 2 = 17. Card
    // i therefore starts at (i + 1) * 256 and is centred at offset i * 256, with three slots
    // across 768 points.
    EXPECT_EQ(switcher->scrollView()->contentSize().width(), 17 * 256);
    EXPECT_EQ(switcher->scrollView()->contentOffset(), ui::Point(7 * 256, 0));
    const double top = switcher->bgView()->frame().y();
    EXPECT_EQ(card(7)->frame(), ui::Rect(8 * 256, top + 20, 256, 391));
    EXPECT_EQ(card(8)->transform(), ui::scaleTransform(0.8, 0.8));
    EXPECT_EQ(card(7)->titleLabel()->text(), QStringLiteral("Page 7"));
    EXPECT_EQ(card(7)->urlLabel()->text(), QStringLiteral("http://p7.test/"));
    EXPECT_EQ(card(0)->urlLabel()->text(), QString()); // an internal page
    EXPECT_EQ(switcher->pageControl()->numberOfPages(), 15);
    EXPECT_EQ(switcher->pageControl()->currentPage(), 7);
    EXPECT_EQ(switcher->viewWithTag(ThumbnailView::kContentButtonTag)->frame().size(), switcher->scrollView()->contentSize());

    // Rotated: landscape cards, still in order, the active one in the middle.
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft);
    rootView->setFrame(ui::Rect(0, 0, 1024, 768));
    switcher->sizeChanged();
    // A third of 1024 is 341 in whole points, so the offset becomes 7 * 341 = 2387.
    EXPECT_EQ(switcher->scrollView()->contentOffset(), ui::Point(7 * 341, 0));
    EXPECT_EQ(card(3)->frame().width(), 341 * 0.8);
    EXPECT_EQ(card(7)->frame(), ui::Rect(8 * 341, switcher->bgView()->frame().y() + 39, 341, 292));
    EXPECT_EQ(card(7)->snapshotImageView()->frame(), ui::Rect(10, 50, 322, 224));
    // The orientation belongs to the shared application, so it is put back for the tests that
    // follow.
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
}

TEST_F(Switcher, HoldsAtMostFiveSnapshots)
{
    openPages(15, 0);
    open();
    for (int i = 0; i < 15; ++i)
        switcher->didThumbnailReady(*pages().getPage(i), picture());
    // Delivering pictures drops none here; the limit shows once the strip scrolls.
    EXPECT_EQ(switcher->heldSnapshots(), 15);
    // Between slots the nearer one is the centre: (x + w / 2) / w.
    switcher->scrollView()->setContentOffset(ui::Point(6 * 256 + 130, 0));
    // The offset 1536 + 130 = 1666 gives (1666 + 128) / 256, just over 7, so card 7 is the centre
    // and two on each side, 5 to 9, keep their pictures.
    EXPECT_LE(switcher->heldSnapshots(), 5);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(bool(card(i)->snapshotImageView()->image()), i >= 5 && i <= 9) << i;
}

TEST_F(Switcher, TapsChooseAndLeave)
{
    openPages(3, 1);
    open();
    driver->tap(cardCentre(2));
    driver->wait(0.1);
    EXPECT_EQ(pages().currentPageIndex(), 1);
    // 0.1 seconds is too early and 0.25 is enough: the single tap waits so that a second one can
    // still make it a double tap.
    driver->wait(0.15);
    EXPECT_EQ(pages().currentPageIndex(), 2);
    EXPECT_EQ(activations(), 1);
    driver->wait(0.4);
    EXPECT_EQ(switcher->scrollView()->contentOffset(), ui::Point(2 * 256, 0));
    EXPECT_FALSE(askedToLeave());
    // The active card: out without a command.
    driver->tap(cardCentre(2));
    driver->wait(0.6);
    EXPECT_EQ(activations(), 1);
    EXPECT_TRUE(askedToLeave());
    EXPECT_EQ(switcher->alpha(), 0);
}

TEST_F(Switcher, DoubleTapActivatesOnceAndLeaves)
{
    openPages(3, 0);
    open();
    driver->tap(cardCentre(1), 2);
    driver->wait(0.6);
    EXPECT_EQ(pages().currentPageIndex(), 1);
    EXPECT_EQ(activations(), 1);
    EXPECT_TRUE(askedToLeave());
}

TEST_F(Switcher, TapBesideThePanelLeaves)
{
    openPages(2, 0);
    open();
    driver->tap(ui::Point(400, switcher->bgView()->frame().y() - 30));
    driver->wait(0.4);
    EXPECT_TRUE(askedToLeave());
}

TEST_F(Switcher, CardDraggedOffClosesItsPage)
{
    openPages(3, 1);
    open();
    const ui::Point from = cardCentre(0);
    driver->drag(from, from - ui::Point(0, 600));
    driver->wait(0.4);
    EXPECT_EQ(pages().pageCount(), 2);
    EXPECT_EQ(urls(), QStringList({ "http://p1.test/", "http://p2.test/" }));
    ASSERT_EQ(switcher->viewArray().size(), 2u);
    EXPECT_EQ(switcher->scrollView()->contentSize().width(), 4 * 256);
    // The same page stays active, in the middle.
    EXPECT_EQ(pages().currentPageIndex(), 0);
    // The active page was index 1 and is now 0, so the centre offset drops from 256 to 0.
    EXPECT_EQ(switcher->scrollView()->contentOffset(), ui::Point(0, 0));
    EXPECT_EQ(card(0)->frame(), ui::Rect(256, switcher->bgView()->frame().y() + 20, 256, 391));
    EXPECT_EQ(card(1)->transform(), ui::scaleTransform(0.8, 0.8));
    EXPECT_FALSE(askedToLeave());
    // A short drag brings the card back.
    const ui::Rect before = card(0)->frame();
    driver->drag(cardCentre(0), cardCentre(0) + ui::Point(0, 60));
    driver->wait(0.4);
    EXPECT_EQ(card(0)->frame(), before);
    EXPECT_EQ(pages().pageCount(), 2);
}

TEST_F(Switcher, TheLastHomePageCannotBeDraggedOut)
{
    openPages(1, 0);
    open();
    // No close button means the page may not be closed, and the drag of 600 points must obey the
    // same rule.
    EXPECT_FALSE(card(0)->closeButton());
    const ui::Rect before = card(0)->frame();
    driver->drag(cardCentre(0), cardCentre(0) - ui::Point(0, 600));
    driver->wait(0.4);
    EXPECT_EQ(card(0)->frame(), before);
    EXPECT_EQ(pages().pageCount(), 1);
}

TEST_F(Switcher, ClosingTheOnlyVisitedPageLeaves)
{
    openPages(1, 0);
    // The visit turns the start page into one that can be closed, unlike in the test above.
    page(0)->visit(QStringLiteral("http://only.test/"));
    open();
    ASSERT_TRUE(card(0)->closeButton());
    driver->tap(at(card(0)->closeButton(), ui::Point(20, 20)));
    driver->wait(0.4);
    EXPECT_TRUE(askedToLeave());
    // The list does not stay empty: after the close there is one page again, and it is a home
    // page.
    EXPECT_EQ(pages().pageCount(), 1);
    EXPECT_TRUE(pages().getPageProperty(0)->isHomePage());
}

TEST_F(Switcher, StaleReadyIndexIsIgnored)
{
    openPages(3, 0);
    open();
    // This reference keeps the agent alive after its page is closed, so a late picture can still
    // be delivered with index -1.
    AgentPtr closed(pages().getPage(2));
    command(QStringLiteral("PageManager.closePage"), { { QStringLiteral("index"), 2 } });
    ASSERT_EQ(closed->index(), -1);
    switcher->didThumbnailReady(*closed, picture());
    // A page opened after the switcher: no card for its index.
    IWebViewAgent* late = pages().addNewPageWithUrl(QStringLiteral("http://late.test/"), -1, true, 0);
    // After the close two pages are left, so the new ones get 2 and 3; index 3 is past the cards.
    late = pages().addNewPageWithUrl(QStringLiteral("http://later.test/"), -1, true, 0);
    ASSERT_EQ(late->index(), 3);
    switcher->didThumbnailReady(*late, picture());
    EXPECT_EQ(switcher->heldSnapshots(), 1); // the active page's own capture
    switcher->didThumbnailReady(*pages().getPage(1), picture());
    EXPECT_TRUE(card(1)->snapshotImageView()->image());
}

} // namespace
