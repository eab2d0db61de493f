#include "tests/services/safety/SafetyTestSupport.h"

#include "engine/page/IPageDocumentHook.h"
#include "app/DocumentSafetyHook.h"
#include "tests/port/PortTestSupport.h"

#include <QWebFrame>

using namespace safetytest;

namespace {

// A real engine window of a fake tab wrapper, its pages hooked to the
// URL-safety check, loading pages from the peer.
class DocumentSafetyTest : public SafetyFixture {
protected:
    void SetUp() override
    {
        SafetyFixture::SetUp();
        // A fatal assertion in the base SetUp() only returns from that function, so it has to be
        // checked here before a window is built on a half-made fixture.
        if (HasFatalFailure())
            return;
        registerPortEngineCommands();
        // Comes before the window is made, so that its page already finds the hook.
        DocumentSafetyHook::install();
        window = new CWebView(&wrapper, CSettingManager::instance());
        ASSERT_TRUE(porttest::send(window, 20));
        settle();
        // Drops whatever creating the window posted, so levelsPosted() starts empty in each test.
        wrapper.clear();
    }
    void TearDown() override
    {
        // The window is null when SetUp() stopped early. Otherwise the main loop is pumped until
        // no live window is left, because the window was given a pointer to wrapper, which goes
        // away with this fixture.
        if (window) {
            auto* record = porttest::command(window, 4);
            record->sync = 1;
            EngineCommandQueue::instance().sendSyncCritical(record);
            porttest::pumpMainUntil([] { return CWebView::liveWindows().empty(); });
        }
        IPageDocumentHook::setFactory(nullptr);
        SafetyFixture::TearDown();
    }
    void settle()
    {
        // The engine's pending events run first because they can post work to the main loop, which
        // is then served until serveOnce() finds nothing more.
        onEngine([] { QCoreApplication::processEvents(); });
        while (platform::RunLoop::main().serveOnce()) { }
    }
    // Loads the address into the window's page and waits for the load's end.
    void load(const QUrl& address)
    {
        onEngine([&] {
            bool finished = false;
            // Connected before the load starts so that a quick finish is not missed, and
            // disconnected afterwards because the slot writes to a local of this lambda.
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->load(address);
            EXPECT_TRUE(serveEngineUntil([&] { return finished; }));
            QObject::disconnect(connection);
        });
        settle();
    }
    void loadHtml(const QUrl& base)
    {
        // The markup is given directly and the address serves only as its base, so a host or a
        // scheme can be tried without fetching anything from it.
        onEngine([&] {
            bool finished = false;
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->setHtml(QStringLiteral("<p>here</p>"), base);
            EXPECT_TRUE(serveEngineUntil([&] { return finished; }));
            QObject::disconnect(connection);
        });
        settle();
    }
    std::vector<intptr_t> levelsPosted() const
    {
        std::vector<intptr_t> out;
        for (const porttest::Received& r : wrapper.received()) {
            if (r.id == wcmd::DocumentMode)
                out.push_back(r.value);
        }
        return out;
    }
    QJsonObject page(const char* text) const
    {
        return QJsonObject { { "headers", QJsonArray { QJsonArray { "Content-Type", "text/html" } } },
            { "body", QString::fromLatin1("<html><body>%1</body></html>").arg(QString::fromLatin1(text)) } };
    }

    porttest::FakeWrapper wrapper;
    CWebView* window = nullptr;
};

} // namespace

