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

    QWebPage& page() const { return m_page; }

private:
    CWebView& m_window;
    QWebPage& m_page;
};
