#pragma once
#include <memory>
#include <set>

class InitAgentDelegate;
class InitHandler;
class InitResultListener;

// Drives the start-up on the main thread through its delegate (the root
// controller). On the first start after installation, or while the shipped
// resources are not in place, it shows the splash and runs the server steps
// before the main window, closing the splash when they end or on the
// twentieth poll (about six seconds); otherwise it shows the main window at
// once and refreshes the server data a minute later. Timers run on the main
// run loop; tags:
//   0  600 s after a new installation's start: the server steps again
//   1  60 s after an ordinary start: refresh when due, else a resource check
//   2  the splash poll (every 0.3 s; ends once it has closed the splash)
//   3  the main-window poll of the ordinary start
//   4  the main window counts as shown
class InitAgent {
public:
    static InitAgent* standardInitAgent();
    static InitAgent* existingAgent();
    // Releases the shared agent and its timers.
    static void destroy();

    InitAgent();
    ~InitAgent();
    InitAgent(const InitAgent&) = delete;
    InitAgent& operator=(const InitAgent&) = delete;

    // Starts everything; only the first call acts.
    void setDelegate(InitAgentDelegate* delegate);
    InitAgentDelegate* delegate() const { return m_delegate; }

    void openInitWindow();
    void closeInitWindow(bool close);
    void initStep();
    void timerFired(int tag);
    void showMainWindow();
    void initMainWindow();
    void reloadHomeWindow();
    void setReloadHomePage(bool reload);

    int initStatus() const { return m_initStatusWel; }
    void setInitStatus(int status) { m_initStatusWel = status; }
    bool isNeedInit() const { return m_isNeedInit; }
    int initRetryCount() const { return m_initRetryCount; }
    int mainWindowStatus() const { return m_initStatusWin; }
    InitHandler* initHandler() const { return m_initHandler.get(); }

private:
    void schedule(int tag, double delay);

    std::unique_ptr<InitHandler> m_initHandler;
    std::unique_ptr<InitResultListener> m_resultHandler;
    bool m_isNeedInit = false;
    int m_initRetryCount = 0;
    int m_initStatusWel = 0; // 0 pending, 1 succeeded, 2 failed
    int m_initStatusWin = 0; // 0 not prepared, 1 prepared, 2 shown
    InitAgentDelegate* m_delegate = nullptr;
    bool m_isStarted = false;
    bool m_mobileInfoChecked = false;
    bool m_splashClosed = false;
};
