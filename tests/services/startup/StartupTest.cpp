/*
 * Runs the start-up sequence against scripted replies on a test clock. InitAgent polls and steers
 * the splash through its delegate, while InitHandler asks the dispatch addresses first and the
 * user-data server second, with retries. The fixture writes the files that point these addresses
 * at the test peer before any service exists, and takes agent, handler and services down again in
 * TearDown(). Replies travel in real time but timers follow the test clock, so advance() moves the
 * clock in steps and lets the services fall idle after each. The last test needs no server and
 * checks the progress bar of the splash view.
 */
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "services/dispatch/DispatcherService.h"
#include "services/dispatch/ServerAddr.h"
#include "services/startup/IInitResultHandler.h"
#include "services/startup/InitAgent.h"
#include "services/startup/InitAgentDelegate.h"
#include "services/startup/InitHandler.h"
#include "services/startup/InitView.h"
#include "services/usdata/UsDataModel.h"
#include "services/usdata/UsDataService.h"
#include "tests/services/ServicesTestSupport.h"
#include <gtest/gtest.h>

using namespace servicestest;

namespace {

// The same second stands as ltt in the resource lists below. An entry is due cyc seconds after its
// ltt, so one with cyc=86400 stays undue throughout these tests.
constexpr double kNow = 1700000000.0;

// Records the delegate operations with the splash poll count at the time.
class RecordingDelegate : public InitAgentDelegate {
public:
    void openInitWindow() override { add("open"); }
    void showMainWindow() override { add("show"); }
    void initMainWindow() override { add("init"); }
    void setReloadHomePage(bool reload) override { add(reload ? "reload YES" : "reload NO"); }
    void reloadHomeWindow() override { add("reloadHome"); }
    void closeInitWindow(bool close) override { add(close ? "close YES" : "close NO"); }

