/*
 * Holds the engine side of a browser tab: two web pages, the settings records for each, and the
 * events sent to the shell. Windows enter a mutex-guarded registry when constructed, and initPage
 * later builds both pages, registers them and applies a settings snapshot to them. After that,
 * engine commands change window state, and the results travel back as shell records that are
 * posted or, for round trips, waited on. A callback depth counter governs lifetime: a window
 * closed while the depth is above zero is kept in the registry's closing set, and a queued call on
 * the engine loop deletes it. The same queued call runs the commands that were put off during the
 * callback.
 */
#include "port/window/CWebView.h"
#include "port/pagefeatures/IReaderMode.h"
#include "engine/network/RequestRoles.h"
#include "foundation/thread/EngineCommandIds.h"
#include "platform/core/ThreadChecks.h"
#include "port/view/FrameViewState.h"
#include "port/view/WindowView.h"
#include "port/selection/SelectionUtils.h"
#include "port/contextmenu/WindowContextMenu.h"
#include "port/dialogs/WindowDialogs.h"
#include "port/pagefeatures/WindowPageFeatures.h"
#include "port/fieldinput/WindowFieldInput.h"
#include "port/window/WindowLoading.h"

#include "engine/page/WebPageVq.h"
#include "foundation/device/MemoryPressure.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/UserAgent.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/ShellThread.h"
#include "net/cache/DiskCacheFeed.h"
#include "net/cache/DiskCacheManager.h"
#include "platform/core/Clock.h"
#include "port/window/EngineCacheControlVq.h"
#include "port/window/IWindowHandler.h"
#include "port/window/PageClientVq.h"
#include "port/fieldinput/FieldInputCommands.h"
#include "port/editor/EditorKeyBindings.h"
#include "port/window/PictureImageOwnerVq.h"
#include "port/window/WebViewImage.h"
#include "port/window/WebViewImageFactory.h"
#include "port/window/WindowCallbackScope.h"
#include "port/window/WindowCommandTable.h"
#include "port/window/WindowCommands.h"
#include "port/window/WindowEventSender.h"
#include "port/view/TimerDeferral.h"
#include "port/view/WindowViewState.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebSettings>
#include <algorithm>
#include <mutex>
#include <set>

namespace {

// Used when a window turns inactive; activation passes 0 instead, so a quick switch away and back
// never pauses the page.
constexpr double kHiddenAnimationDelay = 300.0;
const QString kFontFamily = QStringLiteral("Tahoma");
// The user style sheet part that holds a hidden tab's animations.
const QString kHiddenTabStylePart = QStringLiteral("port.hiddenTab");
// The !important marks matter: in the CSS cascade an important user rule beats even an important
// author rule, so a page cannot restart its animations while this part is set.
const QString kPausedAnimations = QStringLiteral(
    "*, *::before, *::after { -webkit-animation-play-state: paused !important; animation-play-state: paused !important; }");

// One mutex guards all three containers. A window closed inside a callback leaves "live" at once
// but stays in "closing" and "pages" until its destructor runs.
struct WindowRegistry {
    std::mutex mutex;
    std::vector<CWebView*> live;
    QHash<const QWebPage*, CWebView*> pages;
    std::set<CWebView*> closing; // closed inside a callback, deleted after it unwinds
};

WindowRegistry& registry()
{
    // Allocated once and never deleted, so no static destructor can take the mutex away from a
    // thread that still uses it at exit.
    static WindowRegistry* r = new WindowRegistry; // read by the dispatcher to the end
    return *r;
}

// Any value but 1 and 2 gives an empty name, and the callers read that differently:
// applyPageSettings leaves the page's default encoding alone, while setEncodingOverride drops the
// override.
QString encodingName(int value)
{
    if (value == 1)
        return QStringLiteral("GBK");
    if (value == 2)
        return QStringLiteral("UTF-8");
    return QString();
}

// The shared pointer keeps the values alive while the caller reads them, even if the settings move
// on to a newer snapshot. Callers must expect null when the window has no settings.
std::shared_ptr<const SettingsSnapshot> snapshotOf(const CSettingManager* settings)
{
    return settings ? settings->snapshot() : nullptr;
}

} // namespace

