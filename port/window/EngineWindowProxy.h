#pragma once
#include <QString>

class CWebView;

// The busiest engine commands to one engine window, as typed calls from the
// main thread: each method makes its command with its own payload and queues
// it through the engine command queue, FIFO with every other command (the
// engine loop and every re-entrant wait on the engine thread serve it). A
// window that is gone by then drops the command in the dispatcher.
class EngineWindowProxy {
public:
    explicit EngineWindowProxy(CWebView* window = nullptr)
        : m_window(window)
    {
    }
    CWebView* window() const { return m_window; }

    // Nothing is queued while no operation is registered for loading.
    void loadUrl(const QString& address);
    void goBack();
    void goForward();
    void reload();
    void stopLoading();
    void setZoom(float scale, bool flag);

private:
    CWebView* m_window;
};
