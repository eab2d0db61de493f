/*
 * Runs the app-center page in an engine window and checks how its box and item elements follow the
 * shared app model. Listed apps are merged into the model, the page is shown as one of the
 * engine's own, and the element host supplies controllers for the box and its items. Changes then
 * come in through the box's attributes, events handed to an item's controller, or commands from
 * the shell, and are checked in the model and the markup. Page and model are touched inside
 * onEngine, while settle() runs between those blocks so that queued commands arrive.
 */
#include "engine/style/BuiltinImageStore.h"
#include "features/PageFeatureTags.h"
#include "features/appcenter/AppBoxController.h"
#include "features/appcenter/AppCenterItem.h"
#include "features/appcenter/AppCenterModel.h"
#include "features/appcenter/AppItemController.h"
#include "features/elements/ElementHost.h"
#include "features/serverdata/ServerDataValues.h"
#include "foundation/thread/CoreThreadContext.h"
#include "platform/core/Clock.h"
#include "port/pagefeatures/FeatureCommands.h"
#include "services/proto/ResourceMessages.h"
#include "tests/features/PageFeatureTestSupport.h"
#include "tests/port/PortTestSupport.h"

#include <QRegularExpression>
#include <QWebElement>
#include <QWebFrame>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

// The tests reach the box through its id "box", and the box in turn fills in the counter and the
// add link, so these ids must stay as they are.
const char kAppCenterPage[] =
    "<html><body style='margin:0'>"
    "<span id='appItemNums'></span><a id='addAppItem'>add</a>"
    "<a id='manageAppItem' onclick='window.left = (window.left || 0) + 1'>done</a>"
    "<div id='appBoxContainer' style='height:200px; overflow:auto'><vqappbox id='box'></vqappbox></div>"
    "</body></html>";

std::unique_ptr<ResAppStore> listedApps(int n)
{
    auto reply = std::make_unique<ResAppStore>();
    reply->status = 1;
    // Fresh ids each time: a user's deletion keeps its id out of later
    // lists for the rest of the process.
    static int32_t nextId = 1;
    // Names and addresses restart at 1 for each list while app_id keeps growing, so tests can
    // expect "App 1" first whatever ran before.
    for (int id = 1; id <= n; ++id) {
        AppItem* item = reply->items.add();
        item->app_id = nextId++;
        item->type = 0;
        item->delete_ = true;
        item->name.assign(QByteArray("App ") + QByteArray::number(id));
        item->url.assign(QByteArray("http://app.invalid/") + QByteArray::number(id));
        item->icon_type = 2;
    }
    return reply;
}

class AppBoxElementTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        onEngine([] {
            // The app center's unit follows the screen the shell reports.
            CoreThreadContext::instance().setScreenSize(768, 1024);
            // Has to come before a test opens its window, or the page's elements would have no
            // controllers.
            featurestest::installPageFeatureTagsOnce();
            AppCenterModel& model = AppCenterModel::instance();
            // The model outlives each test; removing the first entry until none is left makes the
            // next list start at index 0.
            while (model.count() > 0)
                model.removeAt(0, true);
        });
    }
    // The app-center page in a store-served frame of a new window, with the
    // model holding n listed apps.
    CWebView* showApps(int n)
    {
        // Merged before the page is loaded, so the box finds its apps when it is set up.
        onEngine([&] { AppCenterModel::instance().mergeFullList(*listedApps(n)); });
        CWebView* window = open();
        onEngine([&] {
            bool finished = false;
            QWebPage* page = window->page();
            // The handler refers to the local flag, so it is disconnected before the block ends; a
            // later load would otherwise write to a variable that is gone.
            auto connection = QObject::connect(page, &QWebPage::loadFinished, [&](bool) { finished = true; });
            featurestest::showOwnPage(page->mainFrame(), kAppCenterPage, QStringLiteral("text/html"), QUrl(QStringLiteral("ext:lp:lp_navi")));
            serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
            // The end of loading does not yet mean that the box has its controller, so this is
            // waited for separately.
            serveEngineUntil([&] { return box(window) != nullptr; });
        });
        settle();
        return window;
    }
    // Gives null while the page has no element host or the box has no controller, which lets
    // showApps() poll it.
    static AppBoxController* box(CWebView* window)
    {
        ElementHost* host = ElementHost::of(window->page());
        return host ? host->controllerById<AppBoxController>(QStringLiteral("box")) : nullptr;
    }
    // Looks the item up afresh by its index attribute, so after a removal the same index can mean
    // another app, and an index no longer in use gives a null element. The add item has index -1.
    static QWebElement item(CWebView* window, int index)
    {
        return window->page()->mainFrame()->findFirstElement(QStringLiteral("vqappitem[index=\"%1\"]").arg(index));
    }
    // Unlike box() this expects the element host to exist, so call it only after showApps() has
    // returned.
    static AppItemController* itemController(CWebView* window, int index)
    {
        return ElementHost::of(window->page())->controllerAs<AppItemController>(item(window, index));
    }
    // Builds the event by hand, so a test can choose whether it counts as the user's own (trusted)
    // or as a script's.
    static ElementEvent click(int x, int y, bool trusted)
    {
        ElementEvent event;
        event.type = QStringLiteral("click");
        event.x = x;
        event.y = y;
        event.trusted = trusted;
        return event;
    }
};

} // namespace

