/*
 * Loads the start page's markup into a real page and checks what the grid and slot controllers
 * make of it: markup, margins, dragging, taps and painting. The element host ties each controller
 * to its element, and the slots show the entries of the one navigation model of the process.
 * Settings, model and screen size are shared by all the tests, so SetUp empties the model and sets
 * the slot count, and a test that turns the screen turns it back. Pages are created, driven and
 * destroyed inside onEngineThread.
 */
#include "engine/page/WebPageVq.h"
#include "features/elements/ElementHost.h"
#include "features/mynavi/MyNaviModel.h"
#include "features/mynavi/NaviGridController.h"
#include "features/mynavi/NaviSlotController.h"
#include "features/mynavi/NavigationPage.h"
#include "foundation/files/AppFolders.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/CoreThreadContext.h"
#include "platform/core/Clock.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"
#include "tests/support/TempDir.h"
#include "tests/features/PageFeatureTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QWebElement>
#include <QWebFrame>
#include <gtest/gtest.h>

// The start page's grid and slots on the real engine, over the process's
// navigation model in a temporary data root.
namespace {

// The setting holds the number of slots as text. A test that wants another count sets it before it
// shows its page.
const int kSlotCountSetting = 22;

class NavigationPageTest : public ::testing::Test {
protected:
    // Order matters: settingDirectory() is used only after the data root is set, and
    // defsetting.ini is in place before the settings manager is first asked for here. The element
    // host and the navigation page are installed before any test builds a page.
    static void SetUpTestSuite()
    {
        s_root = new testsupport::TempDir;
        setDataRoot(QString::fromStdString(s_root->path()));
        setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        QDir().mkpath(settingDirectory());
        QFile::copy(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini"), settingDirectory() + QStringLiteral("defsetting.ini"));
        ASSERT_NE(CSettingManager::instance(), nullptr);
        transtest::onEngineThread([] {
            ElementHost::install();
            NavigationPage::install();
        });
    }
    // The model outlives each test, so entries and visits of an earlier test would show up in the
    // next one's slots. All ten slots are emptied, whatever count a test chooses afterwards.
    void SetUp() override
    {
        CSettingManager::instance()->setValue(kSlotCountSetting, QStringLiteral("10"));
        transtest::onEngineThread([] {
            MyNaviModel& model = MyNaviModel::instance();
            model.clearHistory();
            for (int s = 0; s < 10; ++s)
                model.removeItem(s);
        });
    }

    // Shows the bare navigation element and returns whether loading finished. The local flag picks
    // the address and is also handed on with the page; the same markup gets a grid only when it is
    // true.
    bool show(WebPageVq& page, bool local)
    {
        bool finished = false;
        QObject::connect(&page, &QWebPage::loadFinished, [&] { finished = true; });
        page.setViewportSize(QSize(768, 600));
        page.setPreferredContentsSize(QSize(768, 600));
        featurestest::showOwnPage(page.mainFrame(), "<html><body style=\"margin:0\"><vqmynavi id=\"vq_mynavi\"></vqmynavi></body></html>",
            QStringLiteral("text/html"), QUrl(local ? QStringLiteral("ext:lp:lp_navi") : QStringLiteral("http://web.invalid/")), local);
        return transtest::serveUntil([&] { return finished; });
    }
    // Gives null when the page has no element host or the element has no grid controller, which is
    // what a web page is expected to show.
    static NaviGridController* grid(WebPageVq& page)
    {
        ElementHost* host = ElementHost::of(&page);
        return host ? host->controllerById<NaviGridController>(QStringLiteral("vq_mynavi")) : nullptr;
    }
    static QWebElement slotElement(WebPageVq& page, int index)
    {
        return page.mainFrame()->findFirstElement(QStringLiteral("vqnaviitem[index=\"%1\"]").arg(index));
    }
    // Looks the host up without a null check, so it may be used only on a page that has one.
    static NaviSlotController* slot(WebPageVq& page, int index)
    {
        return ElementHost::of(&page)->controllerAs<NaviSlotController>(slotElement(page, index));
    }
    // Sends the press and the release to the page itself, so the engine finds the element under
    // the point. The release carries NoButton as the buttons still held, since the left one has
    // just gone up.
    static void click(WebPageVq& page, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        page.event(&press);
        page.event(&release);
    }
    // Builds an event to hand straight to a controller, past the engine's hit test. Only the type
    // and x differ between calls, because the drag is judged here by its sideways way.
    static ElementEvent mouse(const char* type, int x)
    {
        ElementEvent event;
        event.type = QLatin1String(type);
        event.x = x;
        event.y = 50;
        event.trusted = true;
        return event;
    }

    static testsupport::TempDir* s_root;
};
testsupport::TempDir* NavigationPageTest::s_root = nullptr;

TEST_F(NavigationPageTest, TheGridWritesOneSlotPerSlotOnlyInLocalPages)
{
    // The expected markup comes from the same function the controller offers for a slot count, so
    // the test checks which count was used and that the page holds that text unchanged.
    const struct {
        const char* count;
        int slotTotal;
    } cases[] = { { "10", 10 }, { "5", 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        CSettingManager::instance()->setValue(kSlotCountSetting, QLatin1String(c.count));
        transtest::onEngineThread([&] {
            WebPageVq page;
            ASSERT_TRUE(show(page, true));
            ASSERT_TRUE(grid(page));
            // The markup as written, without the host's own attributes.
            QString markup = page.mainFrame()->findFirstElement(QStringLiteral("#vq_mynavi")).toInnerXml();
            markup.remove(QRegularExpression(QStringLiteral(" (vq-key|tabindex|style)=\"[^\"]*\"")));
            EXPECT_EQ(markup, NaviGridController::markup(c.slotTotal));
            // One controller for each slot and one for the grid: 11 for ten slots, 6 for five.
            EXPECT_EQ(ElementHost::of(&page)->controllerCount(), c.slotTotal + 1);
        });
    }
    transtest::onEngineThread([&] {
        // The element stays empty and without a controller when the same markup comes as a web
        // page.
        WebPageVq web;
        ASSERT_TRUE(show(web, false));
        EXPECT_FALSE(grid(web));
        EXPECT_TRUE(web.mainFrame()->findFirstElement(QStringLiteral("#vq_mynavi")).toInnerXml().isEmpty());
    });
}

TEST_F(NavigationPageTest, SlotMarginsFollowTheScreen)
{
    using M = NaviSlotController::Margins;
    // The margins stand in the order top, right, bottom, left. With ten slots upright, the first
    // row (0 to 4) has no bottom margin and the second has 17. Lying down, the side margin shares
    // out the width left over in whole pixels: (1024 - 320 - 575) / 10 = 12 for ten slots, and
    // (1024 - 575) / 10 = 44 for five.
    const struct {
        int width, n;
        bool landscape;
        const char* index;
        M margins;
    } cases[] = {
        { 768, 10, false, "0", { 17, 11, 0, 11 } },
        { 768, 10, false, "4", { 17, 11, 0, 11 } },
        { 768, 10, false, "5", { 17, 11, 17, 11 } },
        { 768, 10, false, "x", { 17, 11, 0, 11 } }, // no number reads as 0
        { 768, 10, false, "", { 17, 11, 17, 11 } },
        { 768, 5, false, "0", { 17, 11, 17, 11 } },
        { 1024, 10, true, "0", { 17, (1024 - 320 - 5 * 115) / 10, 17, (1024 - 320 - 5 * 115) / 10 } },
        { 1024, 5, true, "7", { 17, (1024 - 5 * 115) / 10, 17, (1024 - 5 * 115) / 10 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NaviSlotController::margins(c.width, c.n, c.landscape, 1, QLatin1String(c.index)), c.margins) << c.width << " " << c.index;
    EXPECT_EQ(NaviSlotController::linkAddress(QStringLiteral("example.org")), QLatin1String("http://example.org"));
    EXPECT_EQ(NaviSlotController::linkAddress(QStringLiteral("ext:lp:lp_help")), QLatin1String("ext:lp:lp_help"));
    EXPECT_EQ(NaviSlotController::linkAddress(QStringLiteral("HTTPS://a.org")), QLatin1String("HTTPS://a.org"));
}

// Turning the screen lays the slots out again for the landscape width.
TEST_F(NavigationPageTest, TurningTheScreenLaysTheSlotsOutForItsWidth)
{
    transtest::onEngineThread([&] {
        CoreThreadContext& screen = CoreThreadContext::instance();
        // The upright size is set before the page is shown, so the first margins do not depend on
        // which test ran before.
        screen.setScreenSize(768, 1024);
        WebPageVq page;
        ASSERT_TRUE(show(page, true));
        // Reads the inline style, which is where the slot's margins are written, and drops the
        // unit: "17px" becomes "17".
        auto margins = [&](int index) {
            QStringList out;
            for (const char* side : { "margin-top", "margin-right", "margin-bottom", "margin-left" })
                out << slotElement(page, index).styleProperty(QLatin1String(side), QWebElement::InlineStyle).remove(QStringLiteral("px"));
            return out.join(QLatin1Char(' '));
        };
        EXPECT_EQ(margins(0), "17 11 0 11");
        EXPECT_EQ(margins(5), "17 11 17 11");
        const int top = slotElement(page, 0).geometry().top();
        EXPECT_GT(slotElement(page, 5).geometry().top(), top) << "two rows";

        // Both the screen and the viewport change. The slots take their margins from the new
        // screen width, while the engine breaks the rows by the viewport width.
        screen.setScreenSize(1024, 768);
        page.setViewportSize(QSize(1024, 600));
        page.setPreferredContentsSize(QSize(1024, 600));
        const QString side = QString::number((1024 - 320 - 5 * 115) / 10);
        // The new margins need not be there at once, so the loop serves the engine until slot 0
        // has them. The side is 129 / 10 = 12, which makes the expected text "17 12 17 12".
        EXPECT_TRUE(transtest::serveUntil([&] { return margins(0) == QStringLiteral("17 %1 17 %1").arg(side); }, 5000)) << margins(0).toStdString();
        EXPECT_EQ(margins(5), QStringLiteral("17 %1 17 %1").arg(side));
        // Five slots and the break still fit each row.
        EXPECT_EQ(slotElement(page, 4).geometry().top(), slotElement(page, 0).geometry().top());
        // Equal tops mean the same row. Were the side margin too wide, slot 4 would slip down to
        // the second row and the check before this one would fail.
        EXPECT_GT(slotElement(page, 5).geometry().top(), slotElement(page, 4).geometry().top());
        // The screen size belongs to the process, so the upright one is put back for the tests
        // that follow.
        screen.setScreenSize(768, 1024);
    });
}

TEST_F(NavigationPageTest, ADragMovesTheSlotsAndSpringsBack)
{
    // With the test clock the spring moves only as far as the test advances the time, so its steps
    // can be named exactly.
    platform::Clock::useTestClock();
    transtest::onEngineThread([&] {
        WebPageVq page;
        ASSERT_TRUE(show(page, true));
        NaviGridController* g = grid(page);
        ASSERT_TRUE(g);
        // A move of 2 pixels from the press is not yet a drag and leaves the offset at 0. At 5
        // pixels the drag has begun, but the offset is 2, so the slots trail the pointer.
        g->handleEvent(mouse("mousedown", 100));
        g->handleEvent(mouse("mousemove", 102));
        EXPECT_FALSE(g->dragging());
        EXPECT_EQ(g->offset(), 0);
        g->handleEvent(mouse("mousemove", 105));
        EXPECT_TRUE(g->dragging());
        EXPECT_EQ(g->offset(), 2);
        // Hits follow the drawn slots: where slot 1 rests, slot 0 now lies.
        const QRect atRest = slotElement(page, 1).geometry();
        // Slots are 115 wide with 11 on either side, so their centres lie 137 apart. Shifted by
        // 90, slot 0 has its centre 47 short of where slot 1 rests, which is within its half width
        // of 57, so it is hit there.
        g->setOffset(90, true);
        auto hit = [&](QPoint at) { return page.mainFrame()->hitTestContent(at).element().attribute(QStringLiteral("index")); };
        EXPECT_EQ(hit(atRest.center() + QPoint(90, 0)), QLatin1String("1"));
        EXPECT_EQ(hit(atRest.center()), QLatin1String("0"));
        EXPECT_TRUE(g->handleEvent(mouse("mouseup", 200)));
        // The offset runs from 90 through 31, 5 and 1 to 0, one value for each hundredth of a
        // second. Each value is waited for before the clock moves again, as a larger step could
        // pass one by.
        for (int expected : { 31, 5, 1, 0 }) {
            platform::Clock::advance(0.01);
            EXPECT_TRUE(transtest::serveUntil([&] { return g->offset() == expected; }, 5000)) << expected << " " << g->offset();
        }
    });
    platform::Clock::useRealClock();
}

TEST_F(NavigationPageTest, ATapOpensTheSlotsSiteOrNotesTheEmptySlot)
{
    testsupport::TempDir logs;
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(logs.file("requests.jsonl"), std::string(BRISENDA_SOURCE_DIR) + "/tests/fixtures/journeys")) << peer.error();
    const QString site = QString::fromStdString(peer.url("/blue.html")).remove(QStringLiteral("http://"));
    transtest::onEngineThread([&] {
        MyNaviModel::instance().addItem(0, site, QStringLiteral("Blue"), true);
        WebPageVq page;
        ASSERT_TRUE(show(page, true));
        const QPoint empty = slotElement(page, 3).geometry().center();
        // An empty slot notes its index in the model and loads nothing, so the page keeps its own
        // address.
        click(page, empty);
        EXPECT_EQ(MyNaviModel::instance().lastClickedSlot, 3);
        EXPECT_EQ(page.mainFrame()->url(), QUrl(QStringLiteral("ext:lp:lp_navi")));
        bool loaded = false;
        // Connected only after the first tap, so the flag can be set only by a load that comes
        // later.
        QObject::connect(&page, &QWebPage::loadFinished, [&] { loaded = true; });
        click(page, slotElement(page, 0).geometry().center());
        EXPECT_EQ(MyNaviModel::instance().lastClickedSlot, 0);
        EXPECT_TRUE(transtest::serveUntil([&] { return loaded; }));
        EXPECT_EQ(page.mainFrame()->url(), QUrl(QStringLiteral("http://") + site));
    });
    // The peer's log shows that the page was really fetched and that the frame did not merely take
    // on its address.
    bool asked = false;
    for (const std::string& line : peer.requests())
        asked = asked || testsupport::PeerRequest::fromLine(line).path == QLatin1String("/blue.html");
    EXPECT_TRUE(asked);
}

TEST_F(NavigationPageTest, SlotsPaintTheirEntryAndTheNightSkin)
{
    transtest::onEngineThread([&] {
        // The entry has no title and a long address, and a caption is still expected.
        MyNaviModel::instance().addItem(0, QStringLiteral("a-very-long-site-name.example.org"), QString(), true);
        WebPageVq page;
        ASSERT_TRUE(show(page, true));
        ElementHost* host = ElementHost::of(&page);
        // Counts the pixels of one exact colour in the lowest 27 rows, where the caption is. Alpha
        // is left out of the comparison. Each call fetches the last image anew, so after a change
        // of skin it sees the repainted slot.
        auto captionPixels = [&](int index, QRgb colour) {
            const QImage image = host->lastImage(slot(page, index)->key());
            int count = 0;
            for (int y = image.height() - 27; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += qGray(image.pixel(x, y)) > 0 && (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
            return count;
        };
        const QImage filled = host->lastImage(slot(page, 0)->key());
        const QImage empty = host->lastImage(slot(page, 1)->key());
        ASSERT_EQ(filled.size(), QSize(115, 117));
        // A filled slot has its icon, badge and caption over the empty slot's picture.
        EXPECT_NE(filled, empty);
        // Smoothed letter edges have mixed colours, so the test asks for more than 20 pixels of
        // the pure text colour and not for an exact number.
        EXPECT_GT(captionPixels(0, 0xffffffff), 20);
        host->setNightSkin(true);
        EXPECT_GT(captionPixels(0, 0xff848b98), 20);
        const QImage gridImage = host->lastImage(grid(page)->key());
        ASSERT_FALSE(gridImage.isNull());
        // By night the grid is shaded from top to bottom: red is 0x1e in the first row and close
        // to 0x12 in the last. The last row may be off by up to 2, the first must match exactly.
        EXPECT_EQ(gridImage.pixel(2, 0), 0xff1e1915u);
        EXPECT_LT(qAbs(qRed(gridImage.pixel(2, gridImage.height() - 1)) - 0x12), 3);
        host->setNightSkin(false);
    });
}

} // namespace
