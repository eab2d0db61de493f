#include "tests/browser/pages/PageTestSupport.h"

#include "browser/tabbar/TabView.h"

using namespace pagetest;

namespace {

// Animations whose owners go before they end, as at quit: the tab strip while
// a closed tab slides away, the address bar while its field slides into and
// out of editing, a page manager during the push between two pages. The
// clock then runs the animations' ends, which must leave the owners alone.
class OwnersGone : public PageTest {
protected:
    platform::RefPtr<AddressbarController> addressbar()
    {
        platform::RefPtr<AddressbarController> bar(new AddressbarController());
        bar->createView();
        return bar;
    }
};

TEST_F(OwnersGone, AnimationsThatEndAfterTheirOwnerLeaveItAlone)
{
    auto strip = platform::makeRef<TabView>(ui::Rect(0, 0, 768, 38));
    for (int i = 0; i < 2; ++i)
        strip->insertItem(platform::makeRef<TabViewItem>(ui::Rect(0, 0, 244, 38), TabPadding { 24, 12, 20, 9 }), -1, false);
    strip->removeItemByIndex(0, 0, true);

    ui::View* toolbar = bus->getController(QStringLiteral("Toolbar"))->theView();
    rootView->addSubview(platform::RefPtr<ui::View>(toolbar));
    platform::RefPtr<AddressbarController> ending = addressbar();
    ASSERT_TRUE(ending->textField()->becomeFirstResponder());
    advance(0.4);
    ASSERT_TRUE(ending->gotoButton());
    ASSERT_TRUE(ending->textField()->resignFirstResponder());
    platform::RefPtr<AddressbarController> beginning = addressbar();
    ASSERT_TRUE(beginning->textField()->becomeFirstResponder());

    auto container = platform::makeRef<ui::View>(rootView->bounds());
    rootView->addSubview(container);
    auto manager = std::make_unique<PageManager>(container.get());
    manager->addNewPageWithUrl(QStringLiteral("http://a.test/"), -1, false, 0);
    manager->addNewPageWithUrl(QStringLiteral("http://b.test/"), -1, false, 0);
    manager->setActivePage(0, true);

    strip = nullptr;
    ending = nullptr;
    beginning = nullptr;
    manager.reset();
    advance(1.0);
    // The Go buttons left the toolbar with their bars.
    for (const auto& view : toolbar->subviews())
        EXPECT_FALSE(dynamic_cast<ui::Button*>(view.get()) && static_cast<ui::Button*>(view.get())->tag() == AddressbarController::Go);
}

} // namespace
