#pragma once
#include "foundation/thread/Timer.h"
#include "port/window/PageHookSettings.h"
#include "port/window/WindowHandlerSlot.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class CSettingManager;
class FrameLoaderClientVq;
class IPageWaitingAnimation;
class QNetworkRequest;
class QWebFrame;
class ResourceError;
class IWindowHandler;
class IElementRequest;
class FrameViewState;
class PageClientVq;
class QPainter;
class QWebFrame;
class QNetworkReply;
class QWebElement;
struct FindRequest;
struct NaviRequest;
class QNetworkRequest;
struct EngineEventRecord;
struct EngineKeyEvent;
struct WindowViewState;
class PictureImageOwnerVq;
class RectRegion;
class SelectionUtils;
class QWebPage;
class WebPageVq;
class WebViewImage;
class WindowContextMenu;
class WindowEventSender;
struct PopupMenuRecord;
class WindowDialogs;
class WindowFieldInput;
class WindowLoading;
class WindowPageFeatures;
class WindowView;
struct EngineCommand;
struct ShellCommand;

// The engine window behind one tab: its engine page and the companion page,
// the picture image, the waiting animation and the tab's view state. It
// lives on the engine thread (only the constructor may run on the main
// thread) and reports to its tab only through window commands.
//
// Closing inside its own callback: while a callback of the page (a script
// dialog) or a round trip to the shell is on the engine thread's stack, the
// destroy command only closes the window (out of the live list, closed, its
// round trips cancelled); it is deleted on a later turn of the engine loop,
// once that stack has unwound. Commands that replace the document or feed
// input wait in the window's queue while it is inside a callback and run in
// order afterwards.
class CWebView {
public:
    // How a round trip to the shell ended.
    enum class RoundTrip {
        Answered,   // the shell handled it; the answer is in the payload
        NotHandled, // no live handler: record and payload are the sender's
        NotSent,    // the window is closing: nothing was sent
        Cancelled,  // the window closed while it waited: record and payload are the bridge's now
    };

    CWebView(IWindowHandler* handler, CSettingManager* settings);
    ~CWebView();
    CWebView(const CWebView&) = delete;
    CWebView& operator=(const CWebView&) = delete;

    // The live list: every window from its construction until it closes.
    // Guarded: windows are made on the main thread, the dispatcher reads the
    // list on the engine thread.
    static bool isLive(CWebView* window);
    static std::vector<CWebView*> liveWindows();
    // The window of an engine page (the tab's page or its companion), or null.
    static CWebView* windowForPage(const QWebPage* page);

    // Engine commands.
    void initPage();                                  // 20
    static void destroyWindow(CWebView* window);      // 4
    void setLayoutStyle(int style);                   // 14
    void applySettings(bool all, uint32_t dirtyGroups = 0); // 39 (dirty-group mask), page creation (all)
    void applyActiveColours(bool visible);            // 71
    void setVisible(bool visible);                    // 72
    void applyThemeColours();                         // 79
    void setActive(bool active);                      // 82
    void unloadIfMemoryLow(bool keep);                // 90
    static void unloadHiddenWindows();                // 111, 112
    // Replaces the page by an empty document to free memory; reloaded when shown.
    bool unload();
    void reloadIfUnloaded();
    void reload();

    // ---- Loading, navigation and progress (WindowLoading) ----
    WindowLoading& loading() { return *m_loading; }
    const WindowLoading& loading() const { return *m_loading; }
    // The document's mobile-page flag (the hooks set it; tests too).
    // A mobile page keeps the screen's layout width.
    void setMobilePage(bool on);
    bool isMobilePage() const { return m_mobilePage; }
    // Reports the activation to the tab once a load finished.
    void onActivationChanged();
    FrameLoaderClientVq* loaderClient() const;

