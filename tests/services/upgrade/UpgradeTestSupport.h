#pragma once
#include "tests/services/ServicesTestSupport.h"

#include "platform/core/Clock.h"
#include "services/upgrade/UpgradeService.h"
#include "services/upgrade/UpgradeTask.h"

namespace upgradetest {
using namespace servicestest;

// The services peer as the upgrade server at /upgrade, the test clock at
// 1700000000 and mobile information; the upgrade service is made afresh.
class UpgradeFixture : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::Clock::useTestClock();
        installMobileInfo();
        UpgradeService::destroyInstance();
    }
    void TearDown() override
    {
        UpgradeService::destroyInstance();
        platform::Clock::useRealClock();
        ServicesFixture::TearDown();
    }
    static QString dataFile() { return UpgradeService::dataFilePath(); }
    static QByteArray dataText(const QByteArray& time, const QString& url, const char* cycleLine)
    {
        return "[UpgradeDataBegin]\r\nUpgradeTime=" + time + "\r\nUpgradeUrl=" + url.toUtf8() + "\r\n" + cycleLine
            + "UpgradeFlashLiteTime=0\r\nUpgradeFlashLiteCycle=30\r\n[UpgradeDataEnd]\r\n";
    }
    // Lets the service's one-shot timer fire and serves the loop until done.
    bool runUntil(const std::function<bool()>& done)
    {
        platform::Clock::advance(0.001);
        return pumpUntil(done);
    }
    QList<QJsonObject> upgradeRequests() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& request : loggedRequests(peer)) {
            if (request.contains("upgparam"))
                out << request;
        }
        return out;
    }
    static QJsonObject upgradeReply(const QJsonObject& fields) { return QJsonObject { { "upgrade", fields } }; }
};

} // namespace upgradetest
