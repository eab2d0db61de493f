/*
 * Runs a browser tab: it builds the scroll view, content view and helper objects around a pooled
 * engine wrapper, passes page commands down to that wrapper, and passes its callbacks up to the
 * delegate or across to the helpers. While the tab is shown, repaint requests go to the tile
 * layer; while it is hidden they collect into one rectangle, which setHidden(false) hands to the
 * layer. Live tabs sit in a process-wide list that init joins and the destructor leaves, and the
 * low-memory, background and network indicator work walks that list. A tab is usable only after
 * init, which create runs.
 */
#include "webview/view/VqWebView.h"

#include "foundation/device/MemoryPressure.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadChecks.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "port/RectRegion.h"
#include "webview/gestures/VqWebViewGestureRecognizer.h"
#include "webview/tiles/PageTileCache.h"
#include "webview/view/TabDialogs.h"
#include "webview/view/TabInput.h"
#include "webview/view/TabMenus.h"
#include "webview/view/TabZoomScroll.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebContentView.h"
#include "webview/view/VqWebViewDelegate.h"
#include "webview/view/VqWebViewWebCoreCaller.h"
#include "webview/view/WebViewShellServices.h"
#include "webview/view/WebViewWrapper.h"
#include "webview/view/WebViewWrapperPool.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Built on first use, so the start-up order of source files does not matter. The pointers do not
// own their tabs: init appends one and the destructor erases it. No lock guards the list, so it
// belongs to the main thread.
std::vector<VqWebView*>& list()
{
    static std::vector<VqWebView*> views;
    return views;
}

// The usual union that ignores an empty side.
QRectF unionRect(const QRectF& a, const QRectF& b)
{
    const bool aEmpty = !(a.width() > 0 && a.height() != 0);
    const bool bEmpty = !(b.width() > 0 && b.height() > 0);
    // united() gives the bounding box, gaps included: (0,0,10,10) and (90,90,10,10) become
    // (0,0,100,100).
    if (!aEmpty && !bEmpty)
        return a.united(b);
    if (!aEmpty)
        return a;
    if (!bEmpty)
        return b;
    return QRectF();
}

void postMemoryPurge()
{
    EngineProxy::purgeMemory();
}

} // namespace

// Hands out the live list, not a copy. Creating or destroying a tab during a walk over it can
// invalidate the iterators in use.
const std::vector<VqWebView*>& VqWebView::webViewList()
{
    return list();
}

VqWebView::VqWebView() = default;

ui::RefPtr<VqWebView> VqWebView::create(const ui::Rect& frame)
{
    // Runs before the new tab joins the list, so only older hidden tabs can be asked to give up
    // their tiles.
    freeMemoryIfNeed();
    ui::RefPtr<VqWebView> view(new VqWebView);
    view->init(frame);
    return view;
}

// The order matters here: the helpers come before the scroll view, because m_zoomScroll becomes
// its delegate, and the wrapper comes before the core caller, which is made from the wrapper's
// engine view.
void VqWebView::init(const ui::Rect& frame)
{
    // The base version is called directly, since there is no zoom and scroll helper to tell yet.
    ui::View::setFrame(frame);
    list().push_back(this);
    m_input = std::make_unique<TabInput>(*this);
    m_zoomScroll = std::make_unique<TabZoomScroll>(*this);
    m_dialogs = std::make_unique<TabDialogs>(*this);
    m_menus = std::make_unique<TabMenus>(*this);
    // Children are placed in the tab's own coordinates: a frame at (20,64) of 768 by 900 gives
    // (0,0,768,900).
    const ui::Rect local(ui::Point(0, 0), frame.size());
    m_webScrollView = ui::makeRef<VqWebScrollView>(local);
    m_webScrollView->setBackgroundColor(ui::Color(Qt::transparent));
    m_webScrollView->setDirectionalLockEnabled(true);
    // The engine hears a touch-down when it happens, not once the scroll
    // view has decided that the finger does not scroll.
    m_webScrollView->setDelaysContentTouches(false);
    // The scroll view stretches with the tab. The content view inside it does not, so a new tab
    // frame alone leaves the content view's size as it was.
    m_webScrollView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_webContentView = ui::makeRef<VqWebContentView>(local);
    m_webContentView->setAutoresizingMask(ui::AutoresizingNone);
    m_webContentView->setBackgroundColor(ui::Color(Qt::transparent));
    m_webScrollView->addSubview(m_webContentView);
    m_gesture = std::make_unique<VqWebViewGestureRecognizer>(m_webContentView.get());
    m_webScrollView->setDelegate(m_zoomScroll.get());
    addSubview(m_webScrollView);

    // From here the tab owns the wrapper and deletes it in its destructor; it does not go back to
    // the pool.
    m_webView = WebViewWrapperPool::instance().getWebViewWrapper();
    m_webView->setDelegate(this);
    // The engine side starts with the view's present state, since setHidden reports only later
    // calls.
    m_webView->setViewShown(!isHidden());
    m_webView->setViewRect(int(frame.width()), int(frame.height()));

    m_webContentView->setVqWebView(this);
    m_webContentView->resetTileSize(*m_webScrollView);
    m_webContentView->tiledLayer()->setRenderDelegate(this);
    m_webCoreCaller = std::make_shared<VqWebViewWebCoreCaller>(m_webView->coreWebView());
}

