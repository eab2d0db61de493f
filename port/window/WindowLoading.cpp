// The engine window's loads: typed addresses, local pages, "ext:" command
// addresses, "wnd:" pages, form posts, data, history steps, and the
// question whether an address is loaded at all.
#include "port/window/WindowLoading.h"
#include "port/window/CWebView.h"
#include "port/window/WindowEventSender.h"
#include "port/view/FrameViewState.h"
#include "port/view/HistoryScrollMemory.h"
#include "net/transaction/IProxyRoute.h"
#include "port/pagefeatures/IHomeTabList.h"
#include "foundation/base/AbsentPart.h"
#include "port/util/ActiveElement.h"

#include "engine/page/IPageHooks.h"
#include "engine/network/RequestRoles.h"
#include "engine/page/WebPageVq.h"
#include "foundation/settings/CSettingManager.h"
#include "net/cache/DiskCacheManager.h"
#include "net/cache/PageDiskCache.h"
#include "net/ext/ExtTransactionQueue.h"
#include "net/ext/IExtRequestHost.h"
#include "net/http/HttpHooks.h"
#include "net/params/VqPageBusinessManager.h"
#include "net/transaction/ExtPrefixTable.h"
#include "platform/core/ThreadChecks.h"
#include "port/loader/FrameLoaderClientVq.h"
#include "port/util/PortUtilities.h"
#include "port/util/UrlClassification.h"
#include "port/window/PageClientVq.h"
#include "port/window/WebViewImage.h"
#include "port/window/WindowCommands.h"

#include <QNetworkRequest>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebSettings>

namespace {

// The closing colon keeps the entries apart: an address starting with "ext:es:" does not start
// with "ext:e:", so the search order does not matter.
const char* const kExtPrefixes[] = { "ext:e:", "ext:es:", "ext:a:", "ext:as:" };

QString encodingForAddresses(const CSettingManager* settings)
{
    if (!settings)
        return QString();
    switch (settings->snapshot()->values.page.DefaultEncoding) {
    case 1: return QStringLiteral("GBK");
    case 0:
    case 2: return QStringLiteral("UTF-8");
    default: return QString();
    }
}

// A null array means there is no such page. Callers test isNull(), not isEmpty(), so a page that
// exists but has no bytes still counts as found.
QByteArray localPage(const QString& key)
{
    if (!ExtTransactionQueue::exists())
        return QByteArray();
    ILocalPageSource* pages = ExtTransactionQueue::instance().localPages();
    if (!pages)
        noteAbsentPart("local page source", "the browser's own pages (start, error, help) stay empty");
    return pages ? pages->page(QString(), key, false) : QByteArray();
}

} // namespace

bool WindowLoading::loadURL(const QString& argument)
{
    platform::assertEngineThread();
    if (!m_window.page() || !m_window.isPageCreated())
        return false;
    // Comes before the address is judged, so even a refused command address ends the load in
    // progress.
    stopLoading();
    QWebFrame* frame = m_window.page()->mainFrame();
    if (!frame)
        return false;
    QString address = argument;
    QString extPrefix;
    if (m_window.settings() && address.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive)) {
        // The store is asked first, so a page it holds wins over any command meaning of the
        // address. loadStorePage stops again, but with the load state already at 3 that reports no
        // second finish.
        if (!localPage(address).isNull())
            return loadStorePage(address);
        for (const char* prefix : kExtPrefixes) {
            if (address.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
                extPrefix = QLatin1String(prefix);
                break;
            }
        }
        // The address wrappers are the shell's own loads; commands follow
        // the internal-command rule.
        if (extPrefix.isEmpty() && !isInternalCommandUrl(address, QString())) {
            // Refused: the page shown stays, and the load the shell counted
            // for the address ends on it.
            endCountedLoadOnShownPage(frame);
            return false;
        }
        address = m_window.settings()->parseCommandUrl(address);
    }
    address = completeTypedAddress(address, true);
    const QUrl url = urlWithEncoding(address, encodingForAddresses(m_window.settings()));
    QNetworkRequest request(url);
    // The prefix travels beside the load, never as a header a page could set.
    if (!extPrefix.isEmpty())
        ExtPrefixTable::instance().set(frame, QString::fromLatin1(url.toEncoded()), extPrefix);
    // Set before load() so that the test after it can tell whether a load really started: the
    // state is then no longer 3.
    m_loadState = 3;
    // The mark must be in place before load(), which can start the request at once.
    RequestRoles::instance().markOwnLoad(frame, url);
    // Taken before load(), which can change the frame's address at once. With "page" shown and
    // "page#part" typed, the two are equal once the fragment is cut.
    const QUrl shown = frame->url();
    frame->load(request);
    // A move to an anchor of the shown document starts no load (the engine
    // starts a real one at once): the load the shell counts for the typed
    // address ends here, or the tab would show it loading for ever.
    if (m_loadState == 3 && url.hasFragment() && !shown.isEmpty()
        && frame->url().adjusted(QUrl::RemoveFragment) == shown.adjusted(QUrl::RemoveFragment))
        endCountedLoadOnShownPage(frame);
    // The rectangle starts at 0,0 with the view's size, so it covers the whole view in the view's
    // own coordinates, wherever the view lies in the window.
    if (m_window.pictureImage())
        m_window.pictureImage()->invalidate(QRect(QPoint(), m_window.viewRect().size()), WebViewImage::Flush::NextTurn);
    return true;
}

