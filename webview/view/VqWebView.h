/*
 * Declares the tab view that joins three roles: a view in the window, the receiver of its engine
 * wrapper's callbacks, and the listener to its tile layer's render events. Callers get a tab from
 * create, set a delegate and then load an address; calls from the engine come in through the
 * overrides and leave through the delegate or a helper. Main thread and engine thread meet in the
 * atomic hidden flag and the locked rectangle of postponed repaints.
 */
#pragma once
#include <cstdint>
#include "platform/ui/View.h"
#include "platform/ui/Touch.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/ImagePickerController.h"
#include "platform/ui/controls/PopoverController.h"
#include "port/window/EngineWindowProxy.h"
#include "webview/tiles/TiledPageLayer.h"
#include "webview/view/IWebViewMenuHost.h"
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
// Forward declarations are enough for the smart pointers below, as long as the constructor and
// destructor are defined where these types are complete.
class TabDialogs;
class TabInput;
class TabMenus;
class TabZoomScroll;
class WebViewWrapper;

// One browser tab of the own engine: a zooming scroll view with the content
// view that shows the page as tiles, and the wrapper to the tab's engine
// window. Main thread, except paint (engine thread) and isFocused. Its input,
// its zoom and scroll, its dialogs and its menus are objects of their own.
class VqWebView : public ui::View,
                  public WebViewWrapperDelegate,
                  public RenderNotifyDelegate {
public:
    // Builds the view with a wrapper from the pool (initWithFrame:).
    static ui::RefPtr<VqWebView> create(const ui::Rect& frame);
    // Reports a finish if a load is still running, so the delegate can be called from here and
    // must still be alive or have been reset to null.
    ~VqWebView() override;

    // Every live tab view in creation order.
    static const std::vector<VqWebView*>& webViewList();

    VqWebViewDelegate* delegate() const { return m_delegate; }
    // The delegate is not owned and may be null, in which case events are dropped. Its owner must
    // set null here before it goes away.
    void setDelegate(VqWebViewDelegate* delegate) { m_delegate = delegate; }
    // Lent, not given: the tab deletes the wrapper in its destructor.
    WebViewWrapper* wrapper() const { return m_webView; }
    CWebView* coreWebView() const;
    VqWebScrollView* scrollView() const { return m_webScrollView.get(); }
    VqWebContentView* contentView() const { return m_webContentView.get(); }
    // Null when there is no content view, so callers check it.
    TiledPageLayer* tiledLayer() const;
    VqWebViewGestureRecognizer* gesture() const { return m_gesture.get(); }
    VqWebViewWebCoreCaller* webCoreCaller() const { return m_webCoreCaller.get(); }
    // These four dereference their pointers unchecked, which holds because init builds the helpers
    // before create returns the tab.
    TabInput& input() const { return *m_input; }
    TabZoomScroll& zoomScroll() const { return *m_zoomScroll; }
    TabDialogs& dialogs() const { return *m_dialogs; }
    TabMenus& menus() const { return *m_menus; }
    // Clock value of the last setHidden(false), or 0 if there was none. A tab that starts out
    // shown does not get a stamp from that.
    double lastActiveDate() const { return m_lastActiveDate; }
    bool isLoading() const { return m_loading; }
    // True from the commit of a new page until the engine announces a step back or forward.
    bool isNewPage() const { return m_isNewPage; }
    const QString& title() const { return m_title; }
    int tag() const { return m_tagValue; }
    void setTag(int tag) { m_tagValue = tag; }

    // Loading and navigation.
    void loadUrl(const QString& url);
    void loadCharUrl(const char* bytes, int length);
    void loadRequest(const QString& url);
    // The address last given to loadRequest. Links followed, history steps and plain loadUrl calls
    // do not change it.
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
    // The three answers above, from one question.
    EngineWindowProxy::NavigationState navigationState();
    // The settings groups to apply again (the settings store's group bits).
    void updateSettings(uint32_t changedGroups);
    void cleanUserData(int kinds);

    // The input field overlay, to input().
    void setInputMethodState(const InputMethodRecord& state) override;
    void checkInputRectChange() override;
    void resetInputField() override;
    // The navigation page's slots.
    void lockMyNaviAt(int index);
    void unlockMyNaviAt(int index);
    // The result pointer goes on to the wrapper as it is; this class neither checks nor fills it.
    void updateMyNaviAt(int index, const QString& url, const QString& title, int8_t* result);
    void removeMyNaviAt(int index);
    void addQuickVisitMyNaviAt(int index, const QString& url, const QString& title, bool replace, int8_t* result);
    void refreshMyNavi();
    void clearAllMyNavi();

    // View overrides.
    void setHidden(bool hidden) override;
    void setFrame(const ui::Rect& frame) override;

    // WebViewWrapperDelegate.
    bool isFocused() const override { return !m_hiddenCopy.load(); }
    void postProgressStarted() override;
    void postProgressNotification(int kind, float percent, int64_t received) override;
    // Also called by the destructor, where the call reaches this class's version even if a
    // subclass overrides it.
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
    // Takes effect at once on a shown tab and is put off until the next showing on a hidden one.
    void repaint(const RectRegion& region) override;
    // Zoom and scroll, to zoomScroll().
    void onContentSizeChanged(ui::Size size, ui::Point offset) override;
    void updateZoomScale(double scale) override;
    void didScroll(ui::Point enginePoint) override;
    void zoomAndAutoAlignByCore(const ui::Rect& rect) override;

    // Dialogs, menus and pickers, to dialogs() and menus().
    bool startPicturePickerPointToRect(const ui::Rect& rect) override;
    void showModalMessageBox(const QString& message, int kind, MainCommand* command) override;
    void showSaveConfirmDialog(int overwrite) override;
    void showElementRequest(int kind, const QString& text) override;
    void showContextMenu(const ContextMenuRecord& menu) override;
    void showContextMenuImageView(const QImage& image, const QString& url) override;
    void contextMenuSaveImage(const QImage& image) override;
    void showPopupMenu(const PopupMenuRecord& popup) override;
    void hidePopupMenu() override;
    void showFreelyCopyMenu(ui::Point position, bool arrowAtUp, double offset) override;
    void hideFreelyCopyMenu() override;
    void onContextMenuEditNavi(const QString& editType, const QString& title, const QString& url, int pos) override;

    // Painting (engine thread).
    // The engine's number of the page paint (0: none).
    uint64_t paint(QPainter& painter, const QRectF& rect);
    QRectF invalidateRectWhenHidden();

    // RenderNotifyDelegate.
    void didEndSyncRefresh(TiledPageLayer&) override;
    void didEndWholeScreenRender(TiledPageLayer&) override;

    // Class duties.
    static void freeMemoryIfNeed();
    // True when a tab gave up its tiles, which lets a caller repeat it until nothing is left to
    // free.
    static bool reduceLRUViewMemory();
    static void didReceiveMemoryWarning();
    static void didEnterBackground();
    static void willEnterForeground();
    static void switchOrientation();
    static void cleanUserDataOfAll(int kinds);
    static void cleanMyNavi();
    // Gives up the page tiles only; the engine page and its wrapper stay, so the tab can be drawn
    // again without a reload.
    void releaseBigResourcesInMemory();

protected:
    // Leaves the tab without views, helpers or wrapper. It is protected so that outside code goes
    // through create, which runs init as well.
    VqWebView();

private:
    void init(const ui::Rect& frame);
    void unionHidden(const QRectF& rect);

    // An owning raw pointer: taken from the pool in init, deleted in the destructor.
    WebViewWrapper* m_webView = nullptr;
    ui::RefPtr<VqWebScrollView> m_webScrollView;
    ui::RefPtr<VqWebContentView> m_webContentView;
    // Shared so that it can outlive the tab; wrapperDestoryed() tells it when the tab goes.
    std::shared_ptr<VqWebViewWebCoreCaller> m_webCoreCaller;
    std::unique_ptr<VqWebViewGestureRecognizer> m_gesture;
    std::unique_ptr<TabInput> m_input;
    std::unique_ptr<TabZoomScroll> m_zoomScroll;
    std::unique_ptr<TabDialogs> m_dialogs;
    std::unique_ptr<TabMenus> m_menus;
    VqWebViewDelegate* m_delegate = nullptr;
    QString m_request;
    QString m_title;
    bool m_loading = false;
    bool m_isNewPage = false;
    double m_lastActiveDate = 0;
    int m_tagValue = -1;
    // Mirrors the view's hidden state for readers on other threads. setHidden is the one place
    // that writes it, so hiding the tab by another route would leave it stale.
    std::atomic<bool> m_hiddenCopy { false };
    // Guards m_invalidateRectWhenHidden, which paint extends on the engine thread while the main
    // thread extends, reads or resets it.
    std::mutex m_invalidateLock;
    // Bounding box of everything asked for while hidden; an empty rectangle means nothing is
    // waiting.
    QRectF m_invalidateRectWhenHidden;
};
