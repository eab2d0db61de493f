#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "engine/page/SystemWebPage.h"
#include "foundation/thread/IThreadCmdHandler.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/ScrollViewDelegate.h"

class SystemWebView;

// What the system web view tells its page agent. Main thread.
class SystemWebViewDelegate {
public:
    virtual ~SystemWebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(SystemWebView&, const SystemWebPage::NavigationRequest&) { return true; }
    virtual void webViewDidStartLoad(SystemWebView&) { }
    virtual void webViewDidFinishLoad(SystemWebView&) { }
    virtual void didFailLoadWithError(SystemWebView&) { }
};

// The platform's own web view: a view over a scroll view that shows the
// second engine's page as one image of the viewport. Calls go to the page
// on the engine thread; its reports come back as shell commands, and its
// progress as the notifications "WebProgressEstimateChangedNotification"
// ({"estimatedProgress": 0..1}), "WebProgressStartedNotification" and
// "WebProgressFinishedNotification" sent by this view.
class SystemWebView : public ui::View, public IThreadCmdHandler, public ui::ScrollViewDelegate {
public:
    static constexpr const char* kEstimateChanged = "WebProgressEstimateChangedNotification";
    static constexpr const char* kStarted = "WebProgressStartedNotification";
    static constexpr const char* kFinished = "WebProgressFinishedNotification";

    explicit SystemWebView(const ui::Rect& frame);
    ~SystemWebView() override;

    SystemWebViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(SystemWebViewDelegate* delegate) { m_delegate = delegate; }
    ui::ScrollView* scrollView() const { return m_scroll.get(); }

    void loadRequest(const QUrl& url, const QString& referer = QString());
    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    bool canGoBack();
    bool canGoForward();
    QString stringByEvaluatingJavaScriptFromString(const QString& script);
    // Audio and video elements of the page play (off by default).
    void setMediaEnabled(bool enabled);
    // Scripts of the page run (on by default).
    void setScriptsEnabled(bool enabled);
    // A loaded page wider than the view is zoomed out to the view's width.
    void setFitsWidth(bool fits) { m_fitsWidth = fits; }
    // The last picture of the page (tests and captures).
    QImage picture() const { return m_picture; }
    // Seconds a question waits for an engine held by a page's script.
    static constexpr double kQuestionTimeout = 2.0;

    void setFrame(const ui::Rect& frame) override;
    bool handle(ShellCommand* command) override;
    void scrollViewDidScroll(ui::ScrollView& view) override;

private:
    // The page, made and used on the engine thread; calls posted after the
    // view is gone find it still there until the engine deletes it.
    struct PageSlot {
        SystemWebPage* page = nullptr;
    };
    // Posted to the page.
    void onEngine(std::function<void(SystemWebPage*)> call);
    // A question with a fallback: false (the caller keeps its "no answer")
    // when the engine, held by a page's script, did not answer within
    // kQuestionTimeout seconds, or the page is gone. A call that runs page
    // script is given up also once begun, so it writes only into shared state.
    bool askEngine(std::function<void(SystemWebPage*)> call, bool runsPageScript);
    void applyState(const SystemWebPage::State& state);

    std::shared_ptr<PageSlot> m_page = std::make_shared<PageSlot>();
    SystemWebViewDelegate* m_delegate = nullptr;
    platform::RefPtr<ui::ScrollView> m_scroll;
    platform::RefPtr<ui::ImageView> m_imageView;
    QImage m_picture;
    bool m_applyingScroll = false;
    bool m_fitsWidth = false;
};
