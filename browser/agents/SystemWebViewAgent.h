#pragma once
#include "browser/agents/SystemWebView.h"
#include "browser/pages/IWebViewAgent.h"
#include "platform/ui/controls/ActionSheet.h"

// A page of the system web view: loads into it, follows its progress
// notifications, applies the link-opening setting, offers its own link menu
// on tap-and-hold and hands downloads on.
class SystemWebViewAgent : public IWebViewAgent, public SystemWebViewDelegate, public ui::ActionSheetDelegate {
public:
    explicit SystemWebViewAgent(int tag);
    ~SystemWebViewAgent() override;

    ui::View* webView() const override { return m_webKitView.get(); }
    SystemWebView* systemWebView() const { return m_webKitView.get(); }
    SystemWebView* getCoreWebView() const { return m_webKitView.get(); }

    void loadUrl(const QString& url, const QString& referer) override;
    using IWebViewAgent::loadUrl;
    void loadRequest(const QString& url) override { load(url, QString()); }
    void reload() override { m_webKitView->reload(); }
    void stopLoading() override { m_webKitView->stopLoading(); }
    void goBack() override { m_webKitView->goBack(); }
    void goForward() override { m_webKitView->goForward(); }
    void pageUp() override;
    void pageDown() override;
    void setActive(bool active) override;
    void detachPage() override;
    // What fetchProperty read from the page (applied unless a later fetch ran meanwhile).
    struct PageFacts {
        bool canForward = false;
        bool canBack = false;
        QString title;
        QString href;
    };
    PageFacts fetchProperty();
    void enableProgress(bool enable);
    static ui::ScrollView* findWebViewScrollView(ui::View* view);

    // SystemWebViewDelegate.
    bool shouldStartLoadWithRequest(SystemWebView&, const SystemWebPage::NavigationRequest& request) override;
    void webViewDidStartLoad(SystemWebView&) override;
    void webViewDidFinishLoad(SystemWebView&) override;
    void didFailLoadWithError(SystemWebView&) override;

    // Progress notifications of the core web view.
    void webviewProgressStepChange(float progress);
    void webviewProgressFinish();

    // Link menu.
    void contextualMenuAction(double windowX, double windowY);
    void openContextualMenuAt(double x, double y);
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int index) override;
    ui::ActionSheet* linkSheet() const { return m_sheet.get(); }
    ui::AlertView* hookAlert() const { return m_hookAlert.get(); }

    void onDownloadStartWithURL(const QString& url, const QString& mimeType);
    // The download type an address's ending implies, or none.
    static QString typeFromAddress(const QString& url);

private:
    void updateStatus();
    void load(const QString& url, const QString& referer);
    void scrollBy(int pages);

    platform::RefPtr<SystemWebView> m_webKitView;
    std::vector<int> m_progressObservers;
    int m_tapObserver = 0;
    platform::RefPtr<ui::ActionSheet> m_sheet;
    QString m_sheetUrl;
    platform::RefPtr<ui::AlertView> m_hookAlert;
    // Progress reports and fetchProperty calls so far: a wait inside one may
    // handle the next, which is newer.
    unsigned m_reports = 0;
    unsigned m_fetches = 0;
};