// Takes the tab apart from the outside in: open dialogs and menus first, then the links that lead
// back to this object, and the engine wrapper last. Views and layers are reference counted and may
// outlive the tab, so their back pointers are cleared before they are released.
VqWebView::~VqWebView()
{
    m_dialogs->closeDialogs();
    m_menus->closeMenus();
    // The core caller is shared, so another holder may keep it after this tab is gone. It is told
    // before the wrapper is deleted.
    m_webCoreCaller->wrapperDestoryed();
    // A tab closed in mid-load still reports the end of its load. This has to come before
    // m_delegate is cleared, or the delegate would see a start without a finish.
    if (m_loading)
        postProgressFinished();
    auto& views = list();
    if (auto it = std::find(views.begin(), views.end(), this); it != views.end())
        views.erase(it);
    m_webContentView->setVqWebView(nullptr);
    m_webContentView->tiledLayer()->setRenderDelegate(nullptr);
    m_webContentView->removeFromSuperview();
    m_webContentView = nullptr;
    m_webScrollView->setDelegate(nullptr);
    m_webScrollView->removeFromSuperview();
    m_webScrollView = nullptr;
    m_delegate = nullptr;
    m_menus->hideFreelyCopyMenu();
    // Cleared before the delete, so that nothing the wrapper does while it goes down is reported
    // to a half-destroyed tab.
    m_webView->setDelegate(nullptr);
    delete m_webView;
    m_webView = nullptr;
    if (WebViewWrapperPool::exists())
        WebViewWrapperPool::instance().notifyWebViewWrapperDeleted();
}

// Null before init has fetched a wrapper and again once the destructor has deleted it.
CWebView* VqWebView::coreWebView() const
{
    return m_webView ? m_webView->coreWebView() : nullptr;
}

TiledPageLayer* VqWebView::tiledLayer() const
{
    return m_webContentView ? m_webContentView->tiledLayer() : nullptr;
}

// ---- Loading and navigation ----

void VqWebView::loadUrl(const QString& url) { platform::assertMainThread(); m_webView->loadUrl(url, true); }

// Turns each byte into the character of the same value, so 0xE9 becomes U+00E9; multi-byte
// sequences are not joined. The uchar cast keeps bytes from 0x80 up from turning negative where
// char is signed. Exactly length bytes are read, so no terminator is needed, and a length of zero
// reads nothing.
void VqWebView::loadCharUrl(const char* bytes, int length)
{
    QString url;
    for (int i = 0; i < length; ++i)
        url.append(QChar(uchar(bytes[i])));
    loadUrl(url);
}

// Unlike plain loadUrl, this remembers the address for request() and first gives a hidden tab's
// tiles back if memory is low.
void VqWebView::loadRequest(const QString& url)
{
    freeMemoryIfNeed();
    m_request = url;
    loadUrl(url);
}

