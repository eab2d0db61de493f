#pragma once
#include "engine/page/IWebPageClient.h"

class CWebView;
class QWebPage;

// The engine window's side of one of its pages: forwards the page's
// callbacks to the window, each inside a callback scope of the window.
class PageClientVq : public IWebPageClient {
public:
    PageClientVq(CWebView& window, QWebPage& page)
        : m_window(window)
        , m_page(page)
    {
    }

    void javaScriptAlert(QWebFrame* frame, const QString& message) override;
    QString userAgentForUrl(const QUrl& url) const override;
    bool javaScriptConfirm(QWebFrame* frame, const QString& message) override;
    bool javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultText, QString* result) override;
    QWebPage* createWindow(const QString& linkAddress) override;
    QString chooseFile(QWebFrame* frame) override;
    void downloadRequested(const QNetworkRequest& request) override;

    QWebPage& page() const { return m_page; }

private:
    CWebView& m_window;
    QWebPage& m_page;
};
