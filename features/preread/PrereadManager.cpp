/*
 * Reads the next page of the shown page ahead in the hidden companion page and shows it when its
 * link is followed. At the end of a load ownerLoadFinished picks a candidate link; a zero-delay
 * timer then turns it into an entry and starts the hidden load. Following the link is caught by
 * takeNavigation, which either commits the loaded entry or waits for hiddenLoadFinished under a
 * timer. commit loads the address again in the shown frame while the local source answers from the
 * hidden page's store, until that load ends. The reader borrows the same hidden page, so its loads
 * displace a read-ahead.
 */
#include "features/preread/PrereadManager.h"
#include "port/window/WindowEventSender.h"

#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/network/PageResourceStore.h"
#include "engine/network/RequestRoles.h"
#include "engine/page/FrameRecord.h"
#include "engine/page/IPageHooks.h"
#include "engine/page/VisitedLinks.h"
#include "engine/page/WebPageVq.h"
#include "features/preread/LinkTextScan.h"
#include "features/preread/NextPageLabels.h"
#include "hooks/rendering/PageRenderingHooks.h"
#include "hooks/rendering/ReadAheadMarks.h"
#include "platform/core/ThreadChecks.h"
#include "port/window/CWebView.h"
#include "port/window/WindowLoading.h"
#include "port/window/PageHookSettings.h"
#include "port/window/WindowCommands.h"

#include <QNetworkRequest>
#include <QVariant>
#include <QWebElementCollection>
#include <QWebFrame>
#include <QWebHistory>

namespace {

// Managers whose shown frame is taking a page from the hidden load.
QSet<PrereadManager*>& replaying()
{
    static QSet<PrereadManager*> set;
    return set;
}

bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The direct text children of an element, in order.
QStringList directTexts(const QWebElement& element)
{
    static const QString script = QStringLiteral(
        "(function(e){var out=[];for(var n=e.firstChild;n;n=n.nextSibling)if(n.nodeType===3)out.push(n.data);return out;})(this)");
    // evaluateJavaScript is not const, so it runs on a copy of the handle, which still refers to
    // the same DOM element.
    return QWebElement(element).evaluateJavaScript(script).toStringList();
}

class PrereadHooks : public IPageHooks {
public:
    explicit PrereadHooks(WebPageVq& page)
        : m_page(page)
    {
    }
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, QWebPage::NavigationType type,
        NavigationOrigin origin) override
    {
        if (!frame || frame != m_page.mainFrame())
            return true;
        PrereadManager* manager = PrereadManager::of(m_page, false);
        if (!manager)
            return true;
        return manager->takeNavigation(frame, request.url(), type == QWebPage::NavigationTypeBackOrForward,
            origin == NavigationOrigin::OwnLoad);
    }
    // cancel acts while a followed link is being waited for; a page that is already read ahead
    // survives a stop.
    void loadsStopped() override
    {
        if (PrereadManager* manager = PrereadManager::of(m_page, false))
            manager->cancel();
    }

private:
    WebPageVq& m_page;
};

} // namespace

// The manager is a child of the shown page, so it dies with that page and of() can find it there.
// Both pages are held as QPointers because the hidden page can go at another time than the shown
// one; that is why m_hidden is tested before use.
PrereadManager::PrereadManager(CWebView& window, WebPageVq& owner, WebPageVq& hidden)
    : QObject(&owner)
    , m_window(window)
    , m_owner(&owner)
    , m_hidden(&hidden)
    , m_evaluateTimer(this, &PrereadManager::evaluateCandidate)
    , m_waitTimer(this, &PrereadManager::giveUpWaiting)
{
    connect(&owner, &QWebPage::loadFinished, this, &PrereadManager::ownerLoadFinished);
    connect(&hidden, &QWebPage::loadFinished, this, &PrereadManager::hiddenLoadFinished);
    // The hidden page's document is shown again from its kept bytes, and
    // the reader leaves on the shown page's own bytes.
    hidden.resources().setKeepsMainDocument(true);
    owner.resources().setKeepsMainDocument(true);
}

PrereadManager::~PrereadManager()
{
    // The local source follows each pointer in the set, so a manager destroyed in the middle of a
    // replay has to leave it first.
    replaying().remove(this);
}

