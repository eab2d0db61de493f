#include "features/elements/ElementHost.h"
#include "features/mynavi/MyNaviModel.h"
#include "features/mynavi/NavigationPage.h"
#include "port/pagefeatures/FeatureCommands.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include "tests/features/PageFeatureTestSupport.h"

#include <QWebElement>
#include <gtest/gtest.h>

using namespace porttest;

// The engine window's navigation command (105) over the real navigation
// model and the start page's grid in a store-served frame: what each
// operation does to the model, the window command 82 it posts (1: written,
// 0: refused) and the result it stores, and whether the slots are drawn
// again.
namespace {

const char kStartPage[] = "<html><body style='margin:0'><vqmynavi id='vq_mynavi'></vqmynavi></body></html>";

class NaviCommandTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        set("MyNaviItemCounts", QStringLiteral("10"));
        onEngine([] {
            ElementHost::install();
            NavigationPage::install();
            // One model per process: start each test from empty slots.
            MyNaviModel& model = MyNaviModel::instance();
            model.clearHistory();
            for (int s = 0; s < MyNaviModel::kSlotCount; ++s)
                model.removeItem(s);
        });
    }

    CWebView* showStartPage()
    {
        CWebView* window = open();
        loadAndWait(window, [&] {
            QWebPage* page = window->page();
            page->setViewportSize(QSize(768, 600));
            page->setPreferredContentsSize(QSize(768, 600));
            featurestest::showOwnPage(page->mainFrame(), kStartPage, QStringLiteral("text/html"), QUrl(QStringLiteral("ext:lp:lp_navi")));
        });
        return window;
    }

    // The version of slot 0's picture: it grows each time the slot is drawn.
    static int pictureVersion(CWebView* window)
    {
        int version = -1;
        onEngine([&] {
            const QString image = window->page()->mainFrame()->findFirstElement(QStringLiteral("vqnaviitem[index=\"0\"]"))
                                      .styleProperty(QStringLiteral("background-image"), QWebElement::InlineStyle);
            version = image.section(QLatin1Char('/'), -1).remove(QLatin1Char(')')).toInt();
        });
        return version;
    }

    // What the slots show: "url" for a fixed slot, "~url" for a ranked
    // entry, "-" for an empty slot.
    static QString shownSlots()
    {
        QStringList out;
        onEngine([&] {
            for (int s = 0; s < MyNaviModel::kSlotCount; ++s) {
                const MyNaviItem* item = MyNaviModel::instance().itemAt(s);
                out << (!item ? QStringLiteral("-") : (item->type == 0 ? QString() : QStringLiteral("~")) + item->url);
            }
        });
        return out.join(QLatin1Char(' '));
    }

    static void sendRecord(CWebView* window, NaviRequest& request)
    {
        ASSERT_TRUE(EngineCommandQueue::instance().sendSync(lendCommand(window, 105, request)));
    }

    // The navigation window commands since the last call, by value.
    QList<intptr_t> results()
    {
        settle();
        QList<intptr_t> out;
        for (const Received& r : wrapper.received()) {
            if (r.id == wcmd::MyNaviResult)
                out << r.value;
        }
        wrapper.clear();
        return out;
    }
};

} // namespace