void VqWebView::goBack() { platform::assertMainThread(); m_webView->goBack(); }
void VqWebView::goForward() { platform::assertMainThread(); m_webView->goForward(); }
void VqWebView::reload() { platform::assertMainThread(); m_webView->reload(); }
void VqWebView::stopLoading() { platform::assertMainThread(); m_webView->stopLoading(); }
void VqWebView::switchSmartReader(bool on) { m_webView->switchSmartReader(on); }
bool VqWebView::canGoBack() { return m_webView->canGoBack(); }
bool VqWebView::canGoForward() { return m_webView->canGoForward(); }
bool VqWebView::isInSmartReader() { return m_webView && m_webView->isInSmartReader(); }
bool VqWebView::isInHomePage() { return m_webView && m_webView->isInHomePage(); }
EngineWindowProxy::NavigationState VqWebView::navigationState() { return m_webView ? m_webView->navigationState() : EngineWindowProxy::NavigationState {}; }
void VqWebView::updateSettings(uint32_t changedGroups) { m_webView->updateSettings(changedGroups); }
void VqWebView::cleanUserData(int kinds) { m_webView->cleanUserData(kinds); }
// The navigation page calls share one wrapper entry, told apart by the first argument: 0 lock, 1
// unlock, 2 update, 3 remove, 4 add, 5 refresh, 6 clear. Renumbering one here without the
// receiving side would run a different operation. Just update and add pass the caller's result
// pointer on; the others pass null.
void VqWebView::lockMyNaviAt(int index) { m_webView->myNaviOperation(0, index, QString(), QString(), false, nullptr); }
void VqWebView::unlockMyNaviAt(int index) { m_webView->myNaviOperation(1, index, QString(), QString(), false, nullptr); }
void VqWebView::updateMyNaviAt(int index, const QString& url, const QString& title, int8_t* result)
{
    m_webView->myNaviOperation(2, index, url, title, true, result);
}
void VqWebView::removeMyNaviAt(int index) { m_webView->myNaviOperation(3, index, QString(), QString(), false, nullptr); }
void VqWebView::addQuickVisitMyNaviAt(int index, const QString& url, const QString& title, bool replace, int8_t* result)
{
    m_webView->myNaviOperation(4, index, url, title, replace, result);
}
void VqWebView::refreshMyNavi() { m_webView->myNaviOperation(5, 0, QString(), QString(), false, nullptr); }
void VqWebView::clearAllMyNavi() { m_webView->myNaviOperation(6, 0, QString(), QString(), false, nullptr); }

// ---- Callbacks of the wrapper ----

void VqWebView::postProgressStarted()
{
    // Set before the delegate is told, so a delegate that asks isLoading() during the call gets
    // true.
    m_loading = true;
    if (m_delegate)
        m_delegate->webViewDidStartLoad(*this);
    WebViewShellServices::get().dismissContextMenu();
    freeMemoryIfNeed();
}

void VqWebView::postProgressNotification(int, float percent, int64_t)
{
    if (m_delegate)
        m_delegate->webViewDidLoadingProcessChange(*this, percent);
    // Progress alone also marks the tab as loading, even if no start was reported.
    m_loading = true;
}

void VqWebView::postProgressFinished()
{
    // Cleared first, so isLoading() is already false when the delegate hears of the finish. The
    // destructor relies on this method too, so it must work while the tab is being closed.
    m_loading = false;
    freeMemoryIfNeed();
    if (m_delegate)
        m_delegate->webViewDidFinishLoad(*this);
}

// The indicator belongs to the whole process: one loading tab keeps it on, whichever tab asked.
// With tabs A idle and B loading, a call on A still shows it.
void VqWebView::refreshNetworkIndicator()
{
    bool loading = false;
    for (VqWebView* view : list())
        loading |= view->isLoading();
    WebViewShellServices::get().setNetworkActivityIndicatorVisible(loading);
}

void VqWebView::setTitleAndURL(const QString& title, const QString& url)
{
    // A null string is stored as an empty one, so title() is not null after the first call, even
    // when no delegate is set.
    m_title = title.isNull() ? QString(QLatin1String("")) : title;
    if (!m_delegate)
        return;
    // A title reaches the delegate once, loading or not.
    m_delegate->setTitleAndURL(m_title, url.isNull() ? QString(QLatin1String("")) : url);
}

