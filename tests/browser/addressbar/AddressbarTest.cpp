#include "tests/browser/pages/PageTestSupport.h"

#include "browser/pages/PageAddress.h"
#include "browser/rezud/AppChrome.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputDriver.h"

using namespace pagetest;

namespace {

class Addressbar : public PageTest {
protected:
    void SetUp() override
    {
        realControllers.push_back(QStringLiteral("Addressbar"));
        PageTest::SetUp();
        toolbar = bus->getController(QStringLiteral("Toolbar"))->theView();
        rootView->addSubview(platform::RefPtr<ui::View>(toolbar));
        bus->handleMessage(CommandMessage::make(QStringLiteral("Global.launch")));
        bar = static_cast<AddressbarController*>(bus->getController(QStringLiteral("Addressbar")).get());
        driver = std::make_unique<ui::InputDriver>(*window);
    }
    void TearDown() override
    {
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        driver.reset();
        PageTest::TearDown();
    }
    ui::TextField& field() { return *bar->textField(); }
    void beginEditing()
    {
        ASSERT_TRUE(field().becomeFirstResponder());
        driver->wait(0.4);
    }
    void progress(float p, bool animation = false)
    {
        auto message = CommandMessage::make(QStringLiteral("Addressbar.updateProgress"));
        message->set(QStringLiteral("progress"), p);
        message->set(QStringLiteral("animation"), animation);
        bus->handleMessage(message, QStringLiteral("Addressbar"));
    }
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
    pages().currentPage()->webProperty()->setFProgress(1.0f);
    beginEditing();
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
    p->setFProgress(1.0f);
    auto status = CommandMessage::make(QStringLiteral("Toolbar.updateStatus"));
    status->set(QStringLiteral("property"), WebPropertyPtr(p));
    bus->handleMessage(status);
    EXPECT_EQ(field().text(), QStringLiteral("one.test/"));
    beginEditing();
    ASSERT_TRUE(bar->predictPopover());
    EXPECT_TRUE(bar->predictPopover()->isPopoverVisible());
    driver->typeText(QStringLiteral("typed"));
    p->setUrl(QStringLiteral("http://two.test/"));
    bus->handleMessage(status);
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
    auto status = CommandMessage::make(QStringLiteral("Toolbar.updateStatus"));
    status->set(QStringLiteral("property"), WebPropertyPtr(p));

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
        p->setFProgress(c.progress);
        bus->handleMessage(status);
        EXPECT_EQ(bar->rightButton()->tag(), c.button) << c.progress;
        EXPECT_EQ(field().text(), QString::fromLatin1(c.text)) << c.progress;
        EXPECT_EQ(bar->innerProgressView()->frame(), ui::Rect(32, 0, c.strip, 32)) << c.progress;
    }
    // Landscape: up to 466; p = 1 without animation leaves no strip.
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft);
    progress(0.5f);
    EXPECT_EQ(bar->innerProgressView()->frame(), ui::Rect(32, 0, 233, 32));
    progress(1.0f, true);
    EXPECT_EQ(bar->rightButton()->tag(), AddressbarController::Refresh);
    driver->wait(0.2);
    EXPECT_EQ(bar->innerProgressView()->frame().width(), 0);

    // An inactive page's status changes nothing; an internal page shows nothing.
    IWebViewAgent* back = pages().addNewPageWithUrl(QStringLiteral("http://bg.test/"), -1, true, 0);
    auto other = CommandMessage::make(QStringLiteral("Toolbar.updateStatus"));
    other->set(QStringLiteral("property"), WebPropertyPtr(back->webProperty()));
    bus->handleMessage(other);
    EXPECT_EQ(field().text(), QStringLiteral("s.test/x"));
    pages().openUrl(QStringLiteral("ext:lp:lp_navi"));
    bus->handleMessage(status);
    EXPECT_EQ(field().text(), QString());
    EXPECT_FALSE(bar->addtoButton()->isEnabled());
}

TEST_F(Addressbar, LayoutFrames)
{
    EXPECT_EQ(bar->getViewFrame(0), ui::Rect(208, 4, 768 - 406, 32));
    EXPECT_EQ(bar->getViewFrame(1), ui::Rect(35, 0, 324, 32));
    EXPECT_EQ(bar->getViewFrame(7), ui::Rect(0, 0, 0, 0));
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(bar->getViewFrame(0), ui::Rect(208, 4, AppChrome::appFrame().width() - 521, 32));
    EXPECT_EQ(bar->getViewFrame(1), ui::Rect(35, 0, 466, 32));
    bar->enterFullScreen();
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