// The helpers receive *this while the window is still being built. The callback counter and the
// queues are declared last in the class and are not yet initialised then, so a helper's
// constructor must not defer commands or enter callbacks.
CWebView::CWebView(IWindowHandler* handler, CSettingManager* settings)
    : m_handler(handler)
    , m_settings(settings)
    , m_pictureOwner(std::make_unique<PictureImageOwnerVq>(*this))
    , m_viewState(std::make_unique<WindowViewState>())
    , m_view(std::make_unique<WindowView>(*this))
    , m_loading(std::make_unique<WindowLoading>(*this))
    , m_contextMenu(std::make_unique<WindowContextMenu>(*this))
    , m_fieldInput(std::make_unique<WindowFieldInput>(*this))
    , m_dialogs(std::make_unique<WindowDialogs>(*this))
    , m_pageFeatures(std::make_unique<WindowPageFeatures>(*this))
{
    if (auto snapshot = snapshotOf(settings))
        m_layoutStyle = snapshot->values.page.LayoutStyle;
    // Registration comes last, so that another thread reading the live list never finds a
    // half-built window.
    WindowRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.push_back(this);
}

CWebView::~CWebView()
{
    // Does nothing for a window that closeInsideCallback has already taken out of the list.
    removeFromLiveList(this);
    m_closed = true; // from here on nothing reaches the handler
    dropDeferred();
    cancelRoundTrips();
    // Stopping the load can still call into the page client, so it runs while the clients exist,
    // but after m_closed is set, which makes postToShell delete whatever those calls produce.
    if (m_page)
        m_page->triggerAction(QWebPage::Stop);
    {
        // The block releases the mutex before the pages are torn down, because code reached from
        // there may look up a window and the mutex is not recursive.
        WindowRegistry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.pages.remove(m_page.get());
        r.pages.remove(m_companion.get());
        r.closing.erase(this);
    }
    // Each page is cut off from its client first and the clients are freed after the pages, so a
    // page being destroyed never calls into a dead client.
    if (m_companion)
        m_companion->setClient(nullptr);
    if (m_page)
        m_page->setClient(nullptr);
    m_companion.reset();
    m_page.reset();
    m_companionClient.reset();
    m_client.reset();
    m_animationTimer.reset();
    // The picture and the waiting animation were created with *m_pictureOwner, which is still
    // alive here because members are destroyed after this body.
    m_pictureImage.reset();
    m_waitingAnimation.reset();
}

// Compares addresses and never dereferences the argument, so a pointer to an already deleted
// window may be passed.
bool CWebView::isLive(CWebView* window)
{
    if (!window)
        return false;
    WindowRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return std::find(r.live.rbegin(), r.live.rend(), window) != r.live.rend();
}

std::vector<CWebView*> CWebView::liveWindows()
{
    WindowRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A copy, so callers can loop over it without holding the mutex; windows added or closed later
    // do not change it.
    return r.live;
}

// Still finds a window that was closed inside a callback, since its pages stay registered until
// the destructor. Gives null for an unknown page.
CWebView* CWebView::windowForPage(const QWebPage* page)
{
    WindowRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.pages.value(page, nullptr);
}

void CWebView::removeFromLiveList(CWebView* window)
{
    WindowRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = std::find(r.live.rbegin(), r.live.rend(), window);
    if (it != r.live.rend())
        r.live.erase(std::next(it).base());
}

// ---- Page creation ----

std::unique_ptr<WebPageVq> CWebView::createPage(std::unique_ptr<PageClientVq>& client)
{
    auto page = std::make_unique<WebPageVq>();
    client = std::make_unique<PageClientVq>(*this, *page);
    page->setClient(client.get());
    attachEditor(*page);
    // m_page is assigned only after the first call returns, so it is null for the tab's page and
    // set for the companion. Field input therefore goes to the tab's page alone, and the view is
    // told by the same test which page it gets.
    if (!m_page)
        attachFieldInput(*this, *page);
    m_view->attach(*page, bool(m_page));
    return page;
}