// The page is mapped to its window and from there to the window's shown page, so a window has one
// manager whichever page was passed. Null comes back when the window has no companion page, as
// there would be nowhere to read ahead.
PrereadManager* PrereadManager::of(WebPageVq& page, bool create)
{
    platform::assertEngineThread();
    CWebView* window = CWebView::windowForPage(&page);
    if (!window || !window->page() || !window->companionPage())
        return nullptr;
    WebPageVq* owner = window->page();
    if (auto* found = owner->findChild<PrereadManager*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    if (!create)
        return nullptr;
    return new PrereadManager(*window, *owner, *window->companionPage());
}

void PrereadManager::install()
{
    IPageHooks::addFactory(QStringLiteral("preread"), [](WebPageVq& page) { return std::make_unique<PrereadHooks>(page); });
    addPageHookSettingsListener(QStringLiteral("preread"), [](WebPageVq& page, const PageHookSettings& settings) {
        CWebView* window = CWebView::windowForPage(&page);
        if (!window || window->page() != &page)
            return;
        if (PrereadManager* manager = of(page))
            manager->setOptions(settings.prereadOptions);
    });
    LocalSource source;
    // This question comes without a frame, so a match in one replaying manager is enough; answer
    // then narrows it to the manager of the asking frame.
    source.matches = [](const QUrl& url) {
        for (PrereadManager* manager : replaying()) {
            if (manager->isReplaying(url))
                return true;
        }
        return false;
    };
    source.answer = [](const QUrl& url, QWebFrame* frame) {
        auto* page = frame ? qobject_cast<WebPageVq*>(frame->page()) : nullptr;
        PrereadManager* manager = page ? of(*page, false) : nullptr;
        // Only the shown page is answered. The window's other page can lead to the same manager,
        // hence the comparison with m_owner.
        if (!manager || manager->m_owner != page || !manager->m_hidden || !manager->isReplaying(url))
            return LocalAnswer();
        const PageResourceStore& kept = manager->m_hidden->resources();
        const QUrl key = stripped(url);
        if (const PageResourceStore::Resource* document = kept.mainDocument(); document && stripped(document->url) == key)
            return LocalAnswer { document->data, document->mimeType.toLatin1() };
        if (const PageResourceStore::Resource* resource = kept.find(url))
            return LocalAnswer { resource->data, resource->mimeType.toLatin1() };
        return LocalAnswer();
    };
    NetworkAccessManagerVq::setLocalSource(QStringLiteral("preread"), std::move(source));
}

// Zero drops what was read ahead at once. Another value leaves a current entry alone and counts
// from the next isEnabled test.
void PrereadManager::setOptions(int options)
{
    m_options = options;
    if (options == 0)
        reset();
}

QUrl PrereadManager::ownerUrl() const
{
    return m_owner ? m_owner->mainFrame()->url() : QUrl();
}

// Bit 1 of the options stands for mobile pages and bit 2 for the rest: with options 1 a mobile
// page gives 1 & 1 and is read ahead, a desktop page gives 1 & 2 = 0 and is not. A page reached by
// a history step is left out whatever the bits say.
bool PrereadManager::isEnabled() const
{
    if (m_historyLoad || m_options == 0 || !m_owner)
        return false;
    const FrameRecord* record = FrameRecords::instance().current(m_owner->mainFrame());
    const bool mobile = (record && record->has(FrameRecord::MobilePage)) || m_window.isMobilePage();
    return (m_options & (mobile ? 1 : 2)) != 0;
}

bool PrereadManager::matchesNextUrl(const QUrl& url) const
{
    // Fragments are dropped on both sides, so a link to "p2#top" is served by an entry for "p2".
    return m_entry && stripped(m_entry->nextUrl) == stripped(url);
}

bool PrereadManager::hasCompletedPreread() const
{
    return m_options != 0 && m_entry && m_entry->loaded && m_entry->documentUrl == ownerUrl();
}

// Returns false when the manager shows the page itself, so the frame's own load must not go on.
bool PrereadManager::takeNavigation(QWebFrame* frame, const QUrl& url, bool historyStep, bool ownLoad)
{
    if (!m_owner || frame != m_owner->mainFrame())
        return true;
    (void)ownLoad;
    // The load that commit starts is asked about here as well and has to pass before the state
    // below is touched.
    if (isReplaying(url) && url == m_replayUrl)
        return true;
    // Kept until the next navigation, since isEnabled reads it when this load ends.
    m_historyLoad = historyStep;
    if (!historyStep && matchesNextUrl(url)) {
        navigateToPreread(url);
        return false;
    }
    // The frame is going somewhere else, so what was found in the document being left no longer
    // applies.
    if (m_candidate || m_pendingLink || m_entry)
        reset();
    return true;
}

// With options on, an entry has to exist, because it is dereferenced below; takeNavigation makes
// sure of that through matchesNextUrl.
void PrereadManager::navigateToPreread(const QUrl& url)
{
    const bool loaded = m_entry && m_entry->loaded && matchesNextUrl(url);
    if (m_options == 0) {
        if (loaded)
            commit();
        return;
    }
    if (loaded) {
        commit();
        return;
    }
    // hiddenLoadFinished sees this flag and commits as soon as the page is there.
    m_entry->requested = true;
    m_window.loading().notifyProgress(m_owner->mainFrame(), 4);
    // A second click does not extend the wait: with clicks at 0 and 3 seconds the timer still
    // fires at 5.
    if (!m_waitTimer.isActive())
        m_waitTimer.startOneShot(kWaitSeconds);
}

// Neither the hidden load nor the wait timer is stopped here; callers that need that do it
// themselves. A read-ahead that ends after a reset finds no entry in hiddenLoadFinished and is
// ignored.
void PrereadManager::reset()
{
    m_evaluateTimer.stop();
    m_candidate.reset();
    m_pendingLink.reset();
    m_entry.reset();
    m_window.loading().setPrereadPage(QString());
    // The entry is already gone here, so the marks published are an empty list that is not loaded,
    // which takes the colours off the links.
    if (!m_marked.isEmpty()) {
        m_marked.clear();
        updateMarks();
    }
}

void PrereadManager::loadForReader(const QUrl& url, IReaderPageLoad* reader)
{
    if (m_reader)
        detachReader();
    reset();
    // A load still running (one read ahead) ends here, as failed, before
    // the reader waits: its end is not the reader's page's.
    if (m_hidden)
        m_hidden->triggerAction(QWebPage::Stop);
    m_reader = reader;
    m_readerUrl = url;
    if (!m_hidden)
        return;
    QWebFrame* hidden = m_hidden->mainFrame();
    // Marked before the load starts, so that the mark is in place when the request is made.
    RequestRoles::instance().markOwnLoad(hidden, url);
    hidden->load(QNetworkRequest(url));
}

void PrereadManager::detachReader()
{
    if (!m_reader)
        return;
    // Cleared before the stop, because stopping can end the load at once and the reader would then
    // be told of a failure it asked for itself.
    m_reader = nullptr;
    if (m_hidden)
        m_hidden->triggerAction(QWebPage::Stop);
}

void PrereadManager::cancelUnfinished()
{
    if (!m_entry || m_entry->loaded)
        return;
    if (m_hidden)
        m_hidden->triggerAction(QWebPage::Stop);
    m_entry.reset();
}

QWebFrame* PrereadManager::hiddenFrame() const
{
    return m_hidden ? m_hidden->mainFrame() : nullptr;
}

void PrereadManager::cancel()
{
    // The running wait timer is the sign that the user followed the link; without it the hidden
    // load may carry on.
    if (!m_waitTimer.isActive())
        return;
    m_waitTimer.stop();
    stopHiddenLoads();
    reset();
}

void PrereadManager::ownerLoadFinished(bool ok)
{
    // Success or failure, the end of the shown load ends the replay, so this comes before the test
    // of ok.
    if (replaying().contains(this))
        finishReplay();
    if (!ok || !isEnabled())
        return;
    findCandidate();
    if (m_candidate && m_candidate->link.geometry().isEmpty()) {
        // A link that is not drawn is no next page the user sees.
        reset();
        return;
    }
    scheduleEvaluation();
}

namespace {

struct Found {
    LinkText hit;
    int rank = 0;
};

std::optional<Found> bestLink(QWebFrame& frame)
{
    // The document's address gives the host to compare with, while links resolve against baseUrl,
    // which a base element can change.
    const QUrl documentUrl = frame.url();
    std::optional<Found> best;
    for (const LinkText& hit : scanLinkTexts(frame)) {
        const std::optional<int> rank = nextPageRank(hit.text);
        if (!rank || hit.href.isEmpty() || hit.href.trimmed().startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive))
            continue;
        // Only pages of the shown page's own site are read unasked.
        const QUrl target = frame.baseUrl().resolved(QUrl(hit.href.trimmed()));
        if (!isHttp(target) || target.host().compare(documentUrl.host(), Qt::CaseInsensitive) != 0)
            continue;
        // The lowest rank wins and a tie goes to the later link: of ranks 3, 1, 1 the third link
        // is kept, since 3 >= 1 and then 1 >= 1 both replace.
        if (!best || best->rank >= *rank)
            best = Found { hit, *rank };
    }
    return best;
}

} // namespace

