#pragma once
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWebPage>

class IThreadCmdHandler;

// The system's second page engine: a plain page with QtWebKit's stock
// network manager and none of the system's hooks. Engine thread only; what
// the shell needs goes to its handler as shell commands.
class SystemWebPage : public QWebPage {
    Q_OBJECT
public:
    // Shell command ids of the reports.
    enum Report : int32_t { LoadStarted = 301, Progress = 302, LoadFinished = 303, Picture = 304, Navigation = 305 };

    // What a report carries: a snapshot of the page, never the page itself.
    struct State {
        QString title;
        QString url;
        int progress = 0;       // 0..100
        bool ok = true;         // LoadFinished: the load succeeded
        bool canGoBack = false;
        bool canGoForward = false;
        QImage image;           // Picture: the viewport as drawn
        QSize contentsSize;
        QPoint scroll;
    };
    // A navigation asked of the shell; it answers `accept`.
    struct NavigationRequest {
        QString url;
        QString contentType;
        QString mainDocumentPath;
        int navigationType = 0; // QWebPage::NavigationType: 0 link, 5 other
        bool accept = true;
    };

    SystemWebPage(IThreadCmdHandler* shell, QSize viewport);
    ~SystemWebPage() override;

    // The shell view went away: nothing is reported any more.
    void detach() { m_shell = nullptr; }
    void setViewport(QSize size);
    void scrollTo(QPoint position);


protected:
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override;

private:
    State snapshot() const;
    void report(Report type, State* state);
    void scheduleRender();
    void render();

    IThreadCmdHandler* m_shell;
    bool m_renderPending = false;
    bool m_progressDone = false;
};
