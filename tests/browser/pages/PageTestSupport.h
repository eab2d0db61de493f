#pragma once
#include "platform/core/RunLoop.h"

#include "browser/addressbar/AddressbarController.h"
#include "browser/data/ISettingAgent.h"
#include "browser/pages/PageFileWriter.h"
#include "browser/pages/PageManageViewController.h"
#include "browser/pages/PageManager.h"
#include "browser/root/BrowserBus.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/files/AppFolders.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/Clock.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QStringList>

// Fixtures of the page tests: a temporary data root and user defaults, the
// test clock, a key window for alerts, the command bus with recorders in
// every seat but "PageManager", and a plain page kind whose loads are noted.
namespace pagetest {

// A page without an engine: a plain view, loads noted and reflected in the record.
class PlainAgent : public IWebViewAgent {
public:
    // Keeps a reference to the caller's list, so that list must outlive the page. The view is
    // built in the initializer list, so webView() already returns it when initGesture() runs.
    explicit PlainAgent(int tag, QStringList& loads) : IWebViewAgent(tag), m_loads(loads), m_view(platform::makeRef<ui::View>(ui::Rect(0, 0, 320, 480)))
    {
        m_view->setBackgroundColor(ui::rgba(20, 120, 200, 1));
        initGesture();
    }
    ui::View* webView() const override { return m_view.get(); }
    void loadUrl(const QString& url, const QString&) override
    {
        m_loads.push_back(QStringLiteral("%1 %2").arg(webProperty()->tag()).arg(url));
        // The reset comes before the setters so that it cannot undo the values of the new load.
        webProperty()->reset();
        webProperty()->setUrl(url);
        webProperty()->setState(1);
        webProperty()->setHomePage(PageManager::isHomePageUrl(url));
    }
    // As if the engine had moved on: a page with history.
    void visit(const QString& url)
    {
        webProperty()->setUrl(url);
        webProperty()->setHomePage(false);
        webProperty()->setCanGoBack(true);
    }

private:
    QStringList& m_loads;
    platform::RefPtr<ui::View> m_view;
};

// Fills a bus seat with a bare view and notes what arrives. The lists belong to the fixture and
// are shared by its recorders, so the log shows deliveries across seats in order.
class Recorder : public IVqController {
public:
    Recorder(QString name, QStringList& log, std::vector<MessagePtr>& messages) : m_name(std::move(name)), m_log(log), m_messages(messages)
    {
        m_view = platform::makeRef<ui::View>(ui::Rect(0, 0, 768, 44));
    }
    ui::View* theView() override { return m_view.get(); }
    void handleMessage(const CommandMessage& m) override
    {
        // One line per delivery, so a broadcast adds a line for each recorder it reaches. The
        // check below compares with the last kept message alone, which is enough while the
        // deliveries of one message follow each other.
        m_log.push_back(m_name + ":" + m.command());
        // A broadcast reaches every seat: keep it once.
        if (m_messages.empty() || m_messages.back().get() != &m)
            m_messages.push_back(MessagePtr(const_cast<CommandMessage*>(&m)));
    }

private:
    QString m_name;
    platform::RefPtr<ui::View> m_view;
    QStringList& m_log;
    std::vector<MessagePtr>& m_messages;
};

template<typename Base>
class PageFixture : public Base {
protected:
    // Registration and the page maker have to come before startBus(), which fetches the
    // PageManager seat at once. A derived fixture that changes realControllers must do so before
    // this runs, for instance in its constructor.
    void SetUp() override
    {
        Base::SetUp();
        setDataRoot(QString::fromStdString(root.path()));
        // The engine thread owns the process's application: fonts for alerts.
        WebCoreWorkerThread::globalWebCoreThread();
        platform::Clock::useTestClock();
        ui::UserDefaults::standard().reset();
        ui::UserDefaults::standard().setFile(QString::fromStdString(root.file("defaults.json")));
        ISettingAgent::resetFirstLaunch();
        ui::GestureDispatcher::install();
        // The build must define BRISENDA_SOURCE_DIR as a string literal, because it is joined to
        // the path by literal concatenation.
        ui::Image::setNameResolver([](const QString& name) { return QStringLiteral(BRISENDA_SOURCE_DIR "/res/Themes/Common/Images/") + name; });
        IWebViewAgent::tipPresenter() = [this](platform::RefPtr<ui::Image>, const QString& text) { tips.push_back(text); };
        window = platform::makeRef<ui::Window>(ui::Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        rootView = platform::makeRef<ui::View>(ui::Rect(0, 0, 768, 1024));
        window->addSubview(rootView);
        for (const char* name : BrowserBus::controllerNames) {
            const QString n = QLatin1String(name);
            // A seat listed as real gets no recorder. Apart from PageManager and Addressbar,
            // nothing here registers such a seat, so the fixture that lists it has to do that
            // itself.
            if (realControllers.contains(n))
                continue;
            // The name is captured by value because the factory outlives the loop pass. It also
            // captures the fixture, which is why TearDown unregisters the names.
            GlobalController::registerControllerClass(n, [this, n] { return platform::RefPtr<IVqController>(new Recorder(n, log, messages)); });
        }
        PageManageViewController::registerControllerClass();
        if (realControllers.contains(QStringLiteral("Addressbar")))
            AddressbarController::registerControllerClass();
        installAgentMaker();
        startBus();
    }
    // Override this to test another kind of page. page() casts to PlainAgent without a check, so
    // it must not be used on pages of an unrelated type.
    virtual void installAgentMaker()
    {
        PageManager::agentMaker() = [this](int tag, int) -> AgentPtr { return platform::makeRef<PlainAgent>(tag, loads); };
    }
    // Can follow stopBus() within one test to play a relaunch, since registrations, window, clock
    // and data root stay in place between the two.
    void startBus()
    {
        bus = BrowserBus::start(rootView.get());
        controller = static_cast<PageManageViewController*>(bus->getController(QStringLiteral("PageManager")).get());
    }
    // Ends the bus as the application does, serving what is pending first.
    void stopBus()
    {
        drain();
        // Both references are dropped before the instance is destroyed, so the borrowed controller
        // pointer never dangles and the fixture does not hold on to the old bus. The second drain
        // serves what the shutdown itself queued, and the flush then gets its files written.
        controller = nullptr;
        bus = nullptr;
        GlobalController::destroyInstance();
        drain();
        PageFileWriter::instance().flush();
    }
    void TearDown() override
    {
        // The bus ends while the temporary data root and the test clock still apply, so files
        // written on the way out land in the test's own folder.
        stopBus();
        for (const char* name : BrowserBus::controllerNames)
            GlobalController::unregisterControllerClass(QLatin1String(name));
        PageManager::agentMaker() = nullptr;
        IWebViewAgent::tipPresenter() = nullptr;
        ui::Image::setNameResolver(nullptr);
        rootView = nullptr;
        window = nullptr;
        ui::UserDefaults::standard().reset();
        platform::Clock::useRealClock();
        setDataRoot(QString());
        Base::TearDown();
    }

    PageManager& pages() { return *controller->pageManager(); }
    PlainAgent* page(int index) { return static_cast<PlainAgent*>(pages().getPage(index)); }
    static void drain()
    {
        // The cap of 1000 turns keeps work that requeues itself from hanging the test.
        for (int i = 0; i < 1000 && platform::RunLoop::main().serveOnce(); ++i) { }
    }
    // Moves the test clock and serves the timers that came due.
    void advance(double seconds)
    {
        // The order matters: timers come due once the clock has moved, and the files they queue
        // exist before the flush. A visit file that waits 0.5 s can thus be read right after
        // advance(0.5).
        platform::Clock::advance(seconds);
        drain();
        PageFileWriter::instance().flush();
    }
    void command(const QString& text, std::initializer_list<std::pair<QString, std::any>> args = {})
    {
        auto message = CommandMessage::make(text);
        // std::any keeps the exact type, so text should be passed as QString; a plain literal
        // would be stored as const char*.
        for (const auto& [key, value] : args)
            message->set(key, value);
        bus->handleMessage(message, QStringLiteral("PageManager"));
    }
    QStringList logOf(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : log) {
            // Matches anywhere in the line, so a bare command name finds its deliveries to every
            // recorder.
            if (line.contains(prefix))
                out.push_back(line);
        }
        return out;
    }
    MessagePtr lastMessage(const QString& command) const
    {
        // Searches from the newest back and gives null when the command was not seen since the
        // list was last cleared.
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if ((*it)->command() == command)
                return *it;
        }
        return nullptr;
    }
    QString tmp(const QString& name) const { return PageManager::tmpDirectory() + name; }
    QStringList urls()
    {
        QStringList out;
        for (int i = 0; i < pages().pageCount(); ++i)
            out.push_back(pages().getPageProperty(i)->url());
        return out;
    }

    // Declared first and so destroyed last, which lets the folder outlast the other members.
    testsupport::TempDir root;
    platform::RefPtr<ui::Window> window;
    platform::RefPtr<ui::View> rootView;
    platform::RefPtr<GlobalController> bus;
    // Borrowed from the bus and null while no bus runs, so pages() and page() may be called only
    // between startBus() and stopBus().
    PageManageViewController* controller = nullptr;
    QStringList log;
    std::vector<MessagePtr> messages;
    QStringList loads;
    QStringList tips;
    // Seats filled by the real controllers; recorders sit in the others.
    QStringList realControllers { QStringLiteral("PageManager") };
};

using PageTest = PageFixture<::testing::Test>;

} // namespace pagetest
