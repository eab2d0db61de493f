#pragma once

// What the start-up sequence asks of its delegate, the root controller, on
// the main thread. The root controller's beginInitStep makes itself the
// delegate with InitAgent::setDelegate, which starts the sequence.
class InitAgentDelegate {
public:
    virtual ~InitAgentDelegate() = default;
    // Shows the splash view.
    virtual void openInitWindow() = 0;
    // Shows the main window (the delegate acts once per process).
    virtual void showMainWindow() = 0;
    virtual void initMainWindow() = 0;
    virtual void setReloadHomePage(bool reload) = 0;
    virtual void reloadHomeWindow() = 0;
    // With true, stops and removes the splash view.
    virtual void closeInitWindow(bool close) = 0;
};