// Uses no manager state, so the reader can call it on the hidden page's frame too.
std::optional<NextPageLink> PrereadManager::findNextLink(QWebFrame& frame)
{
    const std::optional<Found> best = bestLink(frame);
    if (!best)
        return std::nullopt;
    return NextPageLink { best->hit.link, frame.baseUrl().resolved(QUrl(best->hit.href.trimmed())), linkTextNodeCount(frame, best->hit.place) };
}

void PrereadManager::findCandidate()
{
    QWebFrame* frame = m_owner->mainFrame();
    const QUrl documentUrl = frame->url();
    const std::optional<Found> best = bestLink(*frame);
    m_documentLink.reset();
    if (!best)
        return;
    const int nodeCount = linkTextNodeCount(*frame, best->hit.place);
    m_documentLink = NextPageLink { best->hit.link, frame->baseUrl().resolved(QUrl(best->hit.href.trimmed())), nodeCount };
    // A better candidate of the same document stays: a kept rank 1 against a new rank 2 fails 1 >=
    // 2. The document link above is replaced regardless.
    if (!m_candidate || m_candidate->documentUrl != documentUrl || m_candidate->rank >= best->rank)
        m_candidate = Candidate { best->hit.link, best->rank, nodeCount, documentUrl };
}

void PrereadManager::scheduleEvaluation()
{
    if (!m_candidate || m_readerActive)
        return;
    // Zero delay lets the other handlers of this load end run before the hidden load is started.
    m_evaluateTimer.startOneShot(0);
    if (m_waitTimer.isActive()) {
        stopHiddenLoads();
        m_waitTimer.stop();
    }
}

