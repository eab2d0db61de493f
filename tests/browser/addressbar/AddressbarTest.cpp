/*
 * Checks the address bar inside a launched chrome: its text while resting and editing, the button
 * at its right, the progress strip, the suggestions, the "+" chooser and the frames in both
 * orientations. A test opens a page, then sends status or progress notices over the bus or acts
 * through the input driver, and reads the bar's views, the page record and the message log. SetUp
 * has a fixed order: the controller is named before the base set-up, the toolbar's view is
 * attached before the launch, and only then are the bar and the driver taken.
 */
#include "tests/browser/pages/PageTestSupport.h"
#include "browser/pages/PageNotices.h"

#include "browser/pages/PageAddress.h"
#include "browser/root/AppChrome.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TableViewCell.h"

using namespace pagetest;

namespace {

class Addressbar : public PageTest {
protected:
    void SetUp() override
    {
        realControllers.push_back(QStringLiteral("Addressbar"));
        PageTest::SetUp();
        toolbar = bus->getController(QStringLiteral("Toolbar"))->theView();
        // The driver taps at window coordinates, so the toolbar must hang in the view tree for a
        // touch to reach the bar.
        rootView->addSubview(platform::RefPtr<ui::View>(toolbar));
        bus->handleMessage(CommandMessage::make(QStringLiteral("Global.launch")));
        bar = static_cast<AddressbarController*>(bus->getController(QStringLiteral("Addressbar")).get());
        driver = std::make_unique<ui::InputDriver>(*window);
    }
    void TearDown() override
    {
        // The orientation lives in the shared Application. Without this reset a landscape test
        // would hand its frames on to the next test, also when an assertion ended it early.
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        driver.reset();
        PageTest::TearDown();
    }
    ui::TextField& field() { return *bar->textField(); }
    void beginEditing()
    {
        // A failed ASSERT leaves only this helper: the wait is skipped, but the calling test goes
        // on.
        ASSERT_TRUE(field().becomeFirstResponder());
        driver->wait(0.4);
    }
    void progress(float p, bool animation = false)
    {
        // Addressed to the bar alone. Without animation the strip's frame can be read straight
        // after the call.
        bus->handleMessage(noticeMessage(LoadProgressNotice { p, animation ? ui::Animated::Yes : ui::Animated::No }), QStringLiteral("Addressbar"));
    }
    // Both pointers are borrowed from the controllers; the fixture owns only the driver.
    ui::View* toolbar = nullptr;
    AddressbarController* bar = nullptr;
    std::unique_ptr<ui::InputDriver> driver;
};

TEST_F(Addressbar, EditingStartsFromTheFullAddressOrEmpty)
{
    pages().openHomePage();
    ASSERT_TRUE(bar->textField());
    EXPECT_EQ(bar->theView()->superview(), toolbar);
    beginEditing();
    EXPECT_TRUE(field().isEditing());
    // The home page has the internal address ext:lp:lp_navi, checked further down. The field shows
    // it as empty, so there is nothing to go to and the go button is off.
    EXPECT_EQ(field().text(), QString());
    ASSERT_TRUE(bar->gotoButton());
    EXPECT_FALSE(bar->gotoButton()->isEnabled());
    EXPECT_TRUE(logOf("Toolbar:Toolbar.showHideOthers").size() == 1);
    // An empty Return posts nothing and gives the old text back.
    log.clear();
    driver->pressKey(ui::Key::Return);
    driver->wait(0.4);
    EXPECT_FALSE(field().isEditing());
    EXPECT_TRUE(logOf("PageManager").isEmpty());
    EXPECT_EQ(pages().getPageProperty(0)->url(), QStringLiteral("ext:lp:lp_navi"));

    pages().openUrl(QStringLiteral("http://www.example.test/a?b=1"));
    pages().currentPage()->webProperty()->setProgress(1.0f);
    beginEditing();
    // At rest a finished page shows a shortened address; editing must start from the whole one,
    // with scheme and query. The "x" typed next lands at its end, giving "?b=1x".
    EXPECT_EQ(field().text(), QStringLiteral("http://www.example.test/a?b=1"));
    driver->typeText(QStringLiteral("x"));
    EXPECT_TRUE(bar->gotoButton()->isEnabled());
    driver->pressKey(ui::Key::Return);
    drain();
    EXPECT_EQ(pages().getPageProperty(0)->url(), QStringLiteral("http://www.example.test/a?b=1x"));
    driver->wait(0.4);
    EXPECT_FALSE(bar->gotoButton());
    EXPECT_EQ(field().rightView(), bar->rightButton());
}

// A touch outside the suggestions ends the edit with the page's address,
// also when the page changed meanwhile.
TEST_F(Addressbar, OutsideTouchRestoresTheCurrentAddress)
{
    pages().openUrl(QStringLiteral("http://one.test/"));
    WebProperty* p = pages().currentPage()->webProperty();
    p->setProgress(1.0f);
    // The notice carries the property itself, not a copy of its address, so sending the same
    // message again after setUrl() reports the new address.
    auto status = noticeMessage(PageStatusNotice { WebPropertyPtr(p) });
    bus->handleMessage(status);
    EXPECT_EQ(field().text(), QStringLiteral("one.test/"));
    beginEditing();
    ASSERT_TRUE(bar->predictPopover());
    EXPECT_TRUE(bar->predictPopover()->isPopoverVisible());
    driver->typeText(QStringLiteral("typed"));
    p->setUrl(QStringLiteral("http://two.test/"));
    bus->handleMessage(status);
    // A status that arrives during an edit must not overwrite the typing: the text is still the
    // old full address plus "typed". The new address shows only once the edit ends.
    EXPECT_EQ(field().text(), QStringLiteral("http://one.test/typed"));
    driver->tap(ui::Point(700, 1000));
    driver->wait(0.4);
    EXPECT_FALSE(field().isEditing());
    EXPECT_EQ(field().text(), QStringLiteral("two.test/"));
    EXPECT_FALSE(bar->predictPopover());
}

TEST_F(Addressbar, ProgressButtonAndStrip)
{
    pages().openUrl(QStringLiteral("https://s.test/x"));
    WebProperty* p = pages().currentPage()->webProperty();
    auto status = noticeMessage(PageStatusNotice { WebPropertyPtr(p) });

    // The strip is the progress times the field's 324 points in portrait, cut to a whole number:
    // 0.5 gives 162, and 0.999 gives 323.676, so 323. Only at exactly 1 does the button turn to
    // Refresh, the scheme go from the text and the strip vanish.
    const struct {
        float progress;
        int button;
        const char* text;
        double strip;
    } cases[] = {
        { 0.5f, AddressbarController::Stop, "https://s.test/x", 162 },
        { 0.999f, AddressbarController::Stop, "https://s.test/x", 323 },
        { 1.0f, AddressbarController::Refresh, "s.test/x", 0 },
    };
    for (const auto& c : cases) {
        p->setProgress(c.progress);
        bus->handleMessage(status);
        EXPECT_EQ(bar->rightButton()->tag(), c.button) << c.progress;
        EXPECT_EQ(field().text(), QString::fromLatin1(c.text)) << c.progress;
        EXPECT_EQ(bar->innerProgressView()->frame(), ui::Rect(32, 0, c.strip, 32)) << c.progress;
    }
    // The finishing report after the status shortens the address once: a
    // host with a port keeps its host.
    p->setUrl(QStringLiteral("http://127.0.0.1:8811/probe.html"));
    bus->handleMessage(status);
    progress(1.0f);
    EXPECT_EQ(field().text(), QStringLiteral("127.0.0.1:8811/probe.html"));
    p->setUrl(QStringLiteral("https://s.test/x"));
    bus->handleMessage(status);

    // Landscape: up to 466; p = 1 without animation leaves no strip.
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft);
    progress(0.5f);
    // Half of the 466 points in landscape is 233.
    EXPECT_EQ(bar->innerProgressView()->frame(), ui::Rect(32, 0, 233, 32));
    progress(1.0f, true);
    EXPECT_EQ(bar->rightButton()->tag(), AddressbarController::Refresh);
    // The button changes at once, but the strip's animated end needs time, so its width is read
    // after a wait.
    driver->wait(0.2);
    EXPECT_EQ(bar->innerProgressView()->frame().width(), 0);

