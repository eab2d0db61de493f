#pragma once
#include "platform/ui/View.h"
#include "platform/ui/Touch.h"
#include "platform/ui/controls/ScrollViewDelegate.h"
#include "webview/tiles/CATiledWebLayer.h"
#include "webview/view/WebViewWrapperDelegate.h"

#include <QRectF>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPainter;
class VqWebContentView;
class VqWebScrollView;
class VqWebViewDelegate;
class VqWebViewGestureRecognizer;
class VqWebViewWebCoreCaller;
class WebViewWrapper;

// One browser tab of the own engine: a zooming scroll view with the content
// view that shows the page as tiles, and the wrapper to the tab's engine
// window. Main thread, except paint (engine thread) and isFocused.
class VqWebView : public ui::View, public WebViewWrapperDelegate, public ui::ScrollViewDelegate, public RenderNotifyDelegate {
public:
    // Builds the view with a wrapper from the pool (initWithFrame:).
    static ui::RefPtr<VqWebView> create(const ui::Rect& frame);
    ~VqWebView() override;

    // Every live tab view in creation order.
    static const std::vector<VqWebView*>& webViewList();

    VqWebViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(VqWebViewDelegate* delegate) { m_delegate = delegate; }
    WebViewWrapper* wrapper() const { return m_webView; }
    CWebView* coreWebView() const;
    VqWebScrollView* scrollView() const { return m_webScrollView.get(); }
    VqWebContentView* contentView() const { return m_webContentView.get(); }
    CATiledWebLayer* tiledLayer() const;
    VqWebViewGestureRecognizer* gesture() const { return m_gesture.get(); }
    double lastActiveDate() const { return m_lastActiveDate; }
    bool isLoading() const { return m_loading; }
    bool isNewPage() const { return m_isNewPage; }
    const QString& title() const { return m_title; }
    int tag() const { return m_tagValue; }
    void setTag(int tag) { m_tagValue = tag; }

    // Loading and navigation.
    void loadUrl(const QString& url);
    void loadCharUrl(const char* bytes, int length);
    void loadRequest(const QString& url);
    const QString& request() const { return m_request; }
    void goBack();
    void goForward();
    void reload();
    void stopLoading();
    void switchSmartReader(bool on);
    bool canGoBack();
    bool canGoForward();
    bool isInSmartReader();
    bool isInHomePage();
    void updateSettings();
    void cleanUserData(int kinds);
    void handleKeyEvent(int key);
    void insertTextToCore(const QString& text);
    void lockMyNaviAt(int index);
    void unlockMyNaviAt(int index);
    void updateMyNaviAt(int index, const QString& url, const QString& title, int8_t* result);
    void removeMyNaviAt(int index);
    void addQuickVisitMyNaviAt(int index, const QString& url, const QString& title, bool replace, int8_t* result);
    void refreshMyNavi();
    void clearAllMyNavi();
    void pageDown();
    void pageUp();

    // View overrides.
    void setHidden(bool hidden) override;
    void setFrame(const ui::Rect& frame) override;

    // WebViewWrapperDelegate.
    bool isFocused() const override { return !m_hiddenCopy.load(); }
    void postProgressStarted() override;
    void postProgressNotification(int kind, float percent, int64_t received) override;
    void postProgressFinished() override;
    void refreshNetworkIndicator() override;
    void setTitleAndURL(const QString& title, const QString& url) override;
    void didUpdateGoBackOrForwardState() override;
    void favIconReady() override;
    void didCommitForNewPage() override;
    void willGoBackOrForward() override;
    void onDownloadStart(const QString& url, const QString& mimeType, int64_t expectedLength, const QString& contentDisposition,
                         bool isPost, const QString& referrer, const QString& postBody, const QString& textEncoding) override;
    void searchInNewWindow(const QString& text) override;
    CWebView* createWindowBackground(int flag, const QString& url) override;
    bool hasPluginViews() override;
    void repaint(const RectRegion& region) override;
    void onContentSizeChanged(ui::Size size, ui::Point offset) override;
    void updateZoomScale(double scale) override;
    void didScroll(ui::Point enginePoint) override;
    void zoomAndAutoAlignByCore(const ui::Rect& rect) override;
    void startPicturePickerPointToRect(const ui::Rect& rect) override;

    // Painting (engine thread) and pointer events (main thread).
    void paint(QPainter& painter, const QRectF& rect);
    void handleSingleTouch(ui::TouchPhase phase, ui::Point location, int tapCount);
    void handleDoubleTap(ui::Point location);
    void handleLongPressGesture(ui::Point location);
    // Engine event kind of a touch phase.
    static int eventKindOf(ui::TouchPhase phase);
    QRectF invalidateRectWhenHidden();

    // Zoom and scroll.
    ui::Point coreToViewPoint(ui::Point point) const;
    ui::Point viewToCorePoint(ui::Point point) const;
    void setScrollPosition(ui::Point viewPoint);
    void setWebViewFrame();
    void zoomView();
    void clearContents();
    ui::Rect visibleRect() const;
    QRectF lastCoreFrameRect() const { return m_lastCoreFrameRect; }
    double getCurrentScale() const;

    // ScrollViewDelegate.
    void scrollViewDidScroll(ui::ScrollView& view) override;
    void scrollViewWillBeginDragging(ui::ScrollView& view) override;
    void scrollViewDidEndDragging(ui::ScrollView& view, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& view) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& view) override;
    ui::View* viewForZoomingInScrollView(ui::ScrollView& view) override;
    void scrollViewWillBeginZooming(ui::ScrollView& view, ui::View* zoomed) override;
    void scrollViewDidEndZooming(ui::ScrollView& view, ui::View* zoomed, double scale) override;

    // RenderNotifyDelegate.
    void didEndSyncRefresh(CATiledWebLayer&) override;
    void didEndWholeScreenRender(CATiledWebLayer&) override;

    // Class duties.
    static void freeMemoryIfNeed();
    static bool reduceLRUViewMemory();
    static void didReceiveMemoryWarning();
    static void didEnterBackground();
    static void willEnterForeground();
    static void switchOrientation();
    static void cleanUserDataOfAll(int kinds);
    static void cleanMyNavi();
    void releaseBigResourcesInMemory();

protected:
    VqWebView();

private:
    void init(const ui::Rect& frame);
    void unionHidden(const QRectF& rect);
    void sendEvent(int kind, ui::Point location, int clicks, int flags);
    void setContentGeometry(double width, double height);

    WebViewWrapper* m_webView = nullptr;
    ui::RefPtr<VqWebScrollView> m_webScrollView;
    ui::RefPtr<VqWebContentView> m_webContentView;
    std::shared_ptr<VqWebViewWebCoreCaller> m_webCoreCaller;
    std::unique_ptr<VqWebViewGestureRecognizer> m_gesture;
    VqWebViewDelegate* m_delegate = nullptr;
    QString m_request;
    QString m_title;
    bool m_loading = false;
    bool m_isNewPage = false;
    double m_lastActiveDate = 0;
    int m_tagValue = -1;
    QRectF m_lastCoreFrameRect;
    std::atomic<bool> m_hiddenCopy { false };
    std::mutex m_invalidateLock;
    QRectF m_invalidateRectWhenHidden;
};
