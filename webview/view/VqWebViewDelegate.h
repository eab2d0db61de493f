#pragma once
#include <QString>
#include <cstdint>

class VqWebView;

// What a tab view reports to its page agent (the browser shell registers one
// per tab). Main thread.
class VqWebViewDelegate {
public:
    virtual ~VqWebViewDelegate() = default;
    virtual void didEndSyncRefresh(VqWebView&) { }
    virtual void didEndWholeScreenRender(VqWebView&) { }
    virtual void searchInNewWindow(const QString& text) { }
    // The new tab view, or null when none was made.
    virtual VqWebView* createWindow(VqWebView& view, int background, const QString& url) { return nullptr; }
    virtual void requestOpenInNewWindow(VqWebView&, const QString& url) { }
    virtual void requestOpenInBackground(VqWebView&, const QString& url) { }
    virtual void addSmartReaderHistoryItem(const QString& oldUrl, const QString& newUrl) { }
    virtual void notifySupportsSmartReader(bool) { }
    virtual void onDownloadStart(const QString& url, const QString& mimeType, int64_t expectedLength,
                                 const QString& contentDisposition, bool isPost, const QString& referrer,
                                 const QString& postBody, const QString& textEncoding) { }
    virtual void favIconReady() { }
    virtual void setTitleAndURL(const QString& title, const QString& url) { }
    virtual void webViewDidLoadingProcessChange(VqWebView&, float percent) { }
    virtual void didUpdateGoBackOrForwardState() { }
    virtual void webViewDidStartLoad(VqWebView&) { }
    virtual void webViewDidFinishLoad(VqWebView&) { }
};
