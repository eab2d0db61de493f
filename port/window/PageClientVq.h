#pragma once
#include "engine/page/IWebPageClient.h"

#include <memory>

class CWebView;
class FrameLoaderClientVq;
class QWebPage;

// The engine window's side of one of its pages: forwards the page's
// callbacks to the window, each inside a callback scope of the window, and
// the loader's to the page's frame loader client.
class PageClientVq : public IWebPageClient {
public:
    PageClientVq(CWebView& window, QWebPage& page);
    ~PageClientVq() override;

    void javaScriptAlert(QWebFrame* frame, const QString& message) override;
    QString userAgentForUrl(const QUrl& url) const override;
    bool javaScriptConfirm(QWebFrame* frame, const QString& message) override;
    bool javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultText, QString* result) override;
    QWebPage* createWindow(const QString& linkAddress) override;
    QString chooseFile(QWebFrame* frame) override;
    void downloadRequested(const QNetworkRequest& request) override;

    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, QWebPage::NavigationType type) override;
    bool errorPage(const QWebPage::ErrorPageExtensionOption& option, QWebPage::ErrorPageExtensionReturn& output) override;
    void replyBytesReceived(int length) override;
    void mainDocumentResponseReceived() override;
    void mainDocumentLoaded() override;
    void mainDocumentFailed(QWebFrame* frame, const QUrl& url, const ResourceError& error) override;
    QString encodingOverride() const override;
    void iconStored() override;

    QWebPage& page() const { return m_page; }
    FrameLoaderClientVq& loader() const { return *m_loader; }

private:
    CWebView& m_window;
    QWebPage& m_page;
    std::unique_ptr<FrameLoaderClientVq> m_loader;
};
