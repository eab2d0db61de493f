#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "browser/pages/WebProperty.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/AlertView.h"

class IWebViewAgent;
class TwoFingerSwipeRecognizer;
namespace ui { class LongPressGestureRecognizer; }

// Receives the live thumbnails of the pages (the thumbnail view).
class IThumbnailDelegate {
public:
    virtual ~IThumbnailDelegate() = default;
    virtual void didThumbnailReady(IWebViewAgent& agent, platform::RefPtr<ui::Image> image) = 0;
};

// One open page: its record, gestures, thumbnail and visit file, the
// deferred load of a page restored in the background, and the prompt before
// a store link leaves the browser. The subclasses own the view and load.
class IWebViewAgent : public platform::RefCounted, public ui::AlertViewDelegate {
public:
    explicit IWebViewAgent(int tag);
    ~IWebViewAgent() override;

    virtual ui::View* webView() const = 0;

    // Page commands, done by the subclasses.
    virtual void loadUrl(const QString& url) { loadUrl(url, QString()); }
    virtual void loadUrl(const QString&, const QString& /*referer*/) { }
    virtual void loadRequest(const QString&) { }
    virtual void reload() { }
    virtual void stopLoading() { }
    virtual void goBack() { }
    virtual void goForward() { }
    virtual void pageDown() { }
    virtual void pageUp() { }
    virtual void switchSmartReader(bool) { }
    virtual void showForwardGestureTipIfNeed() { }
    virtual void showBackGestureTipIfNeed() { }
    // The page has left the page list: its load stops and its view reports
    // nothing more (the agent may live on a moment for its visit file).
    virtual void detachPage() { }
    // The home page's tab memory: the page at index closes, or is shown
    // (its stored tab, or the navigation tab).
    virtual void pageClosed(int) { }
    virtual void showHomeTab(int, bool) { }

    int viewType() const { return m_viewType; }
    void setViewType(int type) { m_viewType = type; }
    WebProperty* webProperty() const { return m_webProperty.get(); }
    IThumbnailDelegate* info_delegate() const { return m_infoDelegate; }
    void setInfo_delegate(IThumbnailDelegate* delegate) { m_infoDelegate = delegate; }
    bool hasAlreadyCapture() const { return m_bHasAlreadyCapture; }
    void setHasAlreadyCapture(bool taken) { m_bHasAlreadyCapture = taken; }
    bool isLoadAfterActivated() const { return m_bLoadAfterActivated; }

    bool active() const { return m_webProperty->isActive(); }
    virtual void setActive(bool active);
    int index() const { return m_webProperty->index(); }
    void setIndex(int index);
    void loadUrlAfterActivated(const QString& url);

    // Visit file.
    void delaySaveVisitInfo();
    bool saveVisitInfo();
    // `removed` runs once the file is gone.
    void delayRemoveVisitInfo(std::function<void()> removed = {});
    bool removeVisitInfo();
    // At teardown: a save or removal still waiting for its timer happens now.
    void settleVisitInfo();
    QString visitFileName() const;
    // The bytes of the visit file for the record as it stands.
    static QByteArray visitInfoBytes(const QString& url, const QString& title, int index, bool active, bool homePage);

    // Thumbnails.
    void didFinishLoad();
    void didEndWholeScreenRender();
    void didEndSyncRefresh();
    // A render of the whole screen came after the last load was asked for.
    bool renderedSinceLoadStart() const { return m_wholeScreenRenders > m_rendersAtLoadStart; }
    uint64_t wholeScreenRenders() const { return m_wholeScreenRenders; }
    void saveThumbnail();
    void force_saveThumbnail();
    void refreshThumbnail();
    platform::RefPtr<ui::Image> getThumbnail();
    QString getThumbFileName() const;
    void removeThumbnail();

    // Gestures and their tips.
    void initGesture();
    void showGestureTips(int direction);
    void longPressCallback(ui::GestureRecognizer& recognizer);
    void swipeCallback(ui::GestureRecognizer& recognizer);
    // Where a tip goes: the image and the text (the bubble tips of the chrome).
    using TipPresenter = std::function<void(platform::RefPtr<ui::Image> image, const QString& text)>;
    static TipPresenter& tipPresenter();

    platform::RefPtr<ui::Image> getFavoriteIcon(const QString& url) const;

    // Store links.
    void openAppstoreLink(const QString& url);
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;
    ui::AlertView* appstoreAlert() const { return m_appstoreAlert.get(); }
    // Where a confirmed store link goes (the system's opener).
    using ExternalOpener = std::function<void(const QString& url)>;
    static ExternalOpener& externalOpener();

    static bool isNoFootmarkMode();
    static platform::RefPtr<ui::Image> homePageIcon();

protected:
    // A capture of the view's layer at its bounds' size.
    platform::RefPtr<ui::Image> capture() const;
    // Gives a capture to the info delegate and writes it as the thumbnail file.
    void keepThumbnail(const platform::RefPtr<ui::Image>& image);
    // A load was asked for: renders from now on count. Not at the engine's
    // start notice: an early render can come before it.
    void markLoadStarted() { m_rendersAtLoadStart = m_wholeScreenRenders; }
    std::shared_ptr<TwoFingerSwipeRecognizer> m_swipe;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_longPress;

private:
    int m_viewType = 1;
    WebPropertyPtr m_webProperty;
    QString m_downloadurl;
    platform::RunLoop::TimerId m_saveTimer = 0;
    platform::RunLoop::TimerId m_removeTimer = 0;
    bool m_bLoadAfterActivated = false;
    bool m_bHasAlreadyCapture = false;
    uint64_t m_wholeScreenRenders = 0;
    uint64_t m_rendersAtLoadStart = 0;
    IThumbnailDelegate* m_infoDelegate = nullptr;
    platform::RefPtr<ui::AlertView> m_appstoreAlert;
};

using AgentPtr = platform::RefPtr<IWebViewAgent>;
