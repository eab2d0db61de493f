/*
 * Sets up the bars, with the root controller at their centre, for tests of the main window. The
 * base fixture supplies pages and bus; this one resets static state before the base set-up and
 * swaps its own classes in through the registration hook. A test normally calls launch() first,
 * then sends messages and lets time advance before reading frames. The root controller is
 * registered as "Rezud", so messages for it carry that target.
 */
#pragma once
#include "tests/browser/pages/PageTestSupport.h"

#include "browser/root/RootController.h"
#include "browser/tabbar/PageTabBarViewController.h"
#include "browser/toolbar/ToolbarController.h"
#include "platform/ui/Application.h"

// The page fixture with the window's chrome: the real root controller (its
// start-up step left out: the tests call showMainWindow), tab bar, toolbar
// and address bar, recorders in the other seats, and stand-ins that note
// size changes for "Searchbar" and "Setting".
namespace bartest {

class BarsStandInRoot : public RootController {
public:
    void beginInitStep() override { }
};

// Behaves as a recorder on the bus and also notes its name when its size changes, which shows who
// was told and in what order.
class BarsSizeNoter : public pagetest::Recorder {
public:
    // name goes to the base first and is moved into the member last, so both get the full string.
    // The references point into the fixture, which has to outlive this object.
    BarsSizeNoter(QString name, QStringList& log, std::vector<MessagePtr>& messages, QStringList& sizes)
        : Recorder(name, log, messages), m_name(std::move(name)), m_sizes(sizes) { }
    void sizeChanged() override { m_sizes.push_back(m_name); }

private:
    QString m_name;
    QStringList& m_sizes;
};

class BarsTest : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        // Filled before the base set-up is called. The last two names stand for size noters rather
        // than for the browser's own classes.
        realControllers << QStringLiteral("Rezud") << QStringLiteral("PageTabBar") << QStringLiteral("Toolbar")
                        << QStringLiteral("Addressbar") << QStringLiteral("Searchbar") << QStringLiteral("Setting");
        // Static state: without the reset, showMainWindow() in a second test would find the window
        // already shown and do nothing.
        RootController::resetMainWindowShown();
        RootController::setLaunchUrl(QString());
        PageTabBarViewController::resetFirstTab();
        pagetest::PageTest::SetUp();
    }
    void installAgentMaker() override
    {
        pagetest::PageTest::installAgentMaker();
        // Only the start-up step differs from the real class, so opening the window stays under
        // the test's control.
        GlobalController::registerControllerClass(QStringLiteral("Rezud"), [] { return platform::RefPtr<IVqController>(new BarsStandInRoot()); });
        PageTabBarViewController::registerControllerClass();
        ToolbarController::registerControllerClass();
        for (const char* name : { "Searchbar", "Setting" }) {
            const QString n = QLatin1String(name);
            // n is copied because the loop's variable ends long before the bus may ask for the
            // controller, while the lists belong to the fixture and are reached through this.
            GlobalController::registerControllerClass(n, [this, n] { return platform::RefPtr<IVqController>(new BarsSizeNoter(n, log, messages, sizes)); });
        }
    }
    void TearDown() override
    {
        // The switcher maker of a test can refer to its local variables, so it is dropped before
        // the next test can call it.
        RootController::switcherMaker() = nullptr;
        RootController::setLaunchUrl(QString());
        // The application object is shared between tests, so a rotated one would leak into the
        // next.
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        pagetest::PageTest::TearDown();
    }
    // This and the next three need a running bus that holds the controller, as the result is
    // dereferenced without a check.
    RootController& root() { return *static_cast<RootController*>(bus->getController(QStringLiteral("Rezud")).get()); }
    PageTabBarViewController& tabBar() { return *static_cast<PageTabBarViewController*>(bus->getController(QStringLiteral("PageTabBar")).get()); }
    ToolbarController& toolbar() { return *static_cast<ToolbarController*>(bus->getController(QStringLiteral("Toolbar")).get()); }
    AddressbarController& addressbar() { return *static_cast<AddressbarController*>(bus->getController(QStringLiteral("Addressbar")).get()); }
    // A targeted send is handled before this returns; what the handler posts or animates still
    // needs time to pass. The values must hold the exact type that the handler reads.
    void send(const QString& text, const QString& target, std::initializer_list<std::pair<QString, std::any>> args = {})
    {
        auto message = CommandMessage::make(text);
        for (const auto& [key, value] : args)
            message->set(key, value);
        bus->sendMessage(message, target);
    }
    // The main window shown, its posted work and animations done.
    void launch()
    {
        root().showMainWindow();
        advance(1.5);
    }

    QStringList sizes;
};

} // namespace bartest
