#pragma once
#include "foundation/thread/Timer.h"
#include "services/dispatch/DispatcherListener.h"
#include "services/usdata/UsDataListener.h"
#include <cstdint>

class IInitResultHandler;

// Runs the server steps of the start-up in order on the main thread: wait
// for mobile information, dispatch, user-data query, result. Dispatch
// failures are retried twice after 2 s and then skipped; user-data failures
// are retried twice after 2 s and then reported. A dispatch that cannot
// start counts as a failed one.
class InitHandler : public UsDataListener, public DispatcherListener {
public:
    enum Step { WaitForMobileInfo = 1, Dispatch = 2, QueryUserData = 3, Succeeded = 4, Failed = 5 };

    // Registers with both services; the result handler may be null.
    explicit InitHandler(IInitResultHandler* result);
    ~InitHandler() override;
    InitHandler(const InitHandler&) = delete;
    InitHandler& operator=(const InitHandler&) = delete;

    // Sets the access point to "Default" (telling the settings listeners),
    // then runs the steps; recordTime goes to the user-data query.
    void start(bool recordTime);
    // The same without the settings.
    void restart(bool recordTime);

    int step() const { return m_step; }
    int retryCount() const { return m_retryCount; }

    void onUsDataAdList(DownloadAdSet*) override { }
    void onUsDataSucceeded() override;
    void onUsDataFailed() override;
    void onUsDataSearchSite(SearchSite*) override { }
    void onDispatchSucceeded() override;
    void onDispatchFailed() override;

private:
    void timerFired(Timer<InitHandler>*);
    void go(int step, double delay);

    IInitResultHandler* m_result;
    int m_step = WaitForMobileInfo;
    Timer<InitHandler> m_timer;
    bool m_recordTime = true;
    int32_t m_retryCount = 0;
};
