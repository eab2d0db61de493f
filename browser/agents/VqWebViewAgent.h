#pragma once
#include "browser/pages/IWebViewAgent.h"
#include "webview/view/TabZoomScroll.h"
#include "webview/view/VqWebView.h"
#include "webview/view/VqWebViewDelegate.h"

// A page of the own engine: owns its tab view, passes the page commands to
// it and turns its callbacks into record updates and bus messages.
class VqWebViewAgent : public IWebViewAgent, public VqWebViewDelegate {
public:
    explicit VqWebViewAgent(int tag);
    ~VqWebViewAgent() override;

    ui::View* webView() const override { return m_webView.get(); }
    VqWebView* vqWebView() const { return m_webView.get(); }

    void loadUrl(const QString& url, const QString& referer) override;
    using IWebViewAgent::loadUrl;
    void reload() override { m_webView->reload(); }
    void stopLoading() override { m_webView->stopLoading(); }
    void goBack() override { m_webView->goBack(); }
    void goForward() override { m_webView->goForward(); }
    void pageDown() override { m_webView->zoomScroll().pageDown(); }
    void pageUp() override { m_webView->zoomScroll().pageUp(); }
    void switchSmartReader(bool enable) override;
    void detachPage() override;
    void pageClosed(int index) override;
    void showHomeTab(int index, bool navigationTab) override;
    void fetchProperty();

    // VqWebViewDelegate.
    void didEndSyncRefresh(VqWebView&) override { IWebViewAgent::didEndSyncRefresh(); }
    void didEndWholeScreenRender(VqWebView&) override { IWebViewAgent::didEndWholeScreenRender(); }
    void searchInNewWindow(const QString& text) override;
    VqWebView* createWindow(VqWebView& view, int background, const QString& url) override;
    void requestOpenInNewWindow(VqWebView&, const QString& url) override { requestOpen(url, false); }
    void requestOpenInBackground(VqWebView&, const QString& url) override { requestOpen(url, true); }
    void addSmartReaderHistoryItem(const QString& oldUrl, const QString& newUrl) override;
    void notifySupportsSmartReader(bool supports) override;
    void onDownloadStart(const QString& url, const QString& mimeType, int64_t expectedLength, const QString& contentDisposition,
                         bool isPost, const QString& referrer, const QString& postBody, const QString& textEncoding) override;
    void favIconReady() override;
    void setTitleAndURL(const QString& title, const QString& url) override;
    void webViewDidLoadingProcessChange(VqWebView&, float percent) override;
    void didUpdateGoBackOrForwardState() override;
    void webViewDidStartLoad(VqWebView&) override;
    void webViewDidFinishLoad(VqWebView&) override;

private:
    void requestOpen(const QString& url, bool background);
    void updateStatus();
    bool fetchPropertyStillCurrent();
    // A load of the tab that turned into a download: a tab that showed no
    // page yet gets the start page (one that did stays on it by itself).
    void returnFromDownload(const QString& url);

    platform::RefPtr<VqWebView> m_webView;
    // Counts load starts and finishes; see fetchPropertyStillCurrent.
    unsigned m_loadEvents = 0;
    // Counts fetchProperty calls; see there.
    unsigned m_fetches = 0;
    // The tab has shown a page to its end.
    bool m_showedPage = false;
};