    // Window events to the tab, typed (WindowEventSender.h).
    WindowEventSender events();
    void postToShell(ShellCommand* record);
    bool sendToShellSync(ShellCommand* record);
    RoundTrip sendRoundTrip(ShellCommand* record);
    // Window command 2. True when posted (not without a handler, or closing).
    bool postInvalidate(RectRegion region);
    void postBackForwardChanged(int code);
    void postIconReady();
    void postPageEvent();
    void postPluginRequest();
    void postTip(int tip);
    void setPageMode(int value, bool force);
    void setDocumentMode(int value);
    void postCurrentURL();
    void notifyViewState(int type);
    // A menu request: the select popup's (13 with its record, 14, 15) or the
    // context menu's (38); deleted here with its record after posting.
    struct MenuRequest {
        int type = 0;
        PopupMenuRecord* popup = nullptr;
    };
    void postMenuRequest(MenuRequest* request);

    // Script dialogs.
    void runJavaScriptAlert(const QString& message);

    // ---- Dialogs, new windows, file choosers, downloads (port/dialogs/) ----
    WindowDialogs& dialogs() { return *m_dialogs; }
    const WindowDialogs& dialogs() const { return *m_dialogs; }

    // ---- Page features (port/pagefeatures/) ----
    WindowPageFeatures& pageFeatures() { return *m_pageFeatures; }
    const WindowPageFeatures& pageFeatures() const { return *m_pageFeatures; }
    void setSmartReaderEnabled(bool on);                         // 102
    bool smartReaderEnabled() const { return m_pageHooks.smartReader; }
    bool isInSmartReader() const;

    // ---- Focused-field input (port/fieldinput/) ----
    WindowFieldInput& fieldInput() { return *m_fieldInput; }
    const WindowFieldInput& fieldInput() const { return *m_fieldInput; }

    // ---- Free copy (port/selection/) ----
    // The page's touch-selection controller, made on first use.
    SelectionUtils* selectionUtils(bool create = true);

    // ---- Context menus (port/contextmenu/) ----
    WindowContextMenu& contextMenu() { return *m_contextMenu; }

    // The free-copy menu's size the shell last told (104), for placing the
    // selection menu; empty until told. Engine thread.
    static QSize freeCopyMenuSize();
    static void setFreeCopyMenuSize(const QSize& size);

    // Callbacks of the window's pages and its round trips.
    void enterCallback() { ++m_callbackDepth; }
    void leaveCallback();
    bool isInCallback() const { return m_callbackDepth > 0; }
    // Takes a copy of a command to run after the window's callbacks unwind
    // (the command's payload moves to the copy).
    void deferCommand(EngineCommand& command);
    size_t deferredCount() const { return m_deferred.size(); }

    // Accessors.
    WebPageVq* page() const { return m_page.get(); }
    // The page is one of the store's own.
    bool isLocalPage() const;
    WebPageVq* companionPage() const { return m_companion.get(); }
    const QRect& viewRect() const { return m_viewRect; }
    // The shell's view rectangle as told, without the relayout that
    // view().setViewRect makes.
    void storeViewRect(const QRect& rect) { m_viewRect = rect; }
    WebViewImage* pictureImage() const { return m_pictureImage.get(); }
    // The window as its picture image and waiting animation see it.
    PictureImageOwnerVq& pictureOwner() { return *m_pictureOwner; }
    IPageWaitingAnimation* waitingAnimer();
    // The waiting animation if it was made; never makes it.
    IPageWaitingAnimation* existingWaitingAnimation() const { return m_waitingAnimation.get(); }
    bool isActive() const { return m_active; }
    bool isVisible() const { return m_visible; }
    bool isUnloaded() const { return m_unloaded; }
    bool isClosed() const { return m_closed; }
    bool isPageCreated() const { return m_pageCreated; }
    QString userAgent() const;
    bool hasHandler() const { return m_handler.present(); }
    // Main thread, as the tab goes: the window never calls its handler again.
    void detachHandler() { m_handler.clear(); }
    CSettingManager* settings() const { return m_settings; }
    int layoutStyle() const { return m_layoutStyle; }
    double activationTime() const { return m_activationTime; }
    const QString& encodingOverride() const { return m_encodingOverride; }
    // The user's encoding for the page: stored, and the page reloaded in it
    // when it changed.
    void setEncodingOverride(const QString& encoding);
    // The display address: the main frame's address without "wnd:", "ext:a:", "ext:e:".
    QString currentURL() const;
    // The hooks' settings of one of this window's pages (the tab's page when
    // the page is not the companion).
    const PageHookSettings& hookSettings(const QWebPage* page = nullptr) const;
    // Hands both pages' records to the engine hooks.
    void notifyHookSettings();
    bool repaintScrollFlag() const { return m_repaintScroll; }
    void setRepaintScrollFlag(bool on) { m_repaintScroll = on; }
    bool secondPictureFlag() const { return m_secondPictureFlag; }
    // The main frame view's own flag that holds back view-state 12.
    void setMainFrameViewFlag(bool on) { m_mainFrameViewFlag = on; }
    // The last mouse position of the focused frame's event handler, when a
    // frame has the focus (the input path keeps it).
    void setFocusedFrameMousePosition(bool frameHasFocus, const QPoint& position);