void CWebView::initPage()
{
    platform::assertEngineThread();
    // A repeated create command changes nothing.
    if (m_page)
        return;
    // Without a factory the picture image stays null; the waiting animation gets another chance in
    // waitingAnimer.
    if (IWebViewImageFactory* factory = WebViewImageFactory::factory()) {
        m_pictureImage = factory->createPictureImage(*m_pictureOwner);
        // waitingAnimer may have made one before the page existed. It is destroyed first, so that
        // two animations never share the owner.
        m_waitingAnimation.reset();
        m_waitingAnimation = factory->createWaitingAnimation(*m_pictureOwner);
    }
    m_page = createPage(m_client);
    // The shown document's safety level reaches the shell through command 85.
    QObject::connect(m_page.get(), &WebPageVq::safeLevelChanged, m_page.get(), [this](int level) { setDocumentMode(level); });
    // Must follow the assignment of m_page, which is how createPage tells the two pages apart.
    m_companion = createPage(m_companionClient);
    // The companion keeps no back/forward history.
    m_companion->history()->setMaximumItemCount(0);
    {
        // The lock covers just the two inserts. The settings calls below can reach code that looks
        // up windows, which would deadlock on this mutex.
        WindowRegistry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.pages.insert(m_page.get(), this);
        r.pages.insert(m_companion.get(), this);
    }
    m_pageCreated = true;

    // Done apart from applySettings, which returns early when there is no handler; the default
    // encoding is set even then. Both pages must exist by now, because the hook record is chosen
    // by comparing with m_companion.
    applyPageSettings(*m_page);
    applyPageSettings(*m_companion);
    applySettings(true);
    // applyPageSettings has just written the snapshot's style into the hook records. This puts
    // back the window's own style, read at construction, in case the settings changed in between.
    setLayoutStyle(m_layoutStyle);

    const int capacity = cacheCapacityForAvailableMemory();
    // The division truncates: a capacity of 99 gives 9, 19 and 99.
    EngineCacheControlVq::instance().setObjectCacheCapacities(capacity / 10, capacity / 5, capacity);
    if (DiskCacheManager* caches = DiskCacheManager::existingInstance())
        caches->prune(true);

    // Repeats the zoom that applySettings sets, for the case where it returned early.
    if (auto snapshot = snapshotOf(m_settings))
        m_view->setZoom(snapshot->values.page.ZoomMultiplier, false);
    m_animationTimer = std::make_unique<Timer<CWebView>>(this, &CWebView::animationTimerFired);
    // Forced because the value is unchanged and would otherwise be skipped. Even so, setPageMode
    // sends the event only if the window is active.
    setPageMode(m_pageMode, true);
}

void CWebView::applyPageSettings(WebPageVq& page)
{
    auto snapshot = snapshotOf(m_settings);
    if (!snapshot)
        return;
    const SettingValues& v = snapshot->values;
    // This limit belongs to the shared cache control and not to the page, so the calls for the two
    // pages simply write the same value twice.
    EngineCacheControlVq::instance().setMaximumPagesInCache(v.advance.UsePageCache ? v.advance.CachePageNumber : 0);
    PageHookSettings& hooks = (&page == m_companion.get()) ? m_companionHooks : m_pageHooks;
    hooks.layoutStyle = v.page.LayoutStyle;
    const QString encoding = encodingName(v.page.DefaultEncoding);
    if (!encoding.isEmpty())
        page.settings()->setDefaultTextEncoding(encoding);
}

// ---- Destruction and the closing rule ----

void CWebView::destroyWindow(CWebView* window)
{
    platform::assertEngineThread();
    if (!window)
        return;
    // A callback's frames are still on the stack and will return into this window, so deleting it
    // now would leave them with freed memory.
    if (window->isInCallback()) {
        window->closeInsideCallback();
        return;
    }
    delete window;
}

// First half of the delayed deletion. leaveCallback sees m_deletePending when the depth reaches
// zero and posts afterUnwind, which finds the window in the closing set and deletes it.
void CWebView::closeInsideCallback()
{
    removeFromLiveList(this);
    m_closed = true;
    m_deletePending = true;
    {
        WindowRegistry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.closing.insert(this);
    }
    dropDeferred();
    cancelRoundTrips();
}

// The records point into sendRoundTrip frames further down the stack, which read "cancelled" once
// their wait ends. A trip whose abandon() returns false keeps its normal result. The flag check
// stops a second pass, made by the destructor, from abandoning a trip twice.
void CWebView::cancelRoundTrips()
{
    for (PendingRoundTrip* trip : m_roundTrips) {
        // Once abandoned the record is the bridge's: the shell may still hold it.
        if (!trip->cancelled && trip->record->wrapper && trip->record->wrapper->abandon())
            trip->cancelled = true;
    }
}

// The queue owns its commands through raw pointers, so they have to be deleted here and not merely
// cleared.
void CWebView::dropDeferred()
{
    while (!m_deferred.empty()) {
        EngineCommand* command = m_deferred.front();
        m_deferred.pop_front();
        delete command;
    }
}

void CWebView::leaveCallback()
{
    // Callbacks nest: going from 2 to 1 returns here, and only the step from 1 to 0 goes on. The
    // follow-up work is posted and not run in place, as the callback's own frames have yet to
    // return.
    if (--m_callbackDepth > 0)
        return;
    if (m_deletePending || !m_deferred.empty())
        scheduleAfterUnwind();
}

void CWebView::scheduleAfterUnwind()
{
    // Keeps at most one queued call per window. A second one could arrive after the first had
    // deleted the window.
    if (m_afterUnwindPosted)
        return;
    m_afterUnwindPosted = true;
    // A queued call on the engine's own loop: re-entrant waits serve only the
    // engine inbox, so this runs once the callback's frames have returned.
    CWebView* window = this;
    // The application object is the receiver, as the window is no QObject and Qt cannot cancel the
    // call when it dies. That is why afterUnwind takes a bare pointer and looks it up first.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [window] { afterUnwind(window); }, Qt::QueuedConnection);
}