void VqWebView::didUpdateGoBackOrForwardState()
{
    if (m_delegate)
        m_delegate->didUpdateGoBackOrForwardState();
}

void VqWebView::favIconReady()
{
    if (m_delegate)
        m_delegate->favIconReady();
}

void VqWebView::didCommitForNewPage()
{
    // Old page contents go before the tab is marked new. With its tiles gone, the layer needs a
    // full repaint, which repaint() handles.
    m_zoomScroll->clearContents();
    m_isNewPage = true;
}

void VqWebView::willGoBackOrForward()
{
    m_isNewPage = false;
}

void VqWebView::onDownloadStart(const QString& url, const QString& mimeType, int64_t expectedLength,
                                const QString& contentDisposition, bool isPost, const QString& referrer,
                                const QString& postBody, const QString& textEncoding)
{
    if (m_delegate)
        m_delegate->onDownloadStart(url, mimeType, expectedLength, contentDisposition, isPost, referrer, postBody, textEncoding);
}

void VqWebView::searchInNewWindow(const QString& text)
{
    if (m_delegate)
        m_delegate->searchInNewWindow(text);
}

// The delegate decides whether a new tab is made. The engine gets that tab's engine view, or null
// when there is no delegate or it made none.
CWebView* VqWebView::createWindowBackground(int flag, const QString& url)
{
    if (!m_delegate)
        return nullptr;
    VqWebView* created = m_delegate->createWindow(*this, flag, url);
    return created ? created->coreWebView() : nullptr;
}

// Answers for every live tab, not just this one. Tabs still loading are passed over, so their
// plugins count only once the load has ended.
bool VqWebView::hasPluginViews()
{
    for (VqWebView* view : list()) {
        if (!view->isLoading() && view->m_webView && view->m_webView->hasPluginContent())
            return true;
    }
    return false;
}


// The layer reports itself as the sender; the delegate is given the tab instead.
void VqWebView::didEndSyncRefresh(TiledPageLayer&)
{
    if (m_delegate)
        m_delegate->didEndSyncRefresh(*this);
}

void VqWebView::didEndWholeScreenRender(TiledPageLayer&)
{
    if (m_delegate)
        m_delegate->didEndWholeScreenRender(*this);
}

// ---- Input, zoom and scroll, dialogs and menus: to their objects ----

void VqWebView::setInputMethodState(const InputMethodRecord& state) { m_input->setInputMethodState(state); }
void VqWebView::checkInputRectChange() { m_input->checkInputRectChange(); }
void VqWebView::resetInputField() { m_input->resetInputField(); }
void VqWebView::onContentSizeChanged(ui::Size size, ui::Point offset) { m_zoomScroll->onContentSizeChanged(size, offset); }
void VqWebView::updateZoomScale(double scale) { m_zoomScroll->updateZoomScale(scale); }
void VqWebView::didScroll(ui::Point enginePoint) { m_zoomScroll->didScroll(enginePoint); }
void VqWebView::zoomAndAutoAlignByCore(const ui::Rect& rect) { m_zoomScroll->zoomAndAutoAlignByCore(rect); }

void VqWebView::showModalMessageBox(const QString& message, int kind, MainCommand* command)
{
    m_dialogs->showModalMessageBox(message, kind, command);
}
void VqWebView::showSaveConfirmDialog(int overwrite) { m_dialogs->showSaveConfirmDialog(overwrite); }
void VqWebView::showElementRequest(int kind, const QString& text) { m_dialogs->showElementRequest(kind, text); }
bool VqWebView::startPicturePickerPointToRect(const ui::Rect& rect) { return m_dialogs->startPicturePickerPointToRect(rect); }
void VqWebView::showContextMenu(const ContextMenuRecord& menu) { m_menus->showContextMenu(menu); }
void VqWebView::showContextMenuImageView(const QImage& image, const QString& url) { m_menus->showContextMenuImageView(image, url); }
void VqWebView::contextMenuSaveImage(const QImage& image) { m_menus->contextMenuSaveImage(image); }
void VqWebView::showPopupMenu(const PopupMenuRecord& popup) { m_menus->showPopupMenu(popup); }
void VqWebView::hidePopupMenu() { m_menus->hidePopupMenu(); }
void VqWebView::showFreelyCopyMenu(ui::Point position, bool arrowAtUp, double offset)
{
    m_menus->showFreelyCopyMenu(position, arrowAtUp, offset);
}
void VqWebView::hideFreelyCopyMenu() { m_menus->hideFreelyCopyMenu(); }
void VqWebView::onContextMenuEditNavi(const QString& editType, const QString& title, const QString& url, int pos)
{
    m_menus->onContextMenuEditNavi(editType, title, url, pos);
}