// Hands the completed address to the shell and loads nothing itself. A selection of only white
// space, or one that gives no valid QUrl, sends nothing.
void WindowLoading::openSelectionAsUrl()
{
    platform::assertEngineThread();
    if (!m_window.page())
        return;
    const QString text = selectedText(m_window.page()).trimmed();
    if (text.isEmpty())
        return;
    const QString address = completeTypedAddress(text, false);
    if (!QUrl(address).isValid())
        return;
    m_window.events().openSelectionAsUrl(StringCell { address });
}

// Describes the page and whatever has the focus in it. The link and image fields stay as the
// caller passed them when the focus leads to neither.
bool WindowLoading::pageInfo(PageInfoRecord& record)
{
    platform::assertEngineThread();
    if (!m_window.page())
        return false;
    QWebFrame* frame = m_window.page()->mainFrame();
    record.address = m_window.currentURL();
    QWebElement focused = activeElement(frame);
    QWebElement link = focused;
    // Climbs from the focused element to the nearest enclosing "a", the element itself included.
    // Above the root, parent() gives a null element, which ends the loop.
    while (!link.isNull() && link.tagName().compare(QLatin1String("a"), Qt::CaseInsensitive) != 0)
        link = link.parent();
    // Searches downwards, unlike the link: the focused element if it is an image, otherwise the
    // first image inside it, such as the picture in a focused link.
    QWebElement image = focused.tagName().compare(QLatin1String("img"), Qt::CaseInsensitive) == 0
        ? focused
        : focused.findFirst(QStringLiteral("img"));
    if (!link.isNull()) {
        QString href = frame->baseUrl().resolved(QUrl(link.attribute(QStringLiteral("href")))).toString();
        const QString jump = m_window.settings() ? m_window.settings()->bundleValue(QStringLiteral("Port"), QStringLiteral("JumpServicePrefix")) : QString();
        // The prefix is followed by the percent-encoded target, which is decoded and parsed so
        // that the record names the target instead of the jump address. An empty prefix would
        // match every link, hence the first test; a non-empty one also proves that the settings
        // exist.
        if (!jump.isEmpty() && href.startsWith(jump)) {
            const QString command = QUrl::fromPercentEncoding(href.mid(jump.size()).toUtf8());
            href = m_window.settings()->parseCommandUrl(command);
        }
        record.link = href;
    }
    if (!image.isNull())
        record.image = frame->baseUrl().resolved(QUrl(image.attribute(QStringLiteral("src")))).toString();
    // A frame without an address reports 0 bytes, whatever was received before. Dividing by 1024.0
    // keeps the fraction: 1536 bytes give "1.5KB".
    const int bytes = frame->url().isEmpty() ? 0 : m_receivedBytes;
    record.size = QString::asprintf("%.1f", bytes / 1024.0) + QStringLiteral("KB");
    record.encoding = frame->evaluateJavaScript(QStringLiteral("document.characterSet")).toString();
    if (record.encoding.isEmpty())
        record.encoding = m_window.page()->settings()->defaultTextEncoding();
    return true;
}