TEST_F(NaviCommandTest, EachOperationChangesTheModelAnswersAndRedraws)
{
    // Ranked by visits: a three, b two, c one.
    onEngine([] {
        for (const char* site : { "http://a.test/", "http://a.test/", "http://a.test/", "http://b.test/", "http://b.test/", "http://c.test/" })
            MyNaviModel::instance().recordVisit(QLatin1String(site), QStringLiteral("T"));
    });
    CWebView* window = showStartPage();
    ASSERT_EQ(shownSlots(), "~http://a.test/ ~http://b.test/ ~http://c.test/ - - - - - - -");
    results();

    const struct {
        NaviRequest request;
        const char* shown;
        QList<intptr_t> posted; // window command 82's values
        int8_t result;          // stored in the record; 0: left alone
        bool redrawn;
    } cases[] = {
        { { 0, 1, {}, {}, nullptr, 0 }, "~http://a.test/ http://b.test/ ~http://c.test/ - - - - - - -", {}, 0, true },
        { { 1, 1, {}, {}, nullptr, 0 }, "~http://a.test/ ~http://b.test/ ~http://c.test/ - - - - - - -", {}, 0, true },
        // The shown entry's own url: only its title changes.
        { { 2, 0, QStringLiteral("A"), QStringLiteral("http://a.test/"), nullptr, 0 }, "~http://a.test/ ~http://b.test/ ~http://c.test/ - - - - - - -", { 1 }, 1, true },
        { { 2, 10, QStringLiteral("X"), QStringLiteral("http://x.test/"), nullptr, 0 }, "~http://a.test/ ~http://b.test/ ~http://c.test/ - - - - - - -", { 0 }, -1, false },
        { { 3, 2, {}, {}, nullptr, 0 }, "~http://a.test/ ~http://b.test/ - - - - - - - -", {}, 0, true },
        { { 4, 5, QStringLiteral("D"), QStringLiteral("d.test"), nullptr, 1 }, "~http://a.test/ ~http://b.test/ - - - d.test - - - -", { 1 }, 1, true },
        // Already a slot's site, written another way.
        { { 4, 6, QStringLiteral("D"), QStringLiteral("HTTP://D.TEST/"), nullptr, 1 }, "~http://a.test/ ~http://b.test/ - - - d.test - - - -", { 0 }, -1, false },
        { { 5, 0, {}, {}, nullptr, 0 }, "~http://a.test/ ~http://b.test/ - - - d.test - - - -", {}, 0, true },
        { { 6, 0, {}, {}, nullptr, 0 }, "- - - - - d.test - - - -", {}, 0, true },
        { { 7, 0, {}, QStringLiteral("http://e.test/"), nullptr, 0 }, "- - - - - d.test - - - -", {}, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.request.op << " slot " << c.request.index);
        NaviRequest request = c.request;
        int8_t result = 0;
        request.result = &result;
        const int before = pictureVersion(window);
        sendRecord(window, request);
        EXPECT_EQ(results(), c.posted);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(shownSlots(), QString::fromLatin1(c.shown));
        EXPECT_EQ(pictureVersion(window) > before, c.redrawn);
    }
    onEngine([] { EXPECT_EQ(MyNaviModel::instance().ranked().size(), 0u); });
}

// Operation 7 keeps the address; the load that follows counts the visit
// under it, and a model made again from the saved file shows the slots.
TEST_F(NaviCommandTest, TheKeptAddressIsCountedOnceLoadedAndTheSlotsSurviveARestart)
{
    testsupport::TempDir logs;
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(logs.file("requests.jsonl"), std::string(BRISENDA_SOURCE_DIR) + "/tests/fixtures/journeys")) << peer.error();
    const QString page = QString::fromStdString(peer.url("/blue.html"));
    CWebView* window = showStartPage();
    NaviRequest fixed { 4, 3, QStringLiteral("Fixed"), QStringLiteral("fixed.test"), nullptr, 1 };
    sendRecord(window, fixed);
    EXPECT_EQ(results(), QList<intptr_t> { 1 });
    NaviRequest visit { 7, 0, QString(), page, nullptr, 0 };
    sendRecord(window, visit);
    EXPECT_EQ(shownSlots(), "- - - fixed.test - - - - - -") << "nothing counted before the load";
    ASSERT_TRUE(loadAndWait(window, [&] { window->loading().loadURL(page); }));
    EXPECT_EQ(shownSlots(), QStringLiteral("~%1 - - fixed.test - - - - - -").arg(page));
    EXPECT_TRUE(results().isEmpty());

    onEngine([] {
        MyNaviModel& model = MyNaviModel::instance();
        ASSERT_TRUE(model.save());
        MyNaviModel restarted(model.folder());
        for (int s = 0; s < MyNaviModel::kSlotCount; ++s) {
            SCOPED_TRACE(s);
            const MyNaviItem* before = model.itemAt(s);
            const MyNaviItem* after = restarted.itemAt(s);
            ASSERT_EQ(!before, !after);
            if (before) {
                EXPECT_EQ(after->url, before->url);
                EXPECT_EQ(after->title, before->title);
                EXPECT_EQ(after->type, before->type);
            }
        }
    });
}