    QStringList events;
    QStringList polled; // "event@poll"

private:
    // Notes each event together with the agent's poll count, for instance "close YES@20". Without
    // an agent the count is given as -1.
    void add(const char* event)
    {
        events << QLatin1String(event);
        const InitAgent* agent = InitAgent::existingAgent();
        polled << QStringLiteral("%1@%2").arg(QLatin1String(event)).arg(agent ? agent->initRetryCount() : -1);
    }
};

class RecordingResult : public IInitResultHandler {
public:
    void onInitSucceeded() override { events << QStringLiteral("succeeded"); }
    void onInitFailed() override { events << QStringLiteral("failed"); }
    QStringList events;
};

// A dispatch reply is a list of name and value pairs; this one names the address that the
// user-data step is to use.
QJsonObject dispatchReply(const QString& userDataUrl)
{
    return QJsonObject { { "dispatch", QJsonArray { QJsonArray { "us_srv_url", userDataUrl } } } };
}

const QJsonArray kFailing { QJsonObject { { "status", 500 } } };
// A single entry also serves repeated requests: the new-install test queries /usquery.php twice
// and expects both to succeed.
const QJsonArray kUsOk { QJsonObject { { "usdata", QJsonObject {} } } };

class StartupTest : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        // The clock is replaced before any service is created, so that their timers and recorded
        // times all come from it.
        platform::Clock::useTestClock(1000.0, kNow);
        installMobileInfo();
        // ServerAddr keeps static state. It is reset here and in TearDown() so that addresses read
        // in one test do not reach the next, whose peer may have another one.
        ServerAddr::reset();
        ASSERT_TRUE(writeFile(settingDirectory() + "ServerAddr.ini",
            "[ServerAddrBegin]\r\nMainDispAddr=" + url("/d1").toUtf8() + "\r\nSubDispAddr1=" + url("/d2").toUtf8()
                + "\r\nSubDispAddr2=" + url("/d3").toUtf8() + "\r\n[ServerAddrEnd]\r\n"));
        // The user-data server known before any dispatch: the peer, not the maker's host.
        ASSERT_TRUE(writeFile(UsDataModel::usResListPath(), "[VersionBegin]\nver=8.0.0.1\n[VersionEnd]\n[ServerResBegin]\ntype=0;url="
                + url("/usquery.php").toUtf8() + ";cyc=86400;ltt=1700000000\n[ServerResEnd]\n"));
    }
    void TearDown() override
    {
        // The agent and the handler go first because they listen to the services destroyed after
        // them. The real clock returns once those with timers are gone, and the base fixture comes
        // last.
        InitAgent::destroy();
        handler.reset();
        DispatcherService::destroyInstance();
        UsDataService::destroyInstance();
        ServerAddr::reset();
        platform::Clock::useRealClock();
        ServicesFixture::TearDown();
    }
    // An ordinary start: not the first run, the shipped page in place.
    void makeOrdinary()
    {
        // Call this before the agent is created, since it replaces the resource list of SetUp()
        // with one that also names lp_navi and writes the page itself. With these files in place
        // isNeedInit() is false.
        ASSERT_TRUE(writeFile(UsDataModel::usBaseInfoPath(), "[UsBaseInfoBegin]\nsn=SN\nstatsSwitch=1\n[UsBaseInfoEnd]\n"));
        ASSERT_TRUE(writeFile(UsDataModel::usResListPath(), "[VersionBegin]\nver=8.0.0.1\n[VersionEnd]\n[ServerResBegin]\ntype=0;url="
                + url("/usquery.php").toUtf8() + ";cyc=86400;ltt=1700000000\nitem=lp_navi;info=n;cyc=86400;ltt=1700000000\n[ServerResEnd]\n"));
        ASSERT_TRUE(writeFile(UsDataModel::usdataDirectory() + "lp_navi", "page"));
    }
    void routes(const QJsonArray& d1, const QJsonArray& d2, const QJsonArray& d3, const QJsonArray& us)
    {
        // Sets the replies for all four paths at once. In a void helper a failing ASSERT leaves
        // only the helper, not the test that called it.
        ASSERT_TRUE(script(QJsonObject { { "/d1", d1 }, { "/d2", d2 }, { "/d3", d3 }, { "/usquery.php", us } }));
    }
    static bool idle()
    {
        // The user-data service may not exist yet, and existingInstance() looks for it without
        // creating it. Queued requests count as busy too, as they will start an exchange once the
        // current one ends.
        const DispatcherService* d = DispatcherService::instance();
        const UsDataService* u = UsDataService::existingInstance();
        return !d->isSending() && (!u || (!u->isSending() && u->queuedRequests() == 0));
    }
    // Moves the test clock in small steps; after each step the due timers
    // run and every exchange they start is answered before the next step.
    void advance(double seconds, double step = 0.1)
    {
        // Ten additions of 0.1 give slightly less than 1.0, so without the 1e-9 margin advance(1)
        // would take an eleventh, tiny step. std::min() shortens the last step where the division
        // leaves a rest: 598.5 in steps of 1.0 ends with 0.5.
        for (double done = 0; done < seconds - 1e-9; done += step) {
            platform::Clock::advance(std::min(step, seconds - done));
            // One answer can start the next exchange, as a dispatch reply leads to the user-data
            // query. Further rounds let such a chain finish at the same clock time; otherwise the
            // rest would slip into the next step and shift the poll counts.
            for (int round = 0; round < 3; ++round) {
                while (platform::RunLoop::main().serveOnce()) {
                }
                ASSERT_TRUE(pumpUntil(idle));
            }
        }
    }
    int count(const char* path) const
    {
        int n = 0;
        for (const QJsonObject& r : loggedRequests(peer))
            n += r["path"].toString() == QLatin1String(path);
        return n;
    }

    // The agent is handed a pointer to this member, so it must be destroyed first; TearDown() does
    // that before the fixture's members go.
    RecordingDelegate delegate;
    std::unique_ptr<InitHandler> handler;
};

class OrdinaryStartTest : public StartupTest {
protected:
    // The file is empty because its presence alone decides: with it isNewInstall() is false, and
    // in StartupTest, which does not write it, true.
    void prepareRoot() override
    {
        // Not the first run after installation.
        ASSERT_TRUE(writeFile(dataRootPath() + "StartedFlagFile", QByteArray()));
    }
};

} // namespace