void VqWebView::setFrame(const ui::Rect& frame)
{
    ui::View::setFrame(frame);
    // The helper is null until init has built it, and a frame change before that has nothing to
    // adjust.
    if (m_zoomScroll)
        m_zoomScroll->frameChanged(frame);
}

// ---- Visibility and painting ----

void VqWebView::setHidden(bool hidden)
{
    const bool wasHidden = isHidden();
    ui::View::setHidden(hidden);
    // paint and isFocused read this atomic copy because they may run off the main thread. It
    // changes before the collected rectangle is taken below, so later repaints go straight to the
    // layer.
    m_hiddenCopy.store(hidden);
    if (m_webView)
        m_webView->setViewShown(!hidden);
    TiledPageLayer* layer = tiledLayer();
    if (hidden) {
        if (layer) {
            layer->removeOutofScreenPageTiles();
            layer->parkTilePictures();
        }
        if (m_webScrollView)
            m_webScrollView->setScrollsToTop(false);
        // A hidden tab must not keep the keyboard, so the engine is told that it goes away if a
        // field was being edited.
        if (m_webContentView && m_webContentView->hasActiveInputField() && m_webView)
            m_webView->noticeKeyboardHide();
    } else {
        // The stamp is the time of showing, not of hiding; reduceLRUViewMemory compares it to find
        // the tab shown longest ago.
        m_lastActiveDate = platform::Clock::now();
        if (layer)
            layer->unparkTilePictures();
        QRectF collected;
        {
            // Taking and clearing happen under one lock, so a rectangle added by the engine thread
            // in between cannot be wiped unseen. The lock ends before the layer is called.
            std::lock_guard<std::mutex> lock(m_invalidateLock);
            collected = m_invalidateRectWhenHidden;
            m_invalidateRectWhenHidden = QRectF();
        }
        if (layer) {
            // With no tiles left, as after a memory release, there is nothing for a region to
            // mark, so the whole layer is redrawn. Otherwise only the collected part is, and an
            // empty one marks nothing.
            if (layer->layerCount() < 1) {
                layer->setNeedsDisplay();
            } else {
                const QRect whole(int(collected.x()), int(collected.y()), int(collected.width()), int(collected.height()));
                RectRegion region;
                if (!whole.isEmpty())
                    region.add(whole);
                if (!region.isEmpty())
                    layer->setNeedsDisplayInRegion(region);
            }
        }
        if (m_webScrollView)
            m_webScrollView->setScrollsToTop(true);
    }
    // Sent on a real change only, unlike setViewShown above, which goes out on every call.
    if (wasHidden != hidden && m_webView)
        m_webView->setVisible(!hidden);
}

void VqWebView::unionHidden(const QRectF& rect)
{
    std::lock_guard<std::mutex> lock(m_invalidateLock);
    m_invalidateRectWhenHidden = unionRect(m_invalidateRectWhenHidden, rect);
}

// Returns a copy and leaves the collected area in place; only showing the tab resets it.
QRectF VqWebView::invalidateRectWhenHidden()
{
    std::lock_guard<std::mutex> lock(m_invalidateLock);
    return m_invalidateRectWhenHidden;
}

void VqWebView::repaint(const RectRegion& region)
{
    if (!m_hiddenCopy.load()) {
        // A layer without tiles (a new page cleared them) only paints its
        // screen again when the whole of it is marked, as showing does.
        if (TiledPageLayer* layer = tiledLayer())
            layer->layerCount() < 1 ? layer->setNeedsDisplay() : layer->setNeedsDisplayInRegion(region);
        return;
    }
    // Only the region's bounds are kept, so a hidden tab may later redraw more than was asked for,
    // but holds one rectangle however many requests come in.
    unionHidden(QRectF(region.bounds()));
}