    // An inactive page's status changes nothing; an internal page shows nothing.
    IWebViewAgent* back = pages().addNewPageWithUrl(QStringLiteral("http://bg.test/"), -1, true, 0);
    auto other = noticeMessage(PageStatusNotice { WebPropertyPtr(back->webProperty()) });
    bus->handleMessage(other);
    EXPECT_EQ(field().text(), QStringLiteral("s.test/x"));
    pages().openUrl(QStringLiteral("ext:lp:lp_navi"));
    bus->handleMessage(status);
    EXPECT_EQ(field().text(), QString());
    EXPECT_FALSE(bar->addtoButton()->isEnabled());
}

// The centre of a view in window coordinates (a null target view), which is what the driver's
// tap() takes.
ui::Point middleOf(const ui::View& view)
{
    return view.convertPointToView(view.bounds().center(), nullptr);
}

// The "+" opens the two-row chooser under it; each row asks its
// controller, anchored at the button, and closes the chooser; a touch
// outside closes it too.
TEST_F(Addressbar, AddToChooserRows)
{
    pages().openUrl(QStringLiteral("http://add.test/page"));
    // A seat reads "controller:message". The part before the colon picks the log to look at, and
    // the whole string must be its single entry: "MyNavi:MyNavi.add" is looked up under "MyNavi".
    const struct {
        int row;
        const char* text;
        const char* seat;
    } rows[] = {
        { 0, "AddBookmark", "BookmarkHistory:Bookmark.add" },
        { 1, "AddMyNavi", "MyNavi:MyNavi.add" },
    };
    for (const auto& r : rows) {
        // Emptied for each row, so the second is not judged by what the first one sent.
        log.clear();
        messages.clear();
        driver->tap(middleOf(*bar->addtoButton()));
        driver->wait(0.3);
        ASSERT_TRUE(bar->addtoPopover()) << r.row;
        ASSERT_TRUE(bar->addtoPopover()->isPopoverVisible());
        auto* table = static_cast<ui::TableView*>(bar->addtoPopover()->contentViewController()->view());
        EXPECT_EQ(table->numberOfRowsInSection(0), 2);
        ui::TableViewCell* cell = table->cellForRowAtIndexPath(ui::IndexPath { 0, r.row });
        ASSERT_TRUE(cell);
        // The expected text is looked up by its key, so the check does not depend on the language
        // in use.
        EXPECT_EQ(cell->textLabel()->text(), LanguageImpl::localizedString(QString::fromLatin1(r.text)));
        EXPECT_TRUE(cell->imageView()->image()) << r.text;
        driver->tap(table->convertPointToView(table->rectForRowAtIndexPath(ui::IndexPath { 0, r.row }).center(), nullptr));
        driver->wait(0.3);
        // A closed chooser is gone, not just hidden: the pointer itself becomes null.
        EXPECT_FALSE(bar->addtoPopover()) << r.row;
        EXPECT_EQ(logOf(QString::fromLatin1(r.seat).section(':', 0, 0)), QStringList { QString::fromLatin1(r.seat) });
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back()->get<ui::View*>(QStringLiteral("view")), bar->addtoButton());
    }
    driver->tap(middleOf(*bar->addtoButton()));
    driver->wait(0.3);
    ASSERT_TRUE(bar->addtoPopover());
    driver->tap(ui::Point(700, 1000));
    driver->wait(0.3);
    EXPECT_FALSE(bar->addtoPopover());
}