// Seven apps give seven items and the add item; the page's counter and the
// add link learn the count and the app-center address.
TEST_F(AppBoxElementTest, SevenAppsGiveEightItemsAndThePageLearnsTheCount)
{
    CWebView* window = showApps(7);
    onEngine([&] {
        QWebFrame* frame = window->page()->mainFrame();
        QStringList indices;
        for (const QWebElement& e : frame->findAllElements(QStringLiteral("vqappitem")))
            indices << e.attribute(QStringLiteral("index"));
        // The add item comes last and carries -1, so it cannot be mistaken for an app's position
        // in the model.
        EXPECT_EQ(indices, (QStringList { "0", "1", "2", "3", "4", "5", "6", "-1" }));
        EXPECT_EQ(frame->findFirstElement(QStringLiteral("#appItemNums")).toPlainText(), "7");
        EXPECT_EQ(frame->findFirstElement(QStringLiteral("#addAppItem")).attribute(QStringLiteral("appCenterUrl")),
            ServerDataValues::appCenterAddress());
        QString markup = frame->findFirstElement(QStringLiteral("#box")).toInnerXml();
        // These attributes are not part of the generated markup and are taken out, so that the
        // rest can be compared with it as text.
        markup.remove(QRegularExpression(QStringLiteral(" (vq-key|tabindex|style)=\"[^\"]*\"")));
        EXPECT_EQ(markup, AppBoxController::itemMarkup(7, false));
    });
}

// "MANAGE" in capitals switches every item to manage mode; dragging app 2
// to the front moves it in the model and focuses the first item.
TEST_F(AppBoxElementTest, ManageModeAndMovesComeFromTheBoxsAttributes)
{
    CWebView* window = showApps(3);
    onEngine([&] {
        QWebElement boxElement = window->page()->mainFrame()->findFirstElement(QStringLiteral("#box"));
        boxElement.setAttribute(QStringLiteral("appBoxState"), QStringLiteral("MANAGE"));
        // Waiting for one item is enough to know the switch has begun; the loop then checks every
        // item, the add item included.
        ASSERT_TRUE(serveEngineUntil([&] { return item(window, 2).attribute(QStringLiteral("vqappstatus")) == QLatin1String("manage"); }));
        for (const QWebElement& e : window->page()->mainFrame()->findAllElements(QStringLiteral("vqappitem")))
            EXPECT_EQ(e.attribute(QStringLiteral("vqappstatus")), "manage");
        // Both attributes are set before the engine is served again. Moving index 2 to 0 turns App
        // 1, 2, 3 into App 3, 1, 2, which is why App 1 is expected at index 1.
        boxElement.setAttribute(QStringLiteral("from"), QStringLiteral("2"));
        boxElement.setAttribute(QStringLiteral("to"), QStringLiteral("0"));
        ASSERT_TRUE(serveEngineUntil([&] { return AppCenterModel::instance().itemAt(0)->name == QLatin1String("App 3"); }));
        EXPECT_EQ(AppCenterModel::instance().itemAt(1)->name, QStringLiteral("App 1"));
        EXPECT_TRUE(item(window, 0).evaluateJavaScript(QStringLiteral("document.activeElement === this")).toBool());
    });
}