// Runs on the engine thread. A request for a hidden tab is not drawn but remembered, so that the
// area is marked when the tab is shown; the result is then 0, as it is without a wrapper.
uint64_t VqWebView::paint(QPainter& painter, const QRectF& rect)
{
    if (m_hiddenCopy.load()) {
        unionHidden(rect);
        return 0;
    }
    return m_webView ? m_webView->paint(painter, rect) : 0;
}

// ---- Class duties ----

// The process's low-memory test with the settings' thresholds: one engine
// with a few pages holds more than a small tablet's built-in figures.
void VqWebView::freeMemoryIfNeed()
{
    if (isMemoryLow())
        reduceLRUViewMemory();
}

// Drops the tiles of the hidden tab that was shown longest ago and returns whether one was found.
// Tabs without tiles do not qualify. With hidden tabs stamped 50, 30 and 40 at time 100, the bound
// goes 101, 50, 30, and the second tab is picked. A tab never shown through setHidden has stamp 0
// and goes first.
bool VqWebView::reduceLRUViewMemory()
{
    // One past the present, so a tab stamped at this very moment still passes the strict
    // comparison.
    double bound = platform::Clock::now() + 1;
    VqWebView* picked = nullptr;
    for (VqWebView* view : list()) {
        TiledPageLayer* layer = view->tiledLayer();
        if (view->m_lastActiveDate < bound && layer && layer->layerCount() >= 1 && view->isHidden()) {
            picked = view;
            bound = view->m_lastActiveDate;
        }
    }
    if (picked && picked->isHidden()) {
        picked->releaseBigResourcesInMemory();
        return true;
    }
    return false;
}

void VqWebView::releaseBigResourcesInMemory()
{
    if (TiledPageLayer* layer = tiledLayer())
        layer->removeAllPageTiles();
}

void VqWebView::didReceiveMemoryWarning()
{
    // Ends because each freed tab falls below one tile layer and no longer qualifies. If
    // removeAllPageTiles left layers behind, the same tab would be picked forever.
    while (reduceLRUViewMemory()) { }
    postMemoryPurge();
    releaseTileCaches();
}

void VqWebView::didEnterBackground()
{
    // Shown tabs lose their tiles as well here, unlike in the low-memory path; willEnterForeground
    // has them redrawn.
    for (VqWebView* view : list())
        view->releaseBigResourcesInMemory();
    CoreThreadContext::instance().setBackground(true);
    postMemoryPurge();
}

void VqWebView::willEnterForeground()
{
    for (VqWebView* view : list()) {
        // Not a change of visibility: the repeated call finds the layer empty and marks all of it
        // for drawing.
        if (!view->isHidden())
            view->setHidden(false);
    }
    CoreThreadContext::instance().setBackground(false);
}

void VqWebView::switchOrientation()
{
    const ui::Rect frame = ui::Screen::mainScreen().applicationFrame();
    WebViewShellServices::get().dismissContextMenu();
    const ui::InterfaceOrientation orientation = ui::Application::shared().statusBarOrientation();
    const bool landscape = orientation == ui::InterfaceOrientation::LandscapeLeft || orientation == ui::InterfaceOrientation::LandscapeRight;
    // The frame is taken as not turning with the interface, so landscape swaps the sides: 748 by
    // 1024 is passed on as 1024 by 748.
    if (landscape)
        CoreThreadContext::instance().setScreenSize(int(frame.height()), int(frame.width()));
    else
        CoreThreadContext::instance().setScreenSize(int(frame.width()), int(frame.height()));
}

// One request through the oldest live tab, not one per tab. Without any tab nothing is sent.
void VqWebView::cleanUserDataOfAll(int kinds)
{
    if (!list().empty())
        list().front()->cleanUserData(kinds);
}

void VqWebView::cleanMyNavi()
{
    if (!list().empty())
        list().front()->clearAllMyNavi();
}