// The window may be gone by the time this runs, so nothing is read through the pointer until the
// closing set or the live list has confirmed it.
void CWebView::afterUnwind(CWebView* window)
{
    bool closing;
    {
        // The lock must end before the delete below, because the destructor takes the same mutex.
        WindowRegistry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        closing = r.closing.count(window) > 0;
    }
    if (closing) {
        // Another callback can have started between posting and running. m_deletePending stays
        // set, so its leaveCallback schedules the deletion again.
        if (window->isInCallback()) {
            window->m_afterUnwindPosted = false; // the next unwind posts again
            return;
        }
        delete window;
        return;
    }
    if (!isLive(window))
        return;
    // Cleared before the queue runs, so that a command which enters a callback and defers more
    // work can post a new call.
    window->m_afterUnwindPosted = false;
    if (!window->isInCallback())
        window->runDeferred();
}

// Makes a heap copy because the original stays with the caller, which may have it on the stack, as
// unload does. The payload is moved, so it has a single owner.
void CWebView::deferCommand(EngineCommand& command)
{
    auto* copy = new EngineCommand;
    copy->window = command.window;
    copy->type = command.type;
    copy->value = command.value;
    copy->payload = std::move(command.payload); // the copy owns it now
    copy->sync = command.sync;
    m_deferred.push_back(copy);
}

void CWebView::runDeferred()
{
    // All three conditions are tested again before each command, since the previous one may have
    // closed the window. Commands left over by a new callback wait for the next unwind.
    while (!m_deferred.empty() && !isInCallback() && !m_closed) {
        EngineCommand* command = m_deferred.front();
        // Taken off the queue before it is dispatched, so that a dropDeferred during the dispatch
        // cannot delete the running command.
        m_deferred.pop_front();
        EngineCommandQueue::instance().dispatch(command);
        delete command;
    }
}

// ---- Settings ----

void CWebView::applySettings(bool all, uint32_t dirtyGroups)
{
    platform::assertEngineThread();
    // m_companion is not tested although it is used below: initPage makes both pages before it
    // first applies settings.
    if (!m_page || !m_settings || !m_handler.present())
        return;
    auto snapshot = m_settings->snapshot();
    const SettingValues& v = snapshot->values;
    // Each group is one bit of the mask, so group number 3 is marked by the value 8. With "all"
    // set the mask is ignored.
    auto dirty = [&](int group) { return all || (dirtyGroups & (1u << group)); };
    WebPageVq* pages[] = { m_page.get(), m_companion.get() };
    PageHookSettings* hooks[] = { &m_pageHooks, &m_companionHooks };

    for (WebPageVq* page : pages) {
        QWebSettings* s = page->settings();
        s->setFontFamily(QWebSettings::StandardFont, kFontFamily);
        s->setFontFamily(QWebSettings::FixedFont, kFontFamily);
        s->setFontFamily(QWebSettings::SerifFont, kFontFamily);
        s->setFontFamily(QWebSettings::SansSerifFont, kFontFamily);
        s->setFontFamily(QWebSettings::CursiveFont, kFontFamily);
        // Media plays inside the page through the engine's own player; its
        // full-screen requests are granted (FullScreenRequests).
        s->setAttribute(QWebSettings::MediaEnabled, true);
        s->setAttribute(QWebSettings::FullScreenSupportEnabled, true);
    }

    // Saved before the hook records are overwritten, for the comparison near the end.
    const int previousQuality = m_pageHooks.imageQuality;
    if (dirty(PageGroup)) {
        // "AutoLoadImage" follows from "ImageQuality"; the store is not written here.
        const bool autoLoadImages = v.page.ImageQuality != 0;
        for (WebPageVq* page : pages) {
            QWebSettings* s = page->settings();
            s->setAttribute(QWebSettings::AutoLoadImages, autoLoadImages);
            s->setFontSize(QWebSettings::MinimumFontSize, v.page.MinimumFontSize);
            s->setFontSize(QWebSettings::DefaultFontSize, v.page.DefaultFontSize);
            s->setFontSize(QWebSettings::DefaultFixedFontSize, v.page.DefaultFontSize);
            s->setAttribute(QWebSettings::JavascriptCanOpenWindows, v.page.PopupWindowPolicy != 0);
            s->setAttribute(QWebSettings::LinksIncludedInFocusChain, true);
        }
        // The smartReader field is left out of this copy on purpose: the test after the loop needs
        // the old value to notice a change.
        for (PageHookSettings* h : hooks) {
            h->authorAndUserStyles = v.page.EnableAuthorAndUserStyle;
            h->lineSpacing = v.page.LabelLineSpace;
            h->linkUnderline = v.page.LinkUnderline;
            h->imageFocus = v.page.EnableImageFocused;
            h->imageQuality = v.page.ImageQuality;
            h->cursorSpeed = v.page.CursorSpeed;
            h->linkOpenPolicy = v.page.LinkOpenPolicy;
            h->backgroundColor = v.page.BackgroundColor;
            h->imageAnimation = v.page.EnableImageAnimation;
            h->formSave = v.page.FormSave;
        }
        // The reader flag of both pages; a changed one enters or leaves.
        if (v.page.EnableSmartReader != m_pageHooks.smartReader)
            setSmartReaderEnabled(v.page.EnableSmartReader);
        m_imageAnimation = v.page.EnableImageAnimation;
        // Skipped when everything is applied at page creation, because a changed override reloads
        // the page.
        if (!all) {
            // 0 none, 1 and 2 a name; any other value keeps the override.
            if (v.page.PageEncoding >= 0 && v.page.PageEncoding <= 2)
                setEncodingOverride(encodingName(v.page.PageEncoding));
        }
        m_view->setZoom(v.page.ZoomMultiplier, false);
    }

    if (dirty(AdvanceGroup)) {
        for (PageHookSettings* h : hooks) {
            h->proxyMode = v.advance.VQProxyMode;
            h->prereadOptions = v.advance.PrereadOptions;
        }
        for (WebPageVq* page : pages) {
            page->settings()->setAttribute(QWebSettings::JavascriptEnabled, v.advance.EnableJavaScript);
            page->settings()->setAttribute(QWebSettings::PluginsEnabled, v.advance.EnablePlugin);
        }
        applyDiskCacheMode(v.advance.DiskCacheMode);
        EngineCacheControlVq::instance().setMaximumPagesInCache(v.advance.UsePageCache ? v.advance.CachePageNumber : 0);
    }

    if (dirty(NetworkGroup)) {
        m_userAgent = userAgentForType(v.network.UserAgentType, snapshot->defaultUserAgent);
        // From here on userAgent() returns the stored string; before, it returns an empty one.
        m_customUserAgentSet = true;
    }

    // The cache is cleared on a partial update when a proxy mode is on and quality rises from a
    // non-zero level. Going from 1 to 2 clears it. Going from 2 to 1 does not, and neither does 0
    // to 2, because images were not loaded automatically at 0.
    if (all)
        applyThemeColours();
    else if (m_pageHooks.proxyMode != 0 && previousQuality != 0 && m_pageHooks.imageQuality > previousQuality)
        QWebSettings::clearMemoryCaches(); // images are fetched again at the better quality
    notifyHookSettings();
}