// Ends what the window is loading and leaves the load state at 3. The load methods call it before
// they set up their own load, so that its reports belong to the old one.
void WindowLoading::stopLoading()
{
    platform::assertEngineThread();
    if (!m_window.page())
        return;
    if (m_window.existingWaitingAnimation() && m_window.existingWaitingAnimation()->isAnimating())
        m_window.existingWaitingAnimation()->stopAnimation(false);
    QWebFrame* frame = m_window.page()->mainFrame();
    const QString address = frame->url().toString();
    // Applies only to a load still under way. mid(4) cuts off "wnd:", so the shell gets the bare
    // page name.
    if (m_loadState != 3 && address.startsWith(QLatin1String("wnd:ZudUzeruv"))) {
        m_window.events().wndPage(WndTargetRecord { address.mid(4), 1 });
    }
    for (const auto& hooks : m_window.page()->hooks())
        hooks->loadsStopped();
    // The stop's own finish is reported below, as a stop (fraction 0).
    m_stopping = true;
    m_window.page()->triggerAction(QWebPage::Stop);
    if (m_window.companionPage())
        m_window.companionPage()->triggerAction(QWebPage::Stop);
    if (IProxyRoute* route = IProxyRoute::current()) {
        route->loadsStopped(m_window.page()->mainFrame());
        if (m_window.companionPage())
            route->loadsStopped(m_window.companionPage()->mainFrame());
    }
    // The flag spans the stops of both pages and of the proxy route, so a finish arriving from
    // inside them can be told from a real one.
    m_stopping = false;
    // Tested after the stop, not before it: a close that happens during the stop must suppress the
    // title too.
    if (!m_window.isClosed())
        didReceiveTitle(frame, mainFrameTitle());
    // Posts the finish once per load: a second stop finds 3 and stays quiet.
    if (m_loadState != 3) {
        m_loadState = 3;
        postProgress(3, 0.0f, m_receivedBytes, QStringLiteral("Finish Loading"));
    }
    // The flush comes first, because clearing the dirty area before it would throw away what is
    // still waiting to be drawn.
    if (m_window.pictureImage()) {
        m_window.pictureImage()->flushIfPending();
        m_window.pictureImage()->clearDirty();
    }
}

// goBack and goForward call this only once they know there is somewhere to go, and before the page
// changes. The flush timer stops first; an active window then has its whole view queued for
// redrawing on the next turn.
void WindowLoading::prepareHistoryStep()
{
    if (m_window.pictureImage())
        m_window.pictureImage()->stopFlushTimer();
    m_window.events().beforeBackForward();
    if (m_window.isActive() && m_window.pictureImage())
        m_window.pictureImage()->invalidate(QRect(QPoint(), m_window.viewRect().size()), WebViewImage::Flush::NextTurn);
}

bool WindowLoading::goBack()
{
    platform::assertEngineThread();
    if (!m_window.isPageCreated() || !canGoBack())
        return false;
    prepareHistoryStep();
    // The scroll memory must hear of the step before back() changes the page. A window may lack
    // the view state or the memory, and the step goes ahead without them.
    if (FrameViewState* view = m_window.frameView(); view && view->historyScroll())
        view->historyScroll()->historyStepStarted();
    m_window.page()->history()->back();
    m_window.reloadIfUnloaded();
    m_window.postBackForwardChanged(8);
    return true;
}

// Session history wins: with an entry ahead this is an ordinary step. At the end of the history a
// known read-ahead address is loaded as a new navigation, with no step value posted and no
// own-load mark. With neither, the answer is false and nothing changes.
bool WindowLoading::goForward()
{
    platform::assertEngineThread();
    const bool forward = canGoForward();
    const bool ahead = isPrereadPage() || (!forward && !m_prereadAddress.isEmpty());
    if (!m_window.isPageCreated() || (!forward && !ahead))
        return false;
    prepareHistoryStep();
    if (forward) {
        if (FrameViewState* view = m_window.frameView(); view && view->historyScroll())
            view->historyScroll()->historyStepStarted();
        m_window.page()->history()->forward();
        m_window.reloadIfUnloaded();
        m_window.postBackForwardChanged(9);
        return true;
    }
    // The read-ahead page opens as a link the user followed in this frame.
    m_window.page()->mainFrame()->load(QNetworkRequest(QUrl(m_prereadAddress)));
    return true;
}