void PrereadManager::evaluateCandidate(Timer<PrereadManager>*)
{
    // The document may have changed between scheduling and firing; a candidate from another
    // address is not used.
    if (!m_hidden || !m_owner || !m_candidate || m_candidate->documentUrl != ownerUrl())
        return;
    m_pendingLink = std::move(m_candidate);
    // Moving from an optional leaves it engaged, so it is emptied explicitly.
    m_candidate.reset();
    const QString href = m_pendingLink->link.attribute(QStringLiteral("href"));
    QWebFrame* frame = m_owner->mainFrame();
    const QUrl next = frame->baseUrl().resolved(QUrl(href.trimmed()));
    if (next.toString().size() < 4 || matchesNextUrl(next)) {
        m_pendingLink.reset();
        return;
    }
    QWebHistory* history = m_owner->history();
    // When the next page is already the forward step of the history, it is not read again.
    if (history->canGoForward() && stripped(history->forwardItem().url()) == stripped(next)) {
        m_pendingLink.reset();
        return;
    }
    // The entry must stand before markLinks, whose marks read its loaded flag, and before the
    // load, whose end is matched against its address.
    m_entry = Entry { false, false, ownerUrl(), next };
    markLinks(href);
    VisitedLinks::instance().addLink(ownerUrl().toString(), next.toString() + QStringLiteral(".click"));
    QWebFrame* hidden = m_hidden->mainFrame();
    RequestRoles::instance().markOwnLoad(hidden, next);
    hidden->load(QNetworkRequest(next));
}

void PrereadManager::markLinks(const QString& href)
{
    m_marked.clear();
    const QWebElementCollection links = m_owner->mainFrame()->findAllElements(QStringLiteral("a"));
    for (const QWebElement& link : links) {
        // The raw attribute is compared, so "p2" and "./p2" count as different. A link with the
        // same address but no next-page label, such as a headline, stays unmarked.
        if (link.attribute(QStringLiteral("href")) != href)
            continue;
        for (const QString& text : directTexts(link)) {
            if (nextPageRank(text)) {
                m_marked.append(link);
                break;
            }
        }
    }
    updateMarks();
}

