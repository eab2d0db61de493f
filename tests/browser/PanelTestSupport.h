/*
 * Base for tests that drive the chrome panels by synthetic input. A derived fixture hands its
 * constructor the controllers to make real and the registrars to run, then calls launch(), which
 * needs the bus and window of the page fixture. Paging goes into the same list as the loads, so a
 * test can check their order.
 */
#pragma once
#include "tests/browser/pages/PageTestSupport.h"

#include "browser/root/AppChrome.h"
#include "platform/ui/InputDriver.h"

// Fixtures of the chrome panels: the page fixture with the named real
// controllers in their seats, launched, and pages that note their paging.
namespace paneltest {

using namespace pagetest;

class PagingAgent : public PlainAgent {
public:
    PagingAgent(int tag, QStringList& loads) : PlainAgent(tag, loads), m_log(loads) { }
    void pageUp() override { m_log.push_back(QStringLiteral("%1 up").arg(webProperty()->tag())); }
    void pageDown() override { m_log.push_back(QStringLiteral("%1 down").arg(webProperty()->tag())); }

private:
    QStringList& m_log;
};

class PanelTest : public PageTest {
protected:
    using Registrar = void (*)();
    PanelTest(std::initializer_list<const char*> names, std::initializer_list<Registrar> registrars) : m_registrars(registrars)
    {
        // Filled in the constructor, which gtest runs before SetUp().
        for (const char* n : names)
            realControllers.push_back(QLatin1String(n));
    }
    void installAgentMaker() override
    {
        PageManager::agentMaker() = [this](int tag, int) -> AgentPtr { return platform::makeRef<PagingAgent>(tag, loads); };
        // The registrars run last, so one that sets its own maker replaces the one above.
        for (Registrar r : m_registrars)
            r();
    }
    void launch()
    {
        bus->handleMessage(CommandMessage::make(QStringLiteral("Global.launch")));
        driver = std::make_unique<ui::InputDriver>(*window);
    }
    void TearDown() override
    {
        // The driver was made from the window, so it goes before the base fixture tears down.
        driver.reset();
        PageTest::TearDown();
    }
    ui::View* pageArea() { return AppChrome::getPageBackgroundView(); }
    // A point of a view in window coordinates.
    static ui::Point at(const ui::View* view, ui::Point local) { return view->convertPointToView(local, nullptr); }

    std::unique_ptr<ui::InputDriver> driver;

private:
    std::vector<Registrar> m_registrars;
};

} // namespace paneltest