// Tolerates missing pages, so it can be called at any point of the window's life.
void CWebView::notifyHookSettings()
{
    if (m_page)
        notifyPageHookSettings(*m_page, m_pageHooks);
    if (m_companion)
        notifyPageHookSettings(*m_companion, m_companionHooks);
}

void CWebView::applyThemeColours()
{
    platform::assertEngineThread();
    if (!m_page)
        return;
    if (auto snapshot = snapshotOf(m_settings)) {
        const bool night = snapshot->values.ui.CurrentTheme == QLatin1String("night");
        for (PageHookSettings* h : { &m_pageHooks, &m_companionHooks }) {
            h->nightTheme = night;
            for (int i = 0; i < PageHookSettings::kColourCount; ++i)
                h->colours[i] = snapshot->themeColors.entries[i];
        }
    }
    notifyHookSettings();
    // The picture has its own origin, so the view's position is dropped: a 320 by 400 view at (0,
    // 50) invalidates the rectangle from (0, 0) with that size.
    if (m_pictureImage)
        m_pictureImage->invalidate(QRect(QPoint(), m_viewRect.size()), WebViewImage::Flush::NextTurn);
    // Through notifyViewState this order sends theme notices A, B, C and D, then the request for
    // the free-copy menu size, then notice E, and last the request for the waiting font.
    for (int type : { 9, 13, 7, 4, 15, 5, 6 })
        notifyViewState(type);
}

void CWebView::applyActiveColours(bool visible)
{
    platform::assertEngineThread();
    if (!m_page)
        return;
    if (auto snapshot = snapshotOf(m_settings)) {
        const ThemeColors& table = snapshot->themeColors;
        for (PageHookSettings* h : { &m_pageHooks, &m_companionHooks }) {
            // Slots 0 and 1 take table entries 0 and 1 when visible, and 2 and 3 when not; the
            // other slots keep their colours. applyThemeColours copies the table one to one and so
            // puts the visible pair back.
            h->colours[0] = table.entries[visible ? 0 : 2];
            h->colours[1] = table.entries[visible ? 1 : 3];
        }
    }
    // currentURL has already removed "ext:a:" and "ext:e:", so pages under those prefixes normally
    // do not match; one under "ext:lp:" does, and its focused element loses the focus.
    if (visible && currentURL().startsWith(QLatin1String("ext:"), Qt::CaseInsensitive))
        m_page->mainFrame()->evaluateJavaScript(QStringLiteral("if (document.activeElement) document.activeElement.blur();"));
}

