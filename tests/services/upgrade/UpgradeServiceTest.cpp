/*
 * Tests the upgrade service below the dialogs: when a check is due, what the request holds, which
 * status the listener hears and what the data file says afterwards. A test writes the data file
 * before it first uses the service, because the stored time, address and cycle are loaded from
 * there. It then adds a task, calls startDueChecks() and runs the loop until the listener has a
 * status. The listener's answer decides whether a task stays after a successful reply.
 */
#include "tests/services/upgrade/UpgradeTestSupport.h"

#include "services/proto/UpgradeMessages.h"
#include "services/upgrade/IUpgradeListener.h"

using namespace upgradetest;

namespace {

// Each result adds one entry to both lists, so equal indexes belong together. The value of take is
// the answer to the service: true keeps the task with its reply, false lets it go. After a failure
// the task stays even with false.
struct RecordingListener : IUpgradeListener {
    bool onUpgradeResult(UpgradeTask* task, int status) override
    {
        statuses.push_back(status);
        // Copied during the call, since the task may be gone once the listener has returned false.
        automatic.push_back(task->isAutomatic());
        return take;
    }
    std::vector<int> statuses;
    std::vector<bool> automatic;
    bool take = false;
};

class UpgradeServiceTest : public UpgradeFixture {
protected:
    UpgradeService* service(RecordingListener& listener)
    {
        UpgradeService* s = UpgradeService::instance();
        // The service gets a plain pointer, so the listener has to live through each loop turn
        // that may bring a result.
        s->setListener(&listener);
        return s;
    }
};

} // namespace

TEST_F(UpgradeServiceTest, AFileWithoutACycleMakesEveryAutomaticCheckDue)
{
    // The empty last argument leaves out the cycle line, which then reads as 0. The stored time
    // equals the test clock, so a cycle of 7 would not be due yet.
    ASSERT_TRUE(writeFile(dataFile(), dataText("1.7e+09", url("/upgrade"), "")));
    ASSERT_TRUE(script({ { "/upgrade", QJsonArray { upgradeReply({ { "upd_rst", 0 } }) } } }));
    RecordingListener listener;
    UpgradeService* s = service(listener);
    EXPECT_EQ(s->upgradeCycle(), 0);
    s->addTask(UpgradeTask::kBrowserProduct, true);
    s->startDueChecks();
    ASSERT_TRUE(runUntil([&] { return !listener.statuses.empty(); }));
    // Status 2 is the result for a valid reply with upd_rst 0.
    EXPECT_EQ(listener.statuses, std::vector<int> { 2 });
    // Not taken: the task is gone.
    EXPECT_TRUE(s->tasks().empty());

    const QList<QJsonObject> requests = upgradeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value("path").toString(), "/upgrade?dataver=pb");
    const QJsonObject param = requests[0].value("upgparam").toObject();
    EXPECT_EQ(param.value("upd_type").toInt(), 1);
    EXPECT_EQ(param.value("target_prod").toInt(), 6);
    EXPECT_EQ(param.value("target_product").toString(), "brisenda");
    EXPECT_TRUE(param.value("key_val").toArray().isEmpty());
    // The check time moved to now and the file says so, six digits each.
    EXPECT_EQ(readFile(dataFile()), "[UpgradeDataBegin]\r\nUpgradeTime=1.7e+09\r\nUpgradeUrl=" + url("/upgrade").toUtf8()
        + "\r\nUpgradeCycle=0\r\nUpgradeFlashLiteTime=0\r\nUpgradeFlashLiteCycle=30\r\n[UpgradeDataEnd]\r\n");
}

TEST_F(UpgradeServiceTest, AnAutomaticAnswerIsKeptAndAManualCheckIsAlwaysSent)
{
    ASSERT_TRUE(writeFile(dataFile(), dataText("1.7e+09", url("/upgrade") + "?x=1", "UpgradeCycle=7\r\n")));
    ASSERT_TRUE(script({ { "/upgrade", QJsonArray { upgradeReply({ { "upd_rst", 0 } }) } } }));
    RecordingListener listener;
    listener.take = true;
    UpgradeService* s = service(listener);
    s->addTask(UpgradeTask::kBrowserProduct, true);
    // The stored time is now and the cycle is seven days, so the check is not due.
    EXPECT_FALSE(s->checkDue());
    // Eight days on, the first answer still holds.
    platform::Clock::advance(8 * 86400);
    // Eight days exceed the cycle of seven, yet the task keeps the result of its first checkDue()
    // call instead of working it out again.
    EXPECT_FALSE(s->checkDue());
    s->startDueChecks();
    pumpFor(0.1);
    EXPECT_TRUE(upgradeRequests().isEmpty());

    // The manual task takes the place of the automatic one for the same product: one request goes
    // out and one task is left at the end. It is sent whatever the cycle says.
    s->addTask(UpgradeTask::kBrowserProduct, false);
    s->startDueChecks();
    ASSERT_TRUE(runUntil([&] { return !listener.statuses.empty(); }));
    ASSERT_EQ(upgradeRequests().size(), 1);
    // The address already has a query, so the parameter is joined with & and not with a question
    // mark.
    EXPECT_EQ(upgradeRequests()[0].value("path").toString(), "/upgrade?x=1&dataver=pb");
    EXPECT_EQ(upgradeRequests()[0].value("upgparam").toObject().value("upd_type").toInt(), 0);
    EXPECT_EQ(listener.automatic, std::vector<bool> { false });
    // Taken: the task stays with its reply.
    ASSERT_EQ(s->tasks().size(), 1u);
    ASSERT_NE(s->tasks()[0]->reply(), nullptr);
}

