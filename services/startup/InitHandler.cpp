/*
 * A step machine on a single one-shot timer: go() stores the next step and arms the timer,
 * timerFired() carries the stored step out, and the callbacks of the dispatcher and user-data
 * services choose what follows. Steps without a delay also pass through the timer, so none runs
 * inside the callback that chose it.
 */
#include "services/startup/InitHandler.h"
#include "foundation/settings/CSettingManager.h"
#include "services/dispatch/DispatcherService.h"
#include "services/mobile/MobileInfo.h"
#include "services/startup/IInitResultHandler.h"
#include "services/usdata/UsDataService.h"

namespace {
constexpr double kRetryDelay = 2.0;
// Mobile information is made at engine start; until then, look again.
constexpr double kMobileInfoPoll = 1.0;
constexpr int kAccessPointSetting = 34;
} // namespace

InitHandler::InitHandler(IInitResultHandler* result)
    : m_result(result)
    , m_timer(this, &InitHandler::timerFired)
{
    UsDataService::instance()->addListener(this);
    DispatcherService::instance()->addListener(this);
}

InitHandler::~InitHandler()
{
    m_timer.stop();
    // Destruction must not create the user-data service anew just to leave its listener list.
    if (UsDataService* service = UsDataService::existingInstance())
        service->removeListener(this);
    DispatcherService::instance()->removeListener(this);
}

void InitHandler::start(bool recordTime)
{
    if (CSettingManager* settings = CSettingManager::existingInstance()) {
        settings->setValue(kAccessPointSetting, QStringLiteral("Default"));
        if (settings->isDirty())
            settings->notifyListeners();
    }
    restart(recordTime);
}

void InitHandler::restart(bool recordTime)
{
    m_retryCount = 0;
    m_recordTime = recordTime;
    go(WaitForMobileInfo, 0);
}

void InitHandler::go(int step, double delay)
{
    m_step = step;
    m_timer.startOneShot(delay);
}

void InitHandler::timerFired(Timer<InitHandler>*)
{
    switch (m_step) {
    case WaitForMobileInfo: {
        const MobileInfo* mobile = MobileInfo::instance();
        if (mobile && mobile->isReady())
            go(Dispatch, 0);
        else
            go(WaitForMobileInfo, kMobileInfoPoll);
        break;
    }
    case Dispatch:
        if (!DispatcherService::instance()->send())
            onDispatchFailed();
        break;
    case QueryUserData:
        UsDataService::instance()->queryNow(m_recordTime);
        break;
    case Succeeded:
        m_retryCount = 0;
        // The handler is told last, so it may call restart() from within the call and the step set
        // there stands.
        if (m_result)
            m_result->onInitSucceeded();
        break;
    case Failed:
        m_retryCount = 0;
        if (m_result)
            m_result->onInitFailed();
        break;
    }
}

void InitHandler::onDispatchSucceeded()
{
    go(QueryUserData, 0);
}

void InitHandler::onDispatchFailed()
{
    // From a count of 0, the first and second failures make it 1 and 2 and send again; the third
    // makes it 3, clears it and goes on to the query without a dispatch.
    if (++m_retryCount > 2) {
        m_retryCount = 0;
        go(QueryUserData, 0);
    } else {
        go(Dispatch, kRetryDelay);
    }
}

void InitHandler::onUsDataSucceeded()
{
    go(Succeeded, 0);
}

void InitHandler::onUsDataFailed()
{
    if (++m_retryCount > 2) {
        m_retryCount = 0;
        // Giving up also waits the retry delay before the handler is told.
        go(Failed, kRetryDelay);
    } else {
        go(QueryUserData, kRetryDelay);
    }
}