// Ignored before the pages exist, so until then the style read by the constructor stands.
void CWebView::setLayoutStyle(int style)
{
    platform::assertEngineThread();
    if (!m_page)
        return;
    m_layoutStyle = style;
    m_pageHooks.layoutStyle = style;
    m_companionHooks.layoutStyle = style;
    postBackForwardChanged(0);
}

void CWebView::setMobilePage(bool on)
{
    if (m_mobilePage == on)
        return;
    m_mobilePage = on;
    if (FrameViewState* view = frameView())
        view->applyDesktopWidth();
}

const PageHookSettings& CWebView::hookSettings(const QWebPage* page) const
{
    // The null test comes first because before page creation m_companion is null as well, and a
    // null page would then match the companion's record.
    return (page && page == m_companion.get()) ? m_companionHooks : m_pageHooks;
}

QString CWebView::userAgent() const
{
    return m_customUserAgentSet ? m_userAgent : QString();
}

// An active reader mode answers first. Otherwise the prefix is cut by its length: "wnd:start"
// becomes "start" (4 characters) and "ext:a:start" becomes "start" (6). An "ext:lp:" address comes
// back whole, which isLocalPage relies on.
QString CWebView::currentURL() const
{
    if (!m_page)
        return QString();
    if (const IReaderMode* reader = IReaderMode::reader(); reader && reader->isActive(*this))
        return reader->currentURL(*this);
    const QString address = m_page->mainFrame()->url().toString();
    if (address.startsWith(QLatin1String("wnd:"), Qt::CaseInsensitive))
        return address.mid(4);
    if (address.startsWith(QLatin1String("ext:a:"), Qt::CaseInsensitive) || address.startsWith(QLatin1String("ext:e:"), Qt::CaseInsensitive))
        return address.mid(6);
    return address;
}

FrameLoaderClientVq* CWebView::loaderClient() const
{
    return m_client ? &m_client->loader() : nullptr;
}

void CWebView::setEncodingOverride(const QString& name)
{
    // An unchanged name must stop here, or each settings update would reload the page.
    if (name == m_encodingOverride)
        return;
    m_encodingOverride = name;
    // Replies of the main document take the override's charset (see the
    // page client); the reload fetches the document again in it.
    if (m_page && m_pageCreated && !m_page->mainFrame()->url().isEmpty())
        m_page->triggerAction(QWebPage::Reload);
}

FrameViewState* CWebView::frameView() const
{
    // Tests the page and not just the view state, which exists from construction on.
    return m_page ? m_viewState->frameView : nullptr;
}

FrameViewState* CWebView::companionFrameView() const
{
    return m_companion ? m_viewState->companionFrameView : nullptr;
}

bool CWebView::isLocalPage() const
{
    return currentURL().startsWith(QLatin1String("ext:lp:lp_"));
}

// Makes the animation on first demand and can still return null when no factory is set.
IPageWaitingAnimation* CWebView::waitingAnimer()
{
    if (!m_waitingAnimation) {
        if (IWebViewImageFactory* factory = WebViewImageFactory::factory())
            m_waitingAnimation = factory->createWaitingAnimation(*m_pictureOwner);
    }
    return m_waitingAnimation.get();
}

// ---- Visibility, activity, memory ----

void CWebView::setVisible(bool visible)
{
    platform::assertEngineThread();
    if (!m_page)
        return;
    m_visible = visible;
    if (visible)
        reloadIfUnloaded();
}

void CWebView::reloadIfUnloaded()
{
    if (!m_page || !m_unloaded)
        return;
    // Cleared before the reload, so that a call arriving from inside it does not start another.
    m_unloaded = false;
    reload();
}

void CWebView::reload()
{
    platform::assertEngineThread();
    // A reload asked for while one runs (from inside its callbacks) is dropped.
    if (!m_page || m_reloading)
        return;
    // The flag spans only this call. A reload asked for later, while the document is still
    // arriving, goes through.
    m_reloading = true;
    m_page->triggerAction(QWebPage::Reload);
    m_reloading = false;
}

