#pragma once
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/IThreadCmdHandler.h"
#include "platform/core/Lifetime.h"
#include "port/window/EngineWindowProxy.h"
#include "port/window/IWindowHandler.h"
#include "port/window/WindowEvents.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CWebView;
class QPainter;
class WebViewWrapperDelegate;
struct EngineCommand;
struct ShellCommand;

// The bridge between one tab view (main thread) and its engine window
// (engine thread). It owns the window: built in the constructor, destroyed
// with command 4 in the destructor. Tab actions leave as engine commands
// through the engine-window proxy; the window's events arrive in handle(),
// each at its method of IWindowEvents (WebViewWrapperCommands.cpp).
// Every read of engine state is a query answered on the engine thread while
// the main thread waits re-entrantly; geometry calls are queued without
// waiting, FIFO with the commands.
class WebViewWrapper : public IWindowHandler, public IThreadCmdHandler, private IWindowEvents {
public:
    // Later: the window's page is initialised by setUpEngine (the pool's
    // wrappers beyond the first, so the first tab's load waits for one).
    enum class PageSetUp { Now, Later };
    explicit WebViewWrapper(PageSetUp setUp = PageSetUp::Now);
    ~WebViewWrapper() override;
    // Initialises the window's page and makes it visible, once; what the
    // wrapper sends later queues behind that.
    void setUpEngine();
    bool isEngineSetUp() const { return m_engineSetUp; }
    WebViewWrapper(const WebViewWrapper&) = delete;
    WebViewWrapper& operator=(const WebViewWrapper&) = delete;

    // IWindowHandler (engine thread).
    IThreadCmdHandler* commandHandler() override { return this; }
    bool isFocused() override;

    // IThreadCmdHandler.
    bool handle(ShellCommand* command) override;

    CWebView* coreWebView() const { return m_window; }
    WebViewWrapperDelegate* delegate() const { return m_view.load(); }
    void setDelegate(WebViewWrapperDelegate* view) { m_view.store(view); }
    // The tab view's visibility, kept here for the engine thread's isFocused
    // (the view itself may be going away on the main thread meanwhile).
    void setViewShown(bool shown) { m_viewShown.store(shown); }

    // Engine commands.
    void sendKeyEvent(int key);         // 5: 1 Enter, 2 Backspace
    void noticeKeyboardHide();          // 6
    void sendTouchEvent(int kind, const QPoint& point, int clicks, int flags); // 6, stamped now
    void goBack();                      // 8
    void goForward();                   // 9
    void reload();                      // 10
    void loadUrl(const QString& url, bool recordFootmark = true); // 105 op 7, then 11
    // 13: link address, image address, page address, page size, encoding;
    // nullopt where the engine left a cell unset. Empty when the send failed.
    std::vector<std::optional<QString>> pageProperties();
    void stopLoading();                 // 16
    void setViewRect(int width, int height); // 17
    void cleanUserData(int kinds);      // 26, 27, 89, 29 for bits 1, 2, 4, 8
    void insertText(const QString& text); // 34
    void updateSettings(uint32_t changedGroups); // 39 with the groups to apply again
    // Every group the engine window applies on command 39.
    static uint32_t allSettingGroups();
    void freeCopyMenuAction(int item);  // 51, 52 for 100, 101
    void contextMenuItem(int tag);      // 58
    void setVisible(bool visible);      // 72, 82, 71
    void fileChosen(const QString& path); // 80 (a null path: nothing chosen)
    void setFormAutoFillOption(int answer); // 87: the save-password offer's button
    void choosePopupRow(int row, int popupId); // 41
    void switchSmartReader(bool on);    // 102
    void removeHomeTabOfPage(int pageIndex); // 107: a browser page was closed
    void selectHomeTab(int pageIndex, bool navigationTab); // 108, or 109 for the navigation tab
    void answerElementRequest(int kind, int answer); // 88: the answer to window command 55
    void sendMenuSize(int width, int height); // 104
    void myNaviOperation(int op, int index, const QString& url, const QString& title, bool replace, int8_t* result); // 105
    void updateInputRect();             // 115