TEST_F(UpgradeServiceTest, TheDispatcherAddressKeepsTheStoredCheckTime)
{
    // The stored time differs from the test clock at 1.7e+09, so a check time renewed by mistake
    // would show in the file.
    ASSERT_TRUE(writeFile(dataFile(), dataText("1.6e+09", QString(), "UpgradeCycle=7\r\n")));
    // The dispatcher reply comes before anyone used the service.
    UpgradeService::instance()->setServer(QStringLiteral("http://up.test/check"), 3);
    EXPECT_EQ(readFile(dataFile()), dataText("1.6e+09", QStringLiteral("http://up.test/check"), "UpgradeCycle=3\r\n"));
    // An address without an interval changes only the memory.
    UpgradeService::instance()->setServer(QStringLiteral("http://other.test/"), 0);
    EXPECT_EQ(UpgradeService::instance()->upgradeUrl(), "http://other.test/");
    EXPECT_EQ(readFile(dataFile()), dataText("1.6e+09", QStringLiteral("http://up.test/check"), "UpgradeCycle=3\r\n"));
}

TEST_F(UpgradeServiceTest, ABrokenFileGivesTheDefaultsWrittenAtOnce)
{
    // The closing line is missing, which voids the whole file: even the readable time of 5 is
    // replaced by the current one.
    ASSERT_TRUE(writeFile(dataFile(), "[UpgradeDataBegin]\r\nUpgradeTime=5\r\n"));
    UpgradeService* s = UpgradeService::instance();
    EXPECT_EQ(s->upgradeCycle(), 7);
    EXPECT_TRUE(s->upgradeUrl().isEmpty());
    EXPECT_EQ(readFile(dataFile()), dataText("1.7e+09", QString(), "UpgradeCycle=7\r\n"));
}

TEST_F(UpgradeServiceTest, WithoutAnAddressNothingIsSentOrHeard)
{
    RecordingListener listener;
    UpgradeService* s = service(listener);
    // A manual check does not depend on the cycle, so the missing address is what holds it back.
    // No data file was written in this test.
    s->addTask(UpgradeTask::kBrowserProduct, false);
    s->startDueChecks();
    platform::Clock::advance(0.001);
    pumpFor(0.2);
    EXPECT_TRUE(listener.statuses.empty());
    EXPECT_TRUE(upgradeRequests().isEmpty());
}

TEST_F(UpgradeServiceTest, FailuresAreStatusFourAndKeepTheTask)
{
    struct Case {
        const char* name;
        QJsonObject reply;
    };
    // The first reply holds a proper offer and fails because of the kind in its envelope; the
    // others fail by status and by a lost connection.
    const std::vector<Case> cases {
        { "another kind", QJsonObject { { "upgrade", QJsonObject { { "upd_rst", 1 } } }, { "envelope", QJsonObject { { "kind", 0x8D } } } } },
        { "an error status", QJsonObject { { "status", 503 }, { "body", "busy" } } },
        { "a cut connection", QJsonObject { { "drop", true } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the service load this case's file and start without tasks. It also drops the
        // pointer to the previous case's listener, which no longer exists.
        UpgradeService::destroyInstance();
        ASSERT_TRUE(writeFile(dataFile(), dataText("1.7e+09", url("/upgrade"), "UpgradeCycle=7\r\n")));
        ASSERT_TRUE(script({ { "/upgrade", QJsonArray { c.reply } } }));
        RecordingListener listener;
        UpgradeService* s = service(listener);
        s->addTask(UpgradeTask::kBrowserProduct, false);
        s->startDueChecks();
        ASSERT_TRUE(runUntil([&] { return !listener.statuses.empty(); }));
        EXPECT_EQ(listener.statuses, std::vector<int> { 4 });
        // The listener returned false here as well, but unlike the task answered with status 2, a
        // failed one remains.
        EXPECT_EQ(s->tasks().size(), 1u);
    }
}