void CWebView::setActive(bool active)
{
    platform::assertEngineThread();
    if (!m_page)
        return;
    // Set before the timer is restarted, since animationTimerFired reads the flag when it fires
    // and not when it was scheduled.
    m_active = active;
    if (TimerDeferral* timers = m_viewState->timers) {
        if (active)
            timers->undeferTimers();
        else
            timers->deferTimers();
    }
    TimerDeferral::setChildFramesDeferred(m_page->mainFrame(), !active);
    if (m_animationTimer) {
        // Stopping the old shot means the last switch wins: a window reactivated before the delay
        // ends has its pending pause replaced by an immediate shot that clears the style part.
        m_animationTimer->stop();
        m_animationTimer->startOneShot(active ? 0 : kHiddenAnimationDelay);
    }
    onActivationChanged();
}

void CWebView::onActivationChanged()
{
    if (!m_page)
        return;
    if (m_active) {
        // Forced because setPageMode stores a mode but sends nothing while the window is inactive;
        // the tab catches up here.
        setPageMode(m_pageMode, true);
        events().documentMode(m_documentMode);
        reloadIfUnloaded();
        // unloadHiddenWindows uses this time to pick the window that has gone longest without
        // being activated.
        m_activationTime = platform::Clock::now();
    }
}

void CWebView::animationTimerFired(Timer<CWebView>*)
{
    if (m_page)
        m_page->setUserStyleSheetPart(kHiddenTabStylePart, m_active ? QString() : kPausedAnimations);
}

void CWebView::unloadIfMemoryLow(bool keep)
{
    platform::assertEngineThread();
    if (m_page && !keep && isMemoryLow())
        unload();
}

void CWebView::unloadHiddenWindows()
{
    platform::assertEngineThread();
    // Each window is tried once per pass: one that cannot be unloaded (or is
    // already) would otherwise be picked again for as long as memory is low.
    std::set<CWebView*> tried;
    while (isMemoryLow()) {
        CWebView* pick = nullptr;
        // The list is fetched again on each round, so a window that closed during the last unload
        // is not touched.
        for (CWebView* window : liveWindows()) {
            if (window->m_active || window->m_unloaded || tried.count(window) || window->isLocalPage())
                continue;
            // The oldest activation goes first. A window never activated has time 0, so times of
            // 40, 0 and 12 are tried in the order 0, 12, 40.
            if (!pick || window->m_activationTime < pick->m_activationTime)
                pick = window;
        }
        if (!pick)
            return;
        tried.insert(pick);
        pick->unload();
    }
}

bool CWebView::unload()
{
    // An active window, a local page or a focused tab is never emptied, and a second unload is
    // refused.
    if (!m_page || m_closed || m_unloaded || m_active || isLocalPage())
        return false;
    if (!m_handler.present() || m_handler.isFocused())
        return false;
    // Replacing the document now would pull it from under the running callback. The deferred
    // command goes through the low-memory check again, so nothing is unloaded if memory has
    // recovered. False is returned although the work is queued.
    if (isInCallback()) {
        EngineCommand command;
        command.window = this;
        command.type = ecmd::UnloadIfMemoryLow; // keep = false, after the callback
        deferCommand(command);
        return false;
    }
    // Read before the content is replaced, then handed back as the base address of the empty
    // document.
    const QUrl address = m_page->mainFrame()->url();
    RequestRoles::instance().markOwnLoad(m_page->mainFrame(), address);
    m_page->mainFrame()->setContent(QByteArray(), QStringLiteral("application/xhtml+xml"), address);
    m_unloaded = true;
    pruneMemoryCacheNow();
    return true;
}

// ---- Window commands ----

void CWebView::postToShell(ShellCommand* record)
{
    platform::assertEngineThread();
    // The record is this method's from the call on: it is posted or deleted, and the caller must
    // not touch it afterwards.
    IThreadCmdHandler* receiver = m_closed ? nullptr : m_handler.commandHandler();
    if (!receiver) {
        delete record; // as the bridge drops an undelivered command
        return;
    }
    record->handler = receiver;
    ShellThread::instance().post(record);
}

WindowEventSender CWebView::events()
{
    return WindowEventSender(*this);
}

CWebView::RoundTrip CWebView::sendRoundTrip(ShellCommand* record)
{
    platform::assertEngineThread();
    if (m_closed || !m_handler.present()) {
        // A sender that set SenderKeepsRecord frees the record itself; deleting it here would free
        // it twice.
        if (!(record->flags & ShellCommand::SenderKeepsRecord))
            delete record;
        return RoundTrip::NotSent;
    }
    record->handler = m_handler.commandHandler();
    // Counts the wait as a callback, so a destroy command served meanwhile only closes the window
    // and "this" is still valid when sendSync returns.
    WindowCallbackScope scope(*this);
    PendingRoundTrip trip { record };
    // The trip lives in this stack frame, so its pointer has to leave the list before the method
    // returns.
    m_roundTrips.push_back(&trip);
    const bool handled = ShellThread::instance().sendSync(record);
    m_roundTrips.erase(std::find(m_roundTrips.begin(), m_roundTrips.end(), &trip));
    // Tested before the handled flag, because after a cancel the record belongs to the bridge and
    // must not be read.
    if (trip.cancelled)
        return RoundTrip::Cancelled;
    return handled ? RoundTrip::Answered : RoundTrip::NotHandled;
}