bool WindowLoading::canGoBack() const
{
    return m_window.page() && m_window.page()->history()->canGoBack();
}

bool WindowLoading::canGoForward() const
{
    return m_window.page() && m_window.page()->history()->canGoForward();
}

// Uses the bare engine stop instead of stopLoading, so this method raises no stopping flag and
// posts no title or finish itself.
void WindowLoading::clearHistory()
{
    platform::assertEngineThread();
    if (!m_window.page())
        return;
    m_window.page()->triggerAction(QWebPage::Stop);
    m_window.page()->history()->clear();
}

// The name comes without its scheme: "x" loads "wnd:x". The new load replaces a running one
// without going through stopLoading, so no stop is reported from here.
void WindowLoading::loadWndPage(const QString& name)
{
    platform::assertEngineThread();
    if (!m_window.page())
        return;
    m_loadState = 3;
    const QUrl wnd(QStringLiteral("wnd:") + name);
    RequestRoles::instance().markOwnLoad(m_window.page()->mainFrame(), wnd);
    m_window.page()->mainFrame()->load(QNetworkRequest(wnd));
    m_window.postBackForwardChanged(0);
}

// Brings the start page to the tab remembered for page `index` by clicking that tab's element,
// which leaves the switch to the page's own script. Nothing is stored or clicked while the main
// frame shows another page.
void WindowLoading::selectHomeTab(int index, bool keep)
{
    platform::assertEngineThread();
    IHomeTabList* tabs = IHomeTabList::list();
    if (!tabs || !m_window.page() || !m_window.page()->mainFrame()->url().toString().startsWith(QLatin1String("ext:lp:lp_navi")))
        return;
    int previous = -1;
    int stored = 0;
    // An index without a remembered tab gets 0 recorded. `previous` then stays -1, which equals no
    // tab, so the click below is not skipped.
    if (tabs->homeTabOfPage(stored, index))
        previous = stored;
    else
        tabs->setHomeTabOfPage(0, index);
    // `keep` selects tab 0 for this call only; the remembered tab is not overwritten.
    int tab = keep ? 0 : stored;
    // Must be read before the next line stores the new index, or it would be true on every call.
    const bool samePage = index == tabs->currentPageIndex();
    tabs->setCurrentPageIndex(index);
    QString id;
    if (tab == 0) {
        id = QStringLiteral("mynavi");
    } else if (tab == 1) {
        id = QStringLiteral("appcenter");
    } else {
        // A remembered tab other than 0 or 1 depends on this lookup, and `tab` is set to the one
        // really chosen so that the comparison below holds. A remembered 2 that falls back to 0
        // differs from `previous`, so it is clicked even on the same page.
        const QString ut = VqPageBusinessManager::exists() ? VqPageBusinessManager::instance().lookupValue(QStringLiteral("ut")) : QString();
        if (isCommunityOffline(ut)) {
            id = QStringLiteral("tarnis");
            tab = 2;
        } else {
            id = QStringLiteral("mynavi");
            tab = 0;
        }
    }
    const QWebElement element = m_window.page()->mainFrame()->findFirstElement(QLatin1Char('#') + id);
    // Skips the click when the page already stands on the tab: with the same index, 1 remembered
    // and `keep` false, both `tab` and `previous` are 1.
    if ((samePage && tab == previous) || element.isNull())
        return;
    // evaluateJavaScript is not const, so it needs a copy; the copy refers to the same element of
    // the document.
    QWebElement target = element;
    target.evaluateJavaScript(QStringLiteral("this.click()"));
}

bool WindowLoading::submitFormPost(const FormPostRecord& record)
{
    platform::assertEngineThread();
    if (!m_window.isPageCreated())
        return false;
    stopLoading();
    QString address = record.address;
    if (!address.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) && !address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        address = QStringLiteral("http://") + address;
    QNetworkRequest request { QUrl(address) };
    // The body is sent unchanged, so the caller must already have encoded it this way.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_loadState = 3;
    RequestRoles::instance().markOwnLoad(m_window.page()->mainFrame(), request.url());
    m_window.page()->mainFrame()->load(request, QNetworkAccessManager::PostOperation, record.body);
    return true;
}

