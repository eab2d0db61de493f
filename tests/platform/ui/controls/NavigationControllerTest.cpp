/*
 * Pushes, pops and replaces pages in a NavigationController and checks the bar, the toolbar, the
 * page frames and the order of the callbacks. The pages and the navigation delegate write to the
 * same Calls list, so their calls can be compared in one sequence. The fixture shows the
 * controller with a root page titled "Bookmarks" and then empties the list, so each test sees just
 * the calls it causes. Buttons are pressed with real taps through InputDriver.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/NavigationItem.h"

#include <gtest/gtest.h>

#include "GuiApp.h"

namespace {

using namespace ui;
using Calls = std::vector<std::string>;

// A page that notes its four appearance calls under its name. The name is also its title, which
// the bar, the back button and the delegate's entries use.
class Page : public ViewController {
public:
    Page(const char* name, Calls& log) : m_name(name), m_log(log) { setTitle(name); }
    void viewWillAppear(bool) override { m_log.push_back(m_name + ".willAppear"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + ".didAppear"); }
    void viewWillDisappear(bool) override { m_log.push_back(m_name + ".willDisappear"); }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + ".didDisappear"); }

private:
    std::string m_name;
    Calls& m_log;
};

// Writes the delegate's calls into the pages' list, which shows where they fall between the
// appearance calls.
struct Shows : NavigationControllerDelegate {
    Calls& log;
    explicit Shows(Calls& l) : log(l) { }
    void willShowViewController(NavigationController&, ViewController& c, bool) override { log.push_back("willShow " + c.title().toStdString()); }
    void didShowViewController(NavigationController&, ViewController& c, bool) override { log.push_back("didShow " + c.title().toStdString()); }
};

class NavigationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls_test::ensureGuiApp();
        platform::Clock::useTestClock();
        GestureDispatcher::install();
        window = makeRef<Window>(Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        root = makeRef<Page>("Bookmarks", log);
        nav = makeRef<NavigationController>(root);
        nav->setDelegate(&shows);
        window->addSubview(RefPtr<View>(nav->view()));
        // The view was added to the window by hand, so the test also makes the appearance calls
        // that tell the controller it is on screen.
        nav->viewWillAppear(false);
        nav->viewDidAppear(false);
        log.clear();
        driver = std::make_unique<InputDriver>(*window);
    }
    void TearDown() override { platform::Clock::useRealClock(); }
    void tap(View* v) { driver->tap(v->convertPointToView(v->bounds().center(), nullptr)); }

    Calls log;
    // Holds a reference to log, so it has to be declared after it.
    Shows shows { log };
    RefPtr<Window> window;
    RefPtr<Page> root;
    RefPtr<NavigationController> nav;
    std::unique_ptr<InputDriver> driver;
};

TEST_F(NavigationControllerTest, PushAndTheBackButtonReportInOrder)
{
    auto folder = makeRef<Page>("News", log);
    nav->pushViewController(folder, true);
    // The push is animated, yet nothing waits here: the owner, the title, the back button and the
    // frame must be right as soon as the call returns.
    EXPECT_EQ(folder->navigationController(), nav.get());
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "News");
    ASSERT_NE(nav->navigationBar()->backView(), nullptr);
    // The back button carries the title of the page it leads to, not of the one on show.
    EXPECT_EQ(static_cast<Button*>(nav->navigationBar()->backView())->currentTitle(), "Bookmarks");
    EXPECT_EQ(folder->view()->frame(), Rect(0, NavigationBar::Height, 768, nav->view()->bounds().height() - NavigationBar::Height));

    tap(nav->navigationBar()->backView());
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_EQ(folder->navigationController(), nullptr);
    // Each change gives six entries: willShow, the leaving page's and then the new page's "will"
    // call, their "did" calls in the same order, and didShow. The push must be complete before the
    // pop begins.
    EXPECT_EQ(log, (Calls { "willShow News", "Bookmarks.willDisappear", "News.willAppear", "Bookmarks.didDisappear",
                            "News.didAppear", "didShow News", "willShow Bookmarks", "News.willDisappear",
                            "Bookmarks.willAppear", "News.didDisappear", "Bookmarks.didAppear", "didShow Bookmarks" }));
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr); // the root stays
}

TEST_F(NavigationControllerTest, BarAndToolbarItemsAreShownAndTriggered)
{
    int edits = 0, folders = 0;
    NavigationItem& item = navigationItemOf(*root);
    item.setRightBarButtonItem(makeRef<BarButtonItem>("Edit", BarButtonItemStyle::Bordered, [&](BarButtonItem& b) {
        ++edits;
        // Changes the item from inside its own action, while the tap is still being handled; the
        // bar has to pick up the new title.
        b.setTitle("Complete");
    }));
    auto create = makeRef<BarButtonItem>("CreateFolder", BarButtonItemStyle::Bordered, [&](BarButtonItem&) { ++folders; });
    auto bookmark = makeRef<BarButtonItem>("CreateBookmark", BarButtonItemStyle::Bordered);
    // The flexible space takes up the width the two buttons leave, so create stays at the left
    // edge and bookmark ends at 758.
    item.setToolbarItems({ create, makeRef<BarButtonItem>(BarButtonSystemItem::FlexibleSpace), bookmark });
    nav->setToolbarHidden(false);

    ASSERT_NE(nav->navigationBar()->rightView(), nullptr);
    EXPECT_EQ(nav->navigationBar()->rightView()->frame().right(), 768 - 5);
    tap(nav->navigationBar()->rightView());
    EXPECT_EQ(edits, 1);
    // Asks the bar for the view again instead of keeping the old pointer, so the check holds even
    // if the title change made a new button.
    EXPECT_EQ(static_cast<Button*>(nav->navigationBar()->rightView())->currentTitle(), "Complete");

    Toolbar* bar = nav->toolbar();
    EXPECT_EQ(bar->viewForItem(create.get())->frame().left(), 10);
    EXPECT_EQ(bar->viewForItem(bookmark.get())->frame().right(), 768 - 10); // pushed right by the space
    tap(bar->viewForItem(create.get()));
    EXPECT_EQ(folders, 1);
    // The page gives up room for the toolbar, so its bottom edge stops where the toolbar starts.
    EXPECT_EQ(root->view()->frame().bottom(), nav->view()->bounds().height() - Toolbar::Height);
}

TEST_F(NavigationControllerTest, ReplacingTheStackShowsTheNewTop)
{
    auto files = makeRef<Page>("Files", log);
    // A view that belongs to no navigation item, placed straight on the bar; the tag lets the test
    // find it after the stack has changed.
    auto seg = makeRef<View>(Rect(400, 5, 200, 35));
    seg->setTag(100);
    nav->navigationBar()->addSubview(seg);
    nav->setViewControllers({ files }, true);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // The replaced root must lose both its link to the controller and its place in the view tree.
    // With a single page left, there is no back button either.
    EXPECT_EQ(root->navigationController(), nullptr);
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(nav->navigationBar()->backView(), nullptr);
    EXPECT_EQ(nav->navigationBar()->viewWithTag(100), seg.get()); // added views stay on the bar
    EXPECT_EQ(log.front(), "willShow Files");
}

} // namespace