TEST_F(OrdinaryStartTest, SplashClosesOnTheFirstPollThatSeesSuccess)
{
    ASSERT_FALSE(CSettingManager::instance()->isNewInstall());
    routes(QJsonArray { dispatchReply(url("/usquery.php")) }, kFailing, kFailing, kUsOk);
    InitAgent* agent = InitAgent::standardInitAgent();
    agent->setDelegate(&delegate);
    agent->setDelegate(nullptr); // a second call does nothing
    ASSERT_TRUE(agent->isNeedInit()); // no user data yet
    ASSERT_TRUE(pumpUntil([&] { return agent->initStatus() == 1; }));
    // Success can arrive before or after the first poll, so the count is read and not fixed. The
    // splash must then close on the very next poll: with polls at 0, the three closing events
    // carry "@1".
    const int polls = agent->initRetryCount();
    EXPECT_LE(polls, 1);
    EXPECT_EQ(delegate.events, (QStringList { "open", "init", "reload YES" }));
    advance(0.3);
    // mid(3) skips "open", "init" and the "reload YES" sent when the result arrived; the closing
    // poll sends a second "reload YES" of its own.
    EXPECT_EQ(delegate.polled.mid(3), (QStringList {
        QStringLiteral("reload YES@%1").arg(polls + 1), QStringLiteral("close YES@%1").arg(polls + 1),
        QStringLiteral("show@%1").arg(polls + 1) }));
    EXPECT_EQ(agent->initHandler(), nullptr);
    // The poll has ended; 1.5 s after closing the main window counts as shown.
    advance(5);
    EXPECT_EQ(agent->initRetryCount(), polls + 1);
    EXPECT_EQ(delegate.events.size(), 6);
    EXPECT_EQ(agent->mainWindowStatus(), 2);
    // The query recorded its time.
    EXPECT_EQ(UsDataService::instance()->model()->readUpdateTime(), kNow);
    EXPECT_EQ(count("/d1"), 1);
    EXPECT_EQ(count("/usquery.php"), 1);
}

TEST_F(OrdinaryStartTest, SplashClosesAtTheTwentiethPollWhenNothingAnswers)
{
    routes(kFailing, kFailing, kFailing, kFailing);
    InitAgent* agent = InitAgent::standardInitAgent();
    agent->setDelegate(&delegate);
    // Stops short of the twentieth poll; the 0.3 s that follow take the clock past it.
    advance(5.6);
    EXPECT_EQ(agent->initStatus(), 0);
    EXPECT_FALSE(delegate.events.contains("close YES"));
    advance(0.3);
    // Only two events come before the closing ones, as there was no success to send a "reload
    // YES". That makes five events in all, against six in the successful start.
    EXPECT_EQ(delegate.polled.mid(2), (QStringList { "reload YES@20", "close YES@20", "show@20" }));
    // The handler went with the splash: no result, no further exchange.
    const int exchanges = int(loggedRequests(peer).size());
    advance(10);
    EXPECT_EQ(int(loggedRequests(peer).size()), exchanges);
    EXPECT_EQ(delegate.events.size(), 5);
}

TEST_F(OrdinaryStartTest, HandlerRetriesDispatchThenUserDataAndReportsFailure)
{
    routes(kFailing, kFailing, kFailing, kFailing);
    RecordingResult result;
    handler = std::make_unique<InitHandler>(&result);
    handler->start(true);
    // The tries are spaced out by the clock. After 9 s the last one must still be open, and by 11
    // s the failure must have been reported, once.
    advance(9);
    EXPECT_TRUE(result.events.isEmpty());
    advance(2);
    EXPECT_EQ(result.events, QStringList { "failed" });
    // Three dispatch passes of three addresses, then three user-data tries.
    EXPECT_EQ(count("/d1") + count("/d2") + count("/d3"), 9);
    EXPECT_EQ(count("/usquery.php"), 3);
    // One counter serves both steps. When three dispatch passes have failed it starts over, which
    // gives the user-data query three tries of its own, and it is 0 again after the final failure.
    EXPECT_EQ(handler->retryCount(), 0);
    // start() set the access point.
    QString accessPoint;
    ASSERT_TRUE(CSettingManager::instance()->value(34, accessPoint));
    EXPECT_EQ(accessPoint, QStringLiteral("Default"));
}

TEST_F(OrdinaryStartTest, TwoFailedPassesLeaveOneUserDataTry)
{
    // The listener calls in the order the services would make them: two
    // failed passes, a reply, one user-data failure.
    routes(kFailing, kFailing, kFailing, kFailing);
    RecordingResult result;
    handler = std::make_unique<InitHandler>(&result);
    handler->restart(false);
    handler->onDispatchFailed();
    handler->onDispatchFailed();
    EXPECT_EQ(handler->retryCount(), 2);
    // A successful dispatch does not clear the counter. It stays at 2, so the first user-data
    // failure is the third in total and leads straight to Failed.
    handler->onDispatchSucceeded();
    EXPECT_EQ(handler->step(), InitHandler::QueryUserData);
    EXPECT_EQ(handler->retryCount(), 2);
    handler->onUsDataFailed();
    EXPECT_EQ(handler->step(), InitHandler::Failed);
    // The step changes to Failed at once, but the listener hears of it about 2 s later: not yet at
    // 1.9 s, but by 2.1 s.
    advance(1.9);
    EXPECT_TRUE(result.events.isEmpty());
    advance(0.2);
    EXPECT_EQ(result.events, QStringList { "failed" });
    EXPECT_TRUE(loggedRequests(peer).isEmpty());
}

