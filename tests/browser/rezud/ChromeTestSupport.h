#pragma once
#include "tests/browser/pages/PageTestSupport.h"

#include "browser/rezud/RezudController.h"
#include "browser/tabbar/PageTabBarViewController.h"
#include "browser/toolbar/ToolbarController.h"
#include "platform/ui/Application.h"

// The page fixture with the window's chrome: the real root controller (its
// start-up step left out: the tests call showMainWindow), tab bar, toolbar
// and address bar, recorders in the other seats, and stand-ins that note
// size changes for "Searchbar" and "Setting".
namespace roottest {

class StandInRezud : public RezudController {
public:
    void beginInitStep() override { }
};

// Still records messages as its base does, and adds its name to the shared list when its size
// changes.
class SizeNoter : public pagetest::Recorder {
public:
    // The base is initialised before the members, so name is still whole when it is passed on and
    // is moved from only afterwards. The lists are held by reference and must outlive this object.
    SizeNoter(QString name, QStringList& log, std::vector<MessagePtr>& messages, QStringList& sizes)
        : Recorder(name, log, messages), m_name(std::move(name)), m_sizes(sizes) { }
    void sizeChanged() override { m_sizes.push_back(m_name); }

private:
    QString m_name;
    QStringList& m_sizes;
};

class ChromeTest : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        // These names are added before the base set-up runs. "Searchbar" and "Setting" are among
        // them although they get a SizeNoter, because this fixture registers them itself.
        realControllers << QStringLiteral("Rezud") << QStringLiteral("PageTabBar") << QStringLiteral("Toolbar")
                        << QStringLiteral("Addressbar") << QStringLiteral("Searchbar") << QStringLiteral("Setting");
        // These three are static and outlast a test, so a main window shown or an address set
        // earlier would otherwise carry over.
        RezudController::resetMainWindowShown();
        RezudController::setLaunchUrl(QString());
        PageTabBarViewController::resetFirstTab();
        pagetest::PageTest::SetUp();
    }
    void installAgentMaker() override
    {
        pagetest::PageTest::installAgentMaker();
        GlobalController::registerControllerClass(QStringLiteral("Rezud"), [] { return platform::RefPtr<IVqController>(new StandInRezud()); });
        PageTabBarViewController::registerControllerClass();
        ToolbarController::registerControllerClass();
        for (const char* name : { "Searchbar", "Setting" }) {
            const QString n = QLatin1String(name);
            // The maker runs when the controller is first needed, so it copies n, which is gone by
            // then, and reaches the lists through the fixture.
            GlobalController::registerControllerClass(n, [this, n] { return platform::RefPtr<IVqController>(new SizeNoter(n, log, messages, sizes)); });
        }
    }
    void TearDown() override
    {
        // A maker set by a test may capture that test's locals, so it must not stay in the static
        // slot.
        RezudController::switcherMaker() = nullptr;
        RezudController::setLaunchUrl(QString());
        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
        pagetest::PageTest::TearDown();
    }
    // This and the accessors below dereference what the bus returns, so the controller has to
    // exist when they are called.
    RezudController& rezud() { return *static_cast<RezudController*>(bus->getController(QStringLiteral("Rezud")).get()); }
    PageTabBarViewController& tabBar() { return *static_cast<PageTabBarViewController*>(bus->getController(QStringLiteral("PageTabBar")).get()); }
    ToolbarController& toolbar() { return *static_cast<ToolbarController*>(bus->getController(QStringLiteral("Toolbar")).get()); }
    AddressbarController& addressbar() { return *static_cast<AddressbarController*>(bus->getController(QStringLiteral("Addressbar")).get()); }
    // std::any keeps the exact type it was given, so cast a pointer to the type the receiver asks
    // for before passing it.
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
        rezud().showMainWindow();
        advance(1.5);
    }

    // Clear it just before the step under test, since launching may add entries too.
    QStringList sizes;
};

} // namespace roottest