bool WindowLoading::loadData(const QByteArray& data, const QString& mimeType, const QString& encoding, const QString& requestAddress,
    const QString& failingAddress)
{
    platform::assertEngineThread();
    if (!m_window.page())
        return false;
    stopLoading();
    m_loadState = 3;
    m_failingAddress = failingAddress;
    QString type = mimeType;
    // setContent takes the charset from the MIME type: "text/html" with "utf-8" becomes
    // "text/html; charset=utf-8". Without an encoding the type is passed as it is.
    if (!encoding.isEmpty())
        type += QStringLiteral("; charset=") + encoding;
    RequestRoles::instance().markOwnLoad(m_window.page()->mainFrame(), QUrl(requestAddress));
    // The request address only serves as the base for relative links in the data; the content
    // itself is not fetched from it.
    m_window.page()->mainFrame()->setContent(data, type, QUrl(requestAddress));
    return true;
}

// The text becomes UTF-8 bytes whatever `encoding` says, and `encoding` is passed on unchanged.
// For text beyond ASCII the caller must therefore name UTF-8.
bool WindowLoading::loadDataWithBase(const QString& data, const QString& mimeType, const QString& encoding,
    const QString& requestAddress, const QString& failingAddress)
{
    return loadData(data.toUtf8(), mimeType, encoding, requestAddress, failingAddress);
}

// The lookup only proves that the page exists; its bytes are dropped and the navigation fetches
// them again. An unknown key returns before anything is stopped, so a running load goes on.
bool WindowLoading::loadLocalPage(const QString& key)
{
    platform::assertEngineThread();
    if (localPage(key).isNull())
        return false;
    return loadStorePage(key);
}

bool WindowLoading::loadStorePage(const QString& address)
{
    // A navigation, not content, so that the session history holds the page
    // (Back returns to it and leaves it); the "ext:" transaction answers it
    // from the store and marks its document as a store page as it commits.
    if (!m_window.page())
        return false;
    stopLoading();
    QWebFrame* frame = m_window.page()->mainFrame();
    const QUrl url(address);
    m_loadState = 3;
    RequestRoles::instance().markOwnLoad(frame, url);
    frame->load(QNetworkRequest(url));
    return true;
}

bool WindowLoading::canHandleRequest(const QUrl& url, const QString&)
{
    platform::assertEngineThread();
    VqNet::IAppStoreLinks* store = VqNet::appStoreLinks();
    // A store link is dealt with by its handler, and false keeps the engine from loading it as
    // well.
    if (store && store->isAppStoreUrl(url)) {
        store->handleUrl(url);
        return false;
    }
    const QString address = url.toString();
    // These addresses are accepted without a round trip to the shell. They are compared as bare
    // prefixes, so "http" already covers "https".
    for (const char* scheme : { "http", "ext", "wnd", "https", "about", "file" }) {
        if (address.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    // A round trip that was cancelled or not sent counts as a refusal, even though `answer` starts
    // at 1. The wait is re-entrant, so page state read before it may have changed afterwards.
    AddressQuery query { address, 1 };
    return m_window.events().canHandleAddress(query) == CWebView::RoundTrip::Answered && query.answer != 0;
}

// The whole address must match, so the same page with a fragment added no longer counts.
bool WindowLoading::isPrereadPage() const
{
    return m_window.page() && !m_prereadAddress.isEmpty() && m_window.page()->mainFrame()->url().toString() == m_prereadAddress;
}

// Progress is suppressed without a page, for an empty or "ext:" address, and for a page the disk
// cache already holds. A missing or disabled cache leaves it showing.
bool WindowLoading::isProgressSuppressed() const
{
    if (!m_window.page())
        return true;
    const QString address = m_window.page()->mainFrame()->url().toString();
    if (address.isEmpty() || address.startsWith(QLatin1String("ext:")))
        return true;
    DiskCacheManager* caches = DiskCacheManager::existingInstance();
    if (!caches || !caches->isEnabled())
        return false;
    const QList<QWebHistoryItem> items = m_window.page()->history()->items();
    for (int i = items.size() - 1; i >= 0; --i) {
        const QString entry = items.at(i).url().toString();
        // The newest entry that begins with the shown address decides alone, even if an older
        // match is cached. The prefix test lets "page" find the entry "page#part", and the cache
        // is asked for the entry's full address.
        if (entry.startsWith(address))
            return caches->pageCache().contains(entry);
    }
    return false;
}