TEST_F(OrdinaryStartTest, DispatchThatCannotStartCountsAsFailed)
{
    routes(kFailing, kFailing, kFailing, kUsOk);
    // With requests switched off a dispatch fails to start and no reply will ever come, so the
    // handler has to count the refusal itself or it would wait for good. The user-data route would
    // answer well, so the final failure shows that this query was refused too.
    CSettingManager::instance()->updateNetwork([](NetworkSettings& n) { n.serverRequestsEnabled = false; });
    RecordingResult result;
    handler = std::make_unique<InitHandler>(&result);
    handler->restart(true);
    advance(5);
    // Three dispatches that never left, then the user-data query (also refused).
    EXPECT_EQ(handler->step(), InitHandler::QueryUserData);
    advance(6);
    EXPECT_EQ(result.events, QStringList { "failed" });
    EXPECT_TRUE(loggedRequests(peer).isEmpty());
}

TEST_F(StartupTest, NewInstallRunsTheServerStepsAgainAfterTenMinutes)
{
    ASSERT_TRUE(CSettingManager::instance()->isNewInstall());
    routes(QJsonArray { dispatchReply(url("/usquery.php")) }, kFailing, kFailing, kUsOk);
    InitAgent* agent = InitAgent::standardInitAgent();
    agent->setDelegate(&delegate);
    ASSERT_TRUE(pumpUntil([&] { return agent->initStatus() == 1; }));
    advance(1);
    EXPECT_TRUE(delegate.events.contains("close YES"));
    // The first run does not record the time (the marker would stay).
    EXPECT_EQ(UsDataService::instance()->model()->readUpdateTime(), 0.0);
    const int reloads = int(delegate.events.count("reload YES"));
    // Together with the second before, the clock stands at 599.5 s, just short of ten minutes; the
    // next second carries it past 600. Steps of 1.0 keep the number of rounds down.
    advance(598.5, 1.0);
    EXPECT_EQ(count("/d1"), 1);
    advance(1);
    EXPECT_EQ(count("/d1"), 2);
    EXPECT_EQ(count("/usquery.php"), 2);
    // This run records its time.
    EXPECT_GE(UsDataService::instance()->model()->readUpdateTime(), kNow + 600.0);
    // No result listener is left: no reload of the home page.
    EXPECT_EQ(int(delegate.events.count("reload YES")), reloads);
}

TEST_F(OrdinaryStartTest, OrdinaryStartShowsTheWindowAndRefreshesAMinuteLater)
{
    makeOrdinary();
    routes(QJsonArray { dispatchReply(url("/usquery.php")) }, kFailing, kFailing, kUsOk);
    InitAgent* agent = InitAgent::standardInitAgent();
    agent->setDelegate(&delegate);
    EXPECT_FALSE(agent->isNeedInit());
    // With nothing to load, setDelegate() shows the main window at once and opens no splash. The
    // first poll then runs the usual closing events, which is why "show" comes twice.
    EXPECT_EQ(delegate.events, QStringList { "show" });
    advance(0.3);
    EXPECT_EQ(delegate.events, (QStringList { "show", "init", "close YES", "show" }));
    EXPECT_EQ(agent->mainWindowStatus(), 2);
    // No update time: the refresh at 60 s runs the server steps.
    advance(59.5, 0.5);
    // The clock is at 59.8 s here, before the refresh is due; the next half second takes it to
    // 60.3 s.
    EXPECT_EQ(count("/d1"), 0);
    advance(0.5);
    EXPECT_EQ(count("/d1"), 1);
    EXPECT_EQ(count("/usquery.php"), 1);
    EXPECT_EQ(delegate.events.size(), 4);
}