// In manage mode: a tap on the item's centre asks nothing; the corner asks
// the shell (55 with the app's name) and "yes" removes the app; a script's
// click() asks nothing.
TEST_F(AppBoxElementTest, InManageModeOnlyTheUsersTapOnTheCornerAsksToDelete)
{
    CWebView* window = showApps(2);
    QStringList asked;
    // Set up before the first tap, so that a request sent too early would be recorded too.
    wrapper.watch([&](ShellCommand& record) {
        if (record.type == wcmd::ElementRequest)
            asked << record.payloadAs<ElementRequestRecord>()->text;
    });
    onEngine([&] {
        window->page()->mainFrame()->findFirstElement(QStringLiteral("#box")).setAttribute(QStringLiteral("appBoxState"), QStringLiteral("manage"));
        ASSERT_TRUE(serveEngineUntil([&] { return item(window, 0).attribute(QStringLiteral("vqappstatus")) == QLatin1String("manage"); }));
        AppItemController* first = itemController(window, 0);
        ASSERT_TRUE(first);
        const QRect at = item(window, 0).geometry();
        // Each of these two events misses one condition: the first is the user's but not on the
        // corner, the second is on the corner but not the user's. Both are still reported as
        // handled.
        EXPECT_TRUE(first->handleEvent(click(at.center().x(), at.center().y(), true)));
        EXPECT_TRUE(first->handleEvent(click(at.x() + 2, at.y() + 2, false)));
    });
    // A request reaches the shell's side later, so an empty list means something only after
    // settling.
    settle();
    EXPECT_TRUE(asked.isEmpty());
    onEngine([&] {
        const QRect at = item(window, 0).geometry();
        EXPECT_TRUE(itemController(window, 0)->handleEvent(click(at.x() + 2, at.y() + 2, true)));
    });
    settle();
    EXPECT_EQ(asked, QStringList { "App 1" });
    // An answer without a record deletes nothing, and the count stays at 2.
    post(window, 88, 0);
    settle();
    onEngine([&] { EXPECT_EQ(AppCenterModel::instance().count(), 2); });
    // The unanswered request is over, so the corner has to be tapped again before the next answer
    // can apply.
    onEngine([&] {
        const QRect at = item(window, 0).geometry();
        itemController(window, 0)->handleEvent(click(at.x() + 2, at.y() + 2, true));
    });
    settle();
    auto* answer = new ElementAnswer { 4, 1 };
    // The same command as before, this time carrying an answer record, and now the app is removed.
    EngineCommandQueue::instance().post(command(window, 88, answer));
    settle();
    onEngine([&] {
        // One app left: its item and the add item.
        ASSERT_TRUE(serveEngineUntil([&] { return item(window, 1).isNull(); }));
        EXPECT_EQ(window->page()->mainFrame()->findAllElements(QStringLiteral("vqappitem")).count(), 2);
        EXPECT_EQ(AppCenterModel::instance().count(), 1);
        EXPECT_EQ(AppCenterModel::instance().itemAt(0)->name, QStringLiteral("App 2"));
    });
}

// An installing app's bar moves an eighth of its width every 0.1 s and
// wraps after eight steps; opening an app clears its unread count.
TEST_F(AppBoxElementTest, TheInstallingBarStepsAndOpeningAnAppReadsItsMessages)
{
    CWebView* window = showApps(1);
    onEngine([&] {
        AppCenterModel& model = AppCenterModel::instance();
        // Written straight into the model, so the repaint below is what makes the item notice the
        // state and start at frame 0.
        model.itemAt(0)->status = AppCenterItem::Installing;
        AppItemController* first = itemController(window, 0);
        ASSERT_TRUE(first);
        first->repaint();
        EXPECT_EQ(first->animationFrame(), 0);
        for (int step = 1; step <= 8; ++step) {
            // The clock moves only when told to, and each step is waited for before the next, so
            // no frame is skipped. Steps 1 to 7 give frames 1 to 7, and step 8 gives 8 % 8 = 0.
            platform::Clock::advance(0.1);
            ASSERT_TRUE(serveEngineUntil([&] { return first->animationFrame() == step % 8; }));
        }
        model.itemAt(0)->status = AppCenterItem::Ready;
        model.itemAt(0)->messageCount = 4;
        // The total covers more than this app's 4 unread messages, so opening the app must leave 9
        // - 4 = 5 and not clear it.
        model.setAppMessageCount(9);
        first->handleEvent(click(1, 1, true));
        EXPECT_EQ(model.itemAt(0)->messageCount, 0);
        EXPECT_EQ(model.appMessageCount(), 5);
    });
}