TEST_F(Addressbar, LayoutFrames)
{
    EXPECT_EQ(bar->getViewFrame(0), ui::Rect(208, 4, 768 - 406, 32));
    EXPECT_EQ(bar->getViewFrame(1), ui::Rect(35, 0, 324, 32));
    // An index without a view answers an empty rectangle.
    EXPECT_EQ(bar->getViewFrame(7), ui::Rect(0, 0, 0, 0));
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
    // The application frame is asked for after the turn, so its width is already the landscape
    // one.
    EXPECT_EQ(bar->getViewFrame(0), ui::Rect(208, 4, AppChrome::appFrame().width() - 521, 32));
    EXPECT_EQ(bar->getViewFrame(1), ui::Rect(35, 0, 466, 32));
    bar->enterFullScreen();
    // The bottom strip exists only between entering and leaving full screen; in between, reaching
    // progress 1 hides it but keeps it.
    ASSERT_TRUE(bar->bottomProgressView());
    progress(0.5f);
    EXPECT_FALSE(bar->bottomProgressView()->isHidden());
    EXPECT_EQ(bar->bottomProgressView()->bar()->frame(), ui::Rect(17, 16, 133, 10));
    progress(1.0f);
    EXPECT_TRUE(bar->bottomProgressView()->isHidden());
    bar->exitFullScreen();
    EXPECT_FALSE(bar->bottomProgressView());
}

} // namespace
