#pragma once
#include "tests/services/ServicesTestSupport.h"

#include "services/dispatch/ServerAddr.h"
#include "services/proto/SafeMessages.h"
#include "services/safety/URLSafeClient.h"
#include "services/safety/URLSafeManager.h"
#include "platform/core/Clock.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <utility>
#include <vector>

namespace safetytest {
using namespace servicestest;

// On the engine thread: serves its events until done() holds (false after a
// long guard, reported instead of a hang).
inline bool serveEngineUntil(const std::function<bool()>& done, int guardMs = 20000)
{
    bool expired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { expired = true; });
    guard.start(guardMs);
    while (!done() && !expired)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// On the engine thread: serves its events for a while (showing that nothing
// more comes).
inline void serveEngineFor(int ms)
{
    serveEngineUntil([] { return false; }, ms);
}

// Records the answers a client gets, on the engine thread.
struct RecordingClient : URLSafeClient {
    void onResult(const QString& host, int level) override { results.emplace_back(host, level); }
    std::vector<std::pair<QString, int>> results;
};

// The services peer as the safety server ("SafetyAddr" of "ServerAddr.ini"
// at /urlsafe), the test clock, and a fresh URL-safety state.
class SafetyFixture : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::Clock::useTestClock();
        pointSafetyAt(url("/urlsafe"));
        URLSafeManager::setFailureCount(0);
    }
    void TearDown() override
    {
        onEngine([] { URLSafeManager::shutdown(); });
        URLSafeManager::setFailureCount(0);
        ServerAddr::reset();
        platform::Clock::useRealClock();
        ServicesFixture::TearDown();
    }
    void pointSafetyAt(const QString& address)
    {
        ASSERT_TRUE(writeFile(settingDirectory() + "ServerAddr.ini",
            "[ServerAddrBegin]\r\nSafetyAddr=" + address.toUtf8() + "\r\n[ServerAddrEnd]\r\n"));
        ServerAddr::reset();
    }
    // The safety requests the peer got, decoded.
    QList<QJsonObject> safetyRequests() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& request : loggedRequests(peer)) {
            if (request.contains("urlsafe"))
                out << request.value("urlsafe").toObject();
        }
        return out;
    }
    static QJsonObject safeReply(const QJsonObject& fields, const QJsonObject& envelope = {})
    {
        QJsonObject reply { { "safe", fields } };
        if (!envelope.isEmpty())
            reply.insert("envelope", envelope);
        return reply;
    }
};

} // namespace safetytest