    // ---- Frame view, painting, zoom, scrolling and input (port/view/) ----
    WindowView& view() { return *m_view; }
    const WindowView& view() const { return *m_view; }
    // The frame view state of the tab's page (null before page creation) and of its companion.
    FrameViewState* frameView() const;
    FrameViewState* companionFrameView() const;
    WindowViewState& viewState() { return *m_viewState; }
    const WindowViewState& viewState() const { return *m_viewState; }

private:
    struct PendingRoundTrip {
        ShellCommand* record;
        bool cancelled = false;
    };

    static void removeFromLiveList(CWebView* window);
    void closeInsideCallback();
    void cancelRoundTrips();
    void dropDeferred();
    void scheduleAfterUnwind();
    static void afterUnwind(CWebView* window);
    void runDeferred();
    std::unique_ptr<WebPageVq> createPage(std::unique_ptr<PageClientVq>& client);
    void applyPageSettings(WebPageVq& page);
    void animationTimerFired(Timer<CWebView>*);

    double m_activationTime = 0;
    QString m_userAgent;
    QString m_encodingOverride;
    QRect m_viewRect;
    WindowHandlerSlot m_handler;
    CSettingManager* m_settings;
    std::unique_ptr<PageClientVq> m_client;
    std::unique_ptr<PageClientVq> m_companionClient;
    std::unique_ptr<WebPageVq> m_page;
    std::unique_ptr<WebPageVq> m_companion;
    std::unique_ptr<PictureImageOwnerVq> m_pictureOwner;
    std::unique_ptr<WebViewImage> m_pictureImage;
    int m_layoutStyle = 1;
    bool m_pageCreated = false;
    bool m_closed = false;
    bool m_repaintScroll = true;
    bool m_secondPictureFlag = true;
    bool m_active = false;
    bool m_imageAnimation = true;
    bool m_customUserAgentSet = false;
    bool m_visible = true;
    bool m_unloaded = false;
    std::unique_ptr<IPageWaitingAnimation> m_waitingAnimation;
    uint8_t m_pageMode = 0;
    std::unique_ptr<Timer<CWebView>> m_animationTimer;
    int m_documentMode = 10;
    PageHookSettings m_pageHooks;
    PageHookSettings m_companionHooks;
    bool m_mainFrameViewFlag = false;
    bool m_frameHasFocus = false;
    QPoint m_focusedFrameMousePosition;
    bool m_reloading = false;
    bool m_mobilePage = false;
    // Zoom, viewport scales, touch and input state, the frame view states (port/view/).
    std::unique_ptr<WindowViewState> m_viewState;
    std::unique_ptr<WindowView> m_view;

    std::unique_ptr<SelectionUtils> m_selection;
    std::unique_ptr<WindowLoading> m_loading;
    std::unique_ptr<WindowContextMenu> m_contextMenu;
    std::unique_ptr<WindowFieldInput> m_fieldInput;
    std::unique_ptr<WindowDialogs> m_dialogs;
    std::unique_ptr<WindowPageFeatures> m_pageFeatures;

    // The closing rule.
    int m_callbackDepth = 0;
    bool m_deletePending = false;
    bool m_afterUnwindPosted = false;
    std::vector<PendingRoundTrip*> m_roundTrips;
    std::deque<EngineCommand*> m_deferred;
};