TEST_F(OrdinaryStartTest, OrdinaryRefreshWhenNothingIsDueAsksForAResourceCheck)
{
    makeOrdinary();
    // The stored time equals the start of the test clock, so the user data counts as fresh and the
    // refresh skips the dispatch. The list written below gives lp_navi a cyc of 30, which makes it
    // due at 30 s and leaves it to be checked at 60 s.
    ASSERT_TRUE(writeFile(dataRootPath() + "usdataupdatetime.dat", "1700000000.000000.0"));
    ASSERT_TRUE(script(QJsonObject { { "/usquery.php", kUsOk } }));
    // The item falls due within the minute.
    ASSERT_TRUE(writeFile(UsDataModel::usResListPath(), "[VersionBegin]\nver=8.0.0.1\n[VersionEnd]\n[ServerResBegin]\ntype=0;url="
            + url("/usquery.php").toUtf8() + ";cyc=86400;ltt=1700000000\nitem=lp_navi;info=n;cyc=30;ltt=1700000000\n[ServerResEnd]\n"));
    InitAgent* agent = InitAgent::standardInitAgent();
    agent->setDelegate(&delegate);
    advance(60, 0.5);
    EXPECT_EQ(count("/d1"), 0);
    const QList<QJsonObject> logged = loggedRequests(peer);
    ASSERT_EQ(logged.size(), 1);
    // lp_navi is the only item in the list, hence the single entry in res_state.
    EXPECT_EQ(logged[0]["marlo"].toObject()["res_state"].toArray().size(), 1);
}

TEST(InitViewTest, BarFillsInTwentyTicksAndFollowsTheOrientation)
{
    // This test has no fixture, so it sets the clock, the image resolver and the orientation
    // itself and has to put all three back at the end, as they are shared by the whole process.
    platform::Clock::useTestClock();
    ui::Image::setNameResolver([](const QString& name) { return QString(BRISENDA_SOURCE_DIR) + "/res/Themes/Common/Images/" + name; });
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
    {
        // The inner block releases the view before the clock and the resolver it uses are
        // restored.
        auto view = ui::makeRef<InitView>();
        ASSERT_NE(view->image(), nullptr);
        EXPECT_EQ(view->frame(), ui::Rect(0, 0, 768, 1024));
        // The track is centred: (768 - 280) / 2 = 244 in portrait and (1024 - 280) / 2 = 372 in
        // landscape. The label sits 24 above it in both, at 790 and at 620.
        EXPECT_EQ(view->trackView()->frame(), ui::Rect(244, 814, 280, 9));
        EXPECT_EQ(view->progressView()->frame(), ui::Rect(244, 814, 0, 9));
        EXPECT_EQ(view->label()->frame(), ui::Rect(244, 790, 280, 12));
        EXPECT_EQ(view->label()->textAlignment(), ui::TextAlignment::Center);
        EXPECT_EQ(view->autoresizingMask(), 18u);
        ASSERT_NE(view->progressView()->image(), nullptr);
        EXPECT_TRUE(view->progressView()->image()->isStretchable());
        const auto tick = [] {
            platform::Clock::advance(0.1);
            platform::RunLoop::main().serveOnce();
        };
        // Each tick adds a twentieth of the track, 280 / 20 = 14, so ten ticks give 140 and twenty
        // fill it. The five ticks after that check that the bar stops at the width of its track.
        for (int i = 0; i < 10; ++i)
            tick();
        EXPECT_NEAR(view->progressView()->frame().width(), 140, 0.01);
        for (int i = 0; i < 10; ++i)
            tick();
        EXPECT_NEAR(view->progressView()->frame().width(), 280, 0.01);
        for (int i = 0; i < 5; ++i)
            tick();
        EXPECT_NEAR(view->progressView()->frame().width(), 280, 0.01);

        ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft);
        // The new layout is worked out in sizeChanged(), which the test calls by hand after
        // turning the status bar.
        view->sizeChanged();
        EXPECT_EQ(view->image()->size(), ui::Size(1024, 768));
        EXPECT_EQ(view->trackView()->frame(), ui::Rect(372, 644, 280, 9));
        EXPECT_EQ(view->label()->frame(), ui::Rect(372, 620, 280, 12));
        // The fill stays inside its track also after the bar is full.
        EXPECT_EQ(view->progressView()->frame(), ui::Rect(372, 644, 280, 9));
        view->stopAnimation();
        EXPECT_FALSE(view->isAnimating());
    }
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
    ui::Image::setNameResolver({});
    platform::Clock::useRealClock();
}
