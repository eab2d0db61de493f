/*
 * Runs start-up as a chain of timers on the main run loop. setDelegate asks the data model whether
 * initial data is needed: if so, a splash window opens, an InitHandler runs and tag 2 polls until
 * the splash may close; if not, tag 3 polls for the main window and tag 1 refreshes the data
 * later. Both roads meet in closeInitWindow. m_initStatusWin goes from 0 to 1 when the main window
 * is built, and to 2 through tag 4.
 */
#include "services/startup/InitAgent.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/core/RunLoop.h"
#include "services/mobile/MobileInfo.h"
#include "services/mobile/ScreenMetrics.h"
#include "services/startup/IInitResultHandler.h"
#include "services/startup/InitAgentDelegate.h"
#include "services/startup/InitHandler.h"
#include "services/usdata/UsDataModel.h"
#include "services/usdata/UsDataService.h"

// Carries the handler's result back to the agent.
class InitResultListener : public IInitResultHandler {
public:
    explicit InitResultListener(InitAgent* agent) : m_agent(agent) { }
    void onInitSucceeded() override
    {
        m_agent->setInitStatus(1);
        m_agent->setReloadHomePage(true);
    }
    void onInitFailed() override
    {
        // A failure asks for the home page reload just as a success does; only the status differs,
        // 2 against 1.
        m_agent->setInitStatus(2);
        m_agent->setReloadHomePage(true);
    }

private:
    InitAgent* m_agent;
};

namespace {

InitAgent* s_agent = nullptr;

constexpr double kNewInstallRerun = 600.0;
constexpr double kRefreshDelay = 60.0;
constexpr double kSplashPoll = 0.3;
constexpr double kMainWindowPoll = 0.1;
constexpr double kShownAfterSplash = 1.5;
constexpr int kPollLimit = 20;

const std::string kSelector = "timerFired:";

bool isNewInstall()
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    return settings && settings->isNewInstall();
}

} // namespace

InitAgent* InitAgent::standardInitAgent()
{
    if (!s_agent)
        s_agent = new InitAgent();
    return s_agent;
}

InitAgent* InitAgent::existingAgent()
{
    return s_agent;
}

void InitAgent::destroy()
{
    delete s_agent;
    s_agent = nullptr;
}

InitAgent::InitAgent() = default;

InitAgent::~InitAgent()
{
    // The scheduled lambdas hold this pointer, so they are cancelled before the object goes.
    platform::RunLoop::main().cancelPerforms(this);
}

void InitAgent::schedule(int tag, double delay)
{
    platform::RunLoop::main().performAfter(this, kSelector, delay, [this, tag] { timerFired(tag); });
}

void InitAgent::setDelegate(InitAgentDelegate* delegate)
{
    // The first delegate stays: a null or a second one is ignored, so the sequence below runs once
    // per agent.
    if (m_delegate || !delegate)
        return;
    m_delegate = delegate;
    ScreenMetrics::instance();
    UsDataModel* model = UsDataService::instance()->model();
    if (model) {
        m_isNeedInit = model->needsInitialData(true);
        model->applyStoredParams();
    }
    // Must precede the creation of the InitHandler below, since it makes the listener that the
    // handler is given.
    openInitWindow();
    if (m_isNeedInit) {
        const bool newInstall = isNewInstall();
        UsDataService::instance()->loadDefaultHome(newInstall);
        m_initHandler = std::make_unique<InitHandler>(m_resultHandler.get());
        if (!newInstall) {
            m_initHandler->start(true);
        } else {
            // A new install starts with false now and is restarted with true by tag 0 after
            // kNewInstallRerun; other installs start with true at once.
            schedule(0, kNewInstallRerun);
            m_initHandler->start(false);
        }
    } else {
        schedule(1, kRefreshDelay);
        m_delegate->showMainWindow();
    }
}

void InitAgent::openInitWindow()
{
    m_resultHandler = std::make_unique<InitResultListener>(this);
    if (m_isNeedInit) {
        m_delegate->openInitWindow();
        schedule(2, 0);
    } else {
        schedule(3, kMainWindowPoll);
    }
}

void InitAgent::closeInitWindow(bool close)
{
    if (close) {
        // The handler holds a raw pointer to the listener, so it goes before the listener is
        // deleted.
        if (m_isNeedInit)
            m_initHandler.reset();
        // Cleared, not only deleted: a later run creates its handler without it.
        m_resultHandler.reset();
        m_delegate->closeInitWindow(true);
    }
    // showMainWindow sets the flag, so a second close does not show the window again from here.
    if (!m_isStarted) {
        showMainWindow();
        schedule(4, m_isNeedInit ? kShownAfterSplash : 0);
    }
}

void InitAgent::initStep()
{
    if (m_initStatusWin > 0)
        return;
    // One piece of work per call: without initial data, the first call creates MobileInfo and the
    // next builds the main window. With initial data needed, the first call builds the window.
    if (!m_isNeedInit && !m_mobileInfoChecked) {
        m_mobileInfoChecked = true;
        MobileInfo::instance();
        return;
    }
    initMainWindow();
    m_initStatusWin = 1;
}

void InitAgent::timerFired(int tag)
{
    if (s_agent != this)
        return;
    switch (tag) {
    case 0:
        // Closing the splash drops the handler, so a late timer may have to make a new one.
        if (!m_initHandler)
            m_initHandler = std::make_unique<InitHandler>(m_resultHandler.get());
        m_initHandler->restart(true);
        break;
    case 1: {
        if (!m_initHandler)
            m_initHandler = std::make_unique<InitHandler>(m_resultHandler.get());
        UsDataModel* model = UsDataService::instance()->model();
        // A full restart is kept for a set flag or a due update; otherwise a resource check is
        // enough.
        if (model && (model->resInitFlagExists() || model->isUpdateDue()))
            m_initHandler->restart(true);
        else
            UsDataService::instance()->checkResUpdate();
        break;
    }
    case 2:
        if (m_splashClosed)
            break;
        ++m_initRetryCount;
        // The first poll builds the window; later ones wait for m_initStatusWel to leave 0. Poll
        // 19 still schedules another and poll 20 closes in any case, after 19 waits of 0.3, 5.7 in
        // all.
        if (m_initStatusWin != 1) {
            initStep();
            schedule(2, kSplashPoll);
        } else if (m_initStatusWel == 0 && m_initRetryCount < kPollLimit) {
            schedule(2, kSplashPoll);
        } else {
            // The poll ends here: the splash closes once.
            m_splashClosed = true;
            if (m_initStatusWel == 1 || m_initRetryCount >= kPollLimit)
                setReloadHomePage(true);
            closeInitWindow(true);
        }
        break;
    case 3:
        // Normally three firings: MobileInfo, main window, close.
        if (m_initStatusWin == 1) {
            closeInitWindow(true);
        } else {
            initStep();
            schedule(3, 0);
        }
        break;
    case 4:
        // Raises the status but does not lower one already above 2.
        if (m_initStatusWin <= 1)
            m_initStatusWin = 2;
        break;
    }
}

void InitAgent::showMainWindow()
{
    // Set before the delegate is called, so a close from inside that call does not show the window
    // twice.
    m_isStarted = true;
    m_delegate->showMainWindow();
}

void InitAgent::initMainWindow()
{
    m_delegate->initMainWindow();
}

void InitAgent::reloadHomeWindow()
{
    m_delegate->reloadHomeWindow();
}

void InitAgent::setReloadHomePage(bool reload)
{
    // Needs the delegate; the listener and the timers that lead here are created after setDelegate
    // has stored it.
    m_delegate->setReloadHomePage(reload);
}