bool CWebView::sendToShellSync(ShellCommand* record)
{
    // False covers three outcomes with different owners of the record; a caller that has to know
    // which one uses sendRoundTrip.
    return sendRoundTrip(record) == RoundTrip::Answered;
}

bool CWebView::postInvalidate(RectRegion region)
{
    platform::assertEngineThread();
    if (m_closed || !m_handler.commandHandler())
        return false;
    return events().repaintRegion(std::move(region));
}

void CWebView::postBackForwardChanged(int code)
{
    events().backForwardChanged(code);
}

void CWebView::postIconReady()
{
    events().iconReady();
}

void CWebView::postPageEvent()
{
    events().pageEvent();
}

void CWebView::postPluginRequest()
{
    events().pluginRequest();
}

void CWebView::postTip(int tip)
{
    events().tip(tip);
}

void CWebView::setPageMode(int value, bool force)
{
    // The comparison uses the value cut to 8 bits, as it is stored: 258 counts as 2.
    if (uint8_t(value) == m_pageMode && !force)
        return;
    m_pageMode = uint8_t(value);
    if (m_active)
        events().pageMode(m_pageMode);
}

void CWebView::setDocumentMode(int value)
{
    // The mode starts at 10, so a first report of 10 sends nothing; the tab learns it on
    // activation.
    if (value == m_documentMode)
        return;
    m_documentMode = value;
    events().documentMode(value);
}

void CWebView::postCurrentURL()
{
    events().currentAddress(StringPair { currentURL(), QString() });
}

void CWebView::notifyViewState(int type)
{
    platform::assertEngineThread();
    switch (type) {
    case 1:
        postCurrentURL();
        // The frame view renders the whole view into the picture here.
        events().pageShown(StringCell { currentURL() });
        break;
    case 3:
        postBackForwardChanged(0);
        events().contentSizeChanged();
        break;
    case 4:
        events().themeNoticeD();
        break;
    case 5:
        events().themeNoticeE();
        break;
    case 6:
        events().waitingFontWanted();
        break;
    case 7:
        events().themeNoticeC();
        break;
    case 9:
        events().themeNoticeA();
        break;
    case 12:
        // Only code 12 is held back by the flag; code 3 reports the content size regardless.
        if (!m_mainFrameViewFlag)
            events().contentSizeChanged();
        break;
    case 13:
        events().themeNoticeB();
        break;
    case 14:
        // The owner's notice carries no menu record: there is nothing to show.
        break;
    case 15:
        events().freeCopyMenuSizeWanted();
        break;
    default:
        break;
    }
}

void CWebView::setFocusedFrameMousePosition(bool frameHasFocus, const QPoint& position)
{
    m_frameHasFocus = frameHasFocus;
    m_focusedFrameMousePosition = position;
}

// Takes over the request and its popup record, and frees both at the end for every type, unknown
// ones included. Callers must allocate them with new and let go of them.
void CWebView::postMenuRequest(MenuRequest* request)
{
    platform::assertEngineThread();
    if (!request)
        return;
    switch (request->type) {
    case wcmd::PopupMenu:
        if (request->popup)
            events().popupMenu(std::move(*request->popup));
        break;
    case wcmd::PopupMenuChange:
        events().popupMenuChange();
        break;
    case wcmd::PopupMenuHide:
        events().popupMenuHide();
        break;
    case wcmd::ContextMenu: {
        // Without a focused frame the menu is reported at (0, 0).
        const QPoint at = m_frameHasFocus ? m_focusedFrameMousePosition : QPoint();
        events().contextMenu(ContextMenuRecord { at.x(), at.y(), 0 });
        break;
    }
    default:
        break;
    }
    delete request->popup;
    delete request;
}

// ---- Script dialogs ----

void CWebView::runJavaScriptAlert(const QString& message)
{
    DialogRecord record;
    record.kind = 0;
    record.message = message;
    events().scriptDialog(record);
}

SelectionUtils* CWebView::selectionUtils(bool create)
{
    // The controller is made once and then kept. The result is null when "create" is false and
    // none was made, or when there is no page yet.
    if (!m_selection && create && m_page)
        m_selection = std::make_unique<SelectionUtils>(this);
    return m_selection.get();
}
