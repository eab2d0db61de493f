#pragma once
#include <QObject>

class QWebPage;

// A page's element asking to fill the screen (the full-screen API, a video's
// full-screen button) or to leave it: each request is granted, so the element
// gets its full-screen state and the page its change events. The engine's
// viewport spans the whole contents, so the element then covers the page
// wherever the tab is scrolled. Engine thread; lives with the page.
class FullScreenRequests : public QObject {
    Q_OBJECT
public:
    static void attach(QWebPage& page);

private:
    explicit FullScreenRequests(QWebPage& page);
};