void PrereadManager::updateMarks()
{
    if (!m_owner)
        return;
    FrameRecord* record = FrameRecords::instance().current(m_owner->mainFrame());
    if (!record)
        return;
    auto marks = std::make_shared<ReadAheadMarks>();
    marks->links = m_marked;
    marks->loaded = m_entry && m_entry->loaded;
    record->extras[int(FrameRecord::Slot::ReadAhead)] = marks;
    PageRenderingHooks::of(*m_owner).runPasses();
}

void PrereadManager::hiddenLoadFinished(bool ok)
{
    // The end of a load the reader's replaced is not its page's.
    if (m_reader && m_hidden && stripped(m_hidden->mainFrame()->requestedUrl()) == stripped(m_readerUrl)) {
        // Taken out before the call, because the reader may start its next load from inside it.
        IReaderPageLoad* reader = std::exchange(m_reader, nullptr);
        if (ok)
            reader->readerPageLoaded(*m_hidden->mainFrame());
        else
            reader->readerLoadFailed();
        return;
    }
    // A failed load leaves the entry unloaded: a request waits, then the
    // link is followed normally.
    if (!ok || !m_entry || !m_hidden)
        return;
    // requestedUrl is compared rather than url, so a redirect does not make the load look like a
    // foreign one.
    if (stripped(m_hidden->mainFrame()->requestedUrl()) != stripped(m_entry->nextUrl))
        return;
    m_entry->loaded = true;
    if (m_entry->requested) {
        commit();
        return;
    }
    updateMarks();
    // The link was kept for giveUpWaiting; a loaded page needs no fallback.
    m_pendingLink.reset();
    m_window.loading().setPrereadPage(m_entry->nextUrl.toString());
    m_window.postBackForwardChanged(0);
}

void PrereadManager::giveUpWaiting(Timer<PrereadManager>*)
{
    stopHiddenLoads();
    if (!m_pendingLink || !m_owner)
        return;
    // Copied out because reset destroys m_pendingLink. reset also drops the entry, so
    // takeNavigation lets the plain load below through instead of waiting again.
    const QWebElement link = m_pendingLink->link;
    const QString href = link.attribute(QStringLiteral("href")).trimmed();
    reset();
    if (href.isEmpty() || link.isNull())
        return;
    QWebFrame* frame = m_owner->mainFrame();
    frame->load(QNetworkRequest(frame->baseUrl().resolved(QUrl(href))));
}

void PrereadManager::stopHiddenLoads()
{
    if (m_hidden)
        m_hidden->triggerAction(QWebPage::Stop);
    if (m_owner)
        m_window.loading().notifyProgress(m_owner->mainFrame(), 5);
}

void PrereadManager::commit()
{
    m_waitTimer.stop();
    const PageResourceStore::Resource* document = m_hidden ? m_hidden->resources().mainDocument() : nullptr;
    const QUrl next = m_entry ? m_entry->nextUrl : QUrl();
    // The address is saved and the entry dropped before any load below; otherwise takeNavigation
    // would match the fallback load and take it away again.
    m_entry.reset();
    m_pendingLink.reset();
    m_marked.clear();
    m_window.loading().setPrereadPage(QString());
    QWebFrame* frame = m_owner->mainFrame();
    if (!document) {
        // Nothing kept (too large): the page loads as a followed link does.
        frame->load(QNetworkRequest(next));
        return;
    }
    m_replayUrl = stripped(document->url);
    m_replaying = { m_replayUrl };
    for (const PageResourceStore::Resource& resource : m_hidden->resources().all())
        m_replaying.insert(stripped(resource.url));
    // From here the local source answers this manager's addresses, so it has to precede the load.
    replaying().insert(this);
    // The shown frame's document takes the hidden document's values.
    if (const FrameRecord* source = FrameRecords::instance().current(m_hidden->mainFrame())) {
        FrameRecord& record = FrameRecords::instance().pending(frame);
        record = *source;
        record.address = document->url;
        record.mainFrame = true;
        // The extra slots hold objects bound to one document, like the marks with their link
        // elements, so the copy starts without them.
        for (auto& extra : record.extras)
            extra.reset();
    }
    RequestRoles::instance().markOwnLoad(frame, document->url);
    frame->load(QNetworkRequest(document->url));
}

void PrereadManager::finishReplay()
{
    replaying().remove(this);
    m_replaying.clear();
    m_replayUrl = QUrl();
    m_window.postBackForwardChanged(0);
    m_window.events().prereadReady();
    // The hidden page gives its memory back until the next pre-read.
    if (m_hidden)
        m_hidden->mainFrame()->setHtml(QString());
}
