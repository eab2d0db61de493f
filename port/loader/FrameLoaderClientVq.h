#pragma once
#include "foundation/thread/Timer.h"
#include "net/transaction/ResourceError.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class CWebView;
class QNetworkReply;
class QNetworkRequest;
class QWebFrame;
class QWebPage;

// The loader side of one engine page (the tab's page or its companion) for
// all its frames: the page's load signals become the window's progress
// notifications, its navigation questions the window's request check, its
// failed loads the error page. Engine thread.
class FrameLoaderClientVq : public QObject {
    Q_OBJECT
public:
    static constexpr double kForcedFinishDelay = 60;

    FrameLoaderClientVq(CWebView* window, QWebPage& page);
    ~FrameLoaderClientVq() override;

    QWebPage& page() const { return m_page; }

    // The engine asks before a frame loads a document.
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, int navigationType);
    // The error page for a failed frame load: false shows none.
    bool errorPage(QWebFrame* frame, int domain, int code, const QUrl& url, const QString& errorString,
        QByteArray& html);

    // From the page's network manager.
    void replyBytesReceived(int length);
    void mainDocumentResponseReceived();
    void mainDocumentFailed(QWebFrame* frame, const QUrl& url, const ResourceError& error);
    void mainDocumentLoaded();
    void iconStored();

    // The system's error kept for a failed load of the frame and address;
    // a null error when none was kept. Taking it forgets it.
    ResourceError takeKeptError(QWebFrame* frame, const QUrl& url);

    // Responses the engine does not show (downloads). The handler takes the
    // reply; without one it is aborted.
    using UnsupportedContentHandler = std::function<void(QNetworkReply*)>;
    void setUnsupportedContentHandler(UnsupportedContentHandler handler) { m_unsupported = std::move(handler); }

    // The form-saving seam: the store decides whether a submission waits.
    // Nothing is registered until the form store exists.
    using FormSubmissionHook = std::function<bool(QWebFrame*, const QNetworkRequest&)>;
    void setFormSubmissionHook(FormSubmissionHook hook) { m_formHook = std::move(hook); }

    void postProgressFinishedNotification();
    // The engine's estimate of the current load, 0 to 1.
    float estimatedProgress() const { return m_percent / 100.0f; }
    bool isForcedFinishPending() const { return m_progressTimer.isActive(); }

private:
    void onLoadStarted();
    void onLoadProgress(int percent);
    void onLoadFinished(bool ok);
    void onTitleChanged(const QString& title);
    void onUnsupportedContent(QNetworkReply* reply);
    void progressTimerFired(Timer<FrameLoaderClientVq>*);

    CWebView* m_window;
    QWebPage& m_page;
    Timer<FrameLoaderClientVq> m_progressTimer;
    double m_loadStartTime = 0;
    int m_percent = 0;
    bool m_startTimePosted = false;
    QHash<QPair<const QWebFrame*, QString>, ResourceError> m_keptErrors;
    UnsupportedContentHandler m_unsupported;
    FormSubmissionHook m_formHook;
};
