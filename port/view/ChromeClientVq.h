#pragma once
#include <QObject>

class CWebView;
class WebPageVq;

// The engine's view of the window around one page, as far as the binding
// reaches it: repaint and scroll requests and contents size changes go to
// the engine window, and the window method "postVqMessage" becomes its
// status text. Geometry questions, bar flags, modal and before-unload
// panels are answered by the engine itself. Engine thread only.
class ChromeClientVq : public QObject {
    Q_OBJECT
public:
    ChromeClientVq(CWebView& window, WebPageVq& page);

    // The repaint operation: a non-empty rectangle stops a waiting animation
    // that waits for the first paint, then the window is told (the content
    // changed; painted on its turn, not at once).
    void invalidate(const QRect& rect);

private:
    CWebView& m_window;
};
