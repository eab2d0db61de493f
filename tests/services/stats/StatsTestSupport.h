/*
 * Fixture for tests that run the statistics service against a local peer: it pins the time zone
 * and the clock, writes the two upload addresses into a settings file, and filters the peer's
 * request log down to uploads. A test scripts the peer's replies, drives the service, then
 * compares uploads, data file and tables. The service is a singleton, so teardown destroys it to
 * keep counts out of the next test.
 */
#pragma once
#include "tests/services/ServicesTestSupport.h"

#include "platform/core/Clock.h"
#include "services/dispatch/ServerAddr.h"
#include "services/stats/StatsService.h"
#include "services/usdata/UsDataModel.h"
#include "services/usdata/UsDataService.h"
#include <QDateTime>
#include <cstdlib>
#include <ctime>

namespace statstest {
using namespace servicestest;

// Local time is UTC; the test clock starts at 1700000000; the statistics
// addresses point at the peer's /stat1 and /stat2.
class StatsFixture : public ServicesFixture {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        ServicesFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the rest of
        // this one has to be skipped by hand.
        if (HasFatalFailure())
            return;
        platform::Clock::useTestClock();
        installMobileInfo();
        pointStatsAt(url("/stat1"), url("/stat2"));
    }
    void TearDown() override
    {
        StatsService::destroyInstance();
        UsDataService::destroyInstance();
        ServerAddr::reset();
        platform::Clock::useRealClock();
        ServicesFixture::TearDown();
    }
    void pointStatsAt(const QString& first, const QString& second)
    {
        ASSERT_TRUE(writeFile(settingDirectory() + "ServerAddr.ini",
            "[ServerAddrBegin]\r\nStatAddr1=" + first.toUtf8() + "\r\nStatAddr2=" + second.toUtf8() + "\r\n[ServerAddrEnd]\r\n"));
        // Drops addresses read earlier, so a test can point the uploads elsewhere after SetUp has
        // run.
        ServerAddr::reset();
    }
    static void setOrder(int order)
    {
        CSettingManager::instance()->updateNetwork([order](NetworkSettings& n) { n.statisticsUploadOrder = order; });
    }
    QList<QJsonObject> uploads() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& request : loggedRequests(peer)) {
            if (request.contains("syncmsg"))
                out << request;
        }
        return out;
    }
    static QString dataFile() { return StatsService::dataFilePath(); }
    static bool markerExists(int type) { return QFile::exists(StatsService::markerPath(type)); }
    static QJsonObject ok() { return QJsonObject { { "body", "ok" } }; }
    static QJsonObject failure() { return QJsonObject { { "status", 500 }, { "body", "down" } }; }
};

} // namespace statstest