    // Queries, answered on the engine thread (through the proxy).
    bool canGoBack();
    bool canGoForward();
    bool isInSmartReader();
    bool isInHomePage();
    QRect inputRect();
    QPoint inputOrigin();
    bool hasPluginContent();
    bool isThumbnailMode();
    using NavigationState = EngineWindowProxy::NavigationState;
    NavigationState navigationState();
    using ZoomState = EngineWindowProxy::ZoomState;
    ZoomState zoomState();
    void storeViewFrame(int width, int height);
    using ContentGeometry = EngineWindowProxy::ContentGeometry;
    ContentGeometry contentsSizeAndOffset();
    // The content-size step, whose question to the engine (the size, or the
    // tab's own questions on it) went unanswered, is done again, size first,
    // once the engine is past what held it.
    void askContentSizeWhenTheEngineIsFree();
    // The fixed viewport scale, or the zoom when there is none (window command 88).
    float viewportZoom();
    using VisitState = EngineWindowProxy::VisitState;
    VisitState visitState();
    // Whether insertText would reach a field (active window, field being edited).
    bool acceptsText();

    // Engine thread: the direct paint call.
    // Answers the engine's number of the page paint (0: none).
    uint64_t paint(QPainter& painter, const QRectF& rect);

    // How long a question waits for an engine held by a page's script.
    static constexpr double kEngineQuestionTimeout = EngineWindowProxy::kQuestionTimeout;

private:
    // Counts a visit of the engine window's current page, or of the page
    // a notice names when it names one.
    void pageVisitStatistics(bool readAhead, const QString* shownAddress = nullptr);
    void contentSize();

    // IWindowEvents: the window's events, on the main thread.
    void progress(const ProgressRecord& progress) override;
    void titleAndAddress(const TitleRecord& title) override;
    void repaintRegion(const RectRegion* region) override;
    bool newWindow(NewWindowRequest& request, MainCommand*) override;
    void inputMethodState(const InputMethodRecord& state) override;
    void popupMenu(const PopupMenuRecord& popup) override;
    void backForwardChanged(int) override;
    void copyToPasteboard(const StringCell& text) override;
    void searchWithText(const StringCell& text) override;
    void download(const DownloadRecord* download) override;
    void contextMenu(const ContextMenuRecord& menu) override;
    void pageShown(const StringCell& shown) override;
    void currentAddress(const StringPair& address) override;
    void fileOrMediaPanel(const MediaPanelRecord& panel) override;
    void iconReady() override;
    void elementRequest(const ElementRequestRecord& request) override;
    void formPasswordPrompt(int overwrite) override;
    void contentSizeChanged() override;
    void imageViewerStep(const ImageStepRecord* step) override;
    void freeCopyMenu(const FreeCopyMenuRecord& menu) override;
    void freeCopyMenuSizeWanted() override;
    bool selectionMenu(IntCell&, MainCommand*) override { return false; }
    bool canHandleAddress(AddressQuery&, MainCommand*) override { return false; }
    bool createMediaPlayer(MediaPlayerRequest&, MainCommand*) override { return false; }
    void myNaviResult(int result) override;
    void pageMode(int mode) override;
    void readerHistory(const StringPair& pair) override;
    void viewportScalesChanged() override;
    void scrolled(const PointCell& point) override;
    void committedNewPage() override;
    void beforeBackForward() override;
    void checkInputRect(int changed) override;
    bool scriptDialog(DialogRecord& dialog, MainCommand* roundTrip) override;
    void zoomToRect(const RectCell& rect) override;
    void saveImage(const SaveImageRecord* save) override;

    CWebView* m_window = nullptr;
    EngineWindowProxy m_engine;
    bool m_engineSetUp = false;
    uint64_t m_contentSizeQuestions = 0; // main thread
    bool m_contentSizeRetryPending = false; // main thread
    platform::Lifetime m_lifetime;
    std::atomic<WebViewWrapperDelegate*> m_view { nullptr };
    std::atomic<bool> m_viewShown { false };
};