TEST_F(DocumentSafetyTest, ANewDocumentIsRatedAndTheLevelReachesTheShellOnce)
{
    ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { safeReply({ { "scan_result", 5 } }) } },
        { "/one.html", QJsonArray { page("one") } }, { "/two.html", QJsonArray { page("two") } } }));
    load(QUrl(url("/one.html")));
    ASSERT_TRUE(pumpUntil([&] { return !levelsPosted().empty(); }));
    // Pumps on after the first level has arrived, so that a second post would show up in the exact
    // comparison below.
    pumpFor(0.1);
    EXPECT_EQ(levelsPosted(), std::vector<intptr_t> { 5 });
    ASSERT_EQ(safetyRequests().size(), 1);
    EXPECT_EQ(safetyRequests()[0].value("web_url").toString(), url("/one.html"));
    EXPECT_EQ(safetyRequests()[0].value("caller").toString(), "vqm-ios");

    // The host again: from the table, and the window's level is unchanged.
    load(QUrl(url("/two.html")));
    EXPECT_EQ(safetyRequests().size(), 1);
    EXPECT_EQ(levelsPosted(), std::vector<intptr_t> { 5 });

    // A fragment move is no new document: a changed table is not consulted.
    onEngine([&] {
        URLSafeManager::instance().store(QStringLiteral("127.0.0.1"), 7);
        bool moved = false;
        // Setting location.hash changes the address without a load, so urlChanged marks the end of
        // the move; loadFinished could not be waited for.
        auto connection = QObject::connect(window->page()->mainFrame(), &QWebFrame::urlChanged, [&] { moved = true; });
        window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("location.hash = 'further'"));
        EXPECT_TRUE(serveEngineUntil([&] { return moved; }));
        QObject::disconnect(connection);
    });
    settle();
    EXPECT_EQ(levelsPosted(), std::vector<intptr_t> { 5 });
    // The next document sees it.
    load(QUrl(url("/one.html")));
    // The 7 stored during the fragment move has replaced the host's 5, and the table still answers
    // for the host: the request count is 1 at the end.
    EXPECT_EQ(levelsPosted(), (std::vector<intptr_t> { 5, 7 }));

    // A trusted host: 0 without a request; a file page: nothing at all.
    loadHtml(QUrl(QStringLiteral("http://www.brisenda.net/")));
    EXPECT_EQ(levelsPosted(), (std::vector<intptr_t> { 5, 7, 0 }));
    loadHtml(QUrl(QStringLiteral("file:///nowhere/page.html")));
    EXPECT_EQ(levelsPosted(), (std::vector<intptr_t> { 5, 7, 0 }));
    EXPECT_EQ(safetyRequests().size(), 1);
}

TEST_F(DocumentSafetyTest, SettingEightyTwoAtTwoSkipsTheCheck)
{
    ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { safeReply({ { "scan_result", 5 } }) } },
        { "/one.html", QJsonArray { page("one") } } }));
    CSettingManager::instance()->setValue(82, QStringLiteral("2"));
    load(QUrl(url("/one.html")));
    // Nothing signals that a message will not come, so the loop gets a fixed time in which a wrong
    // one could arrive.
    pumpFor(0.2);
    EXPECT_TRUE(safetyRequests().isEmpty());
    EXPECT_TRUE(levelsPosted().empty());
    CSettingManager::instance()->setValue(82, QStringLiteral("0"));
    load(QUrl(url("/one.html")));
    // The same page and script give 5 once the setting is back at 0, so the silence above was due
    // to the setting and not to the peer.
    ASSERT_TRUE(pumpUntil([&] { return !levelsPosted().empty(); }));
    EXPECT_EQ(levelsPosted(), std::vector<intptr_t> { 5 });
}

// A safe page after a dangerous one updates the shell: each document's first
// answer is passed on; the window posts only changes.
TEST_F(DocumentSafetyTest, ASafePageAfterADangerousOneIsPassedOn)
{
    // No reply is scripted for /urlsafe: the levels come from the values stored in the table
    // before each load, first 5, then 10.
    ASSERT_TRUE(script({ { "/one.html", QJsonArray { page("one") } } }));
    onEngine([] {
        URLSafeManager::instance().store(QStringLiteral("127.0.0.1"), 5);
    });
    load(QUrl(url("/one.html")));
    onEngine([] { URLSafeManager::instance().store(QStringLiteral("127.0.0.1"), 10); });
    load(QUrl(url("/one.html")));
    EXPECT_EQ(levelsPosted(), (std::vector<intptr_t> { 5, 10 }));
}
