/*
 * Joins the pages of an article into the shown document, each in its own container div. start
 * wraps the shown body as the first page; after that update, run from a zero-delay timer, finds
 * the page being read and loads a neighbour in the hidden page through PrereadManager, which
 * answers with readerPageLoaded or readerLoadFailed. Page records form a chain by above and below
 * and outlive their containers: trimPages removes distant ones, and update loads them again when
 * they are reached. restoreCurrentPage leaves the reader by loading the read page's kept bytes and
 * scrolling back to the same place.
 */
#include "features/reader/SmartReader.h"
#include "port/window/WindowEventSender.h"

#include "engine/network/PageResourceStore.h"
#include "engine/network/RequestRoles.h"
#include "engine/page/FrameRecord.h"
#include "engine/page/PageHooksBundle.h"
#include "engine/page/LocalizedStrings.h"
#include "engine/page/ScriptLiteral.h"
#include "engine/page/WebPageVq.h"
#include "features/reader/ReaderControls.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/core/ThreadChecks.h"
#include "port/pagefeatures/IReaderMode.h"
#include "port/view/WindowView.h"
#include "port/window/CWebView.h"
#include "port/window/WindowLoading.h"
#include "port/window/PictureImageOwnerVq.h"
#include "port/window/WindowCommands.h"

#include <QVariant>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

const QString kPagePrefix = QStringLiteral("vq_page_");

// The document's nodes, as the link scan counts them.
int nodeCountOf(QWebFrame& frame)
{
    return frame.documentElement()
        .evaluateJavaScript(QStringLiteral(
            "(function(){var w=document.createTreeWalker(document,0xFFFFFFFF,null,false),n=0;while(w.nextNode())n++;return n;})()"))
        .toInt();
}

// The document's script methods that the rows' buttons call.
const char* const kReaderMethods = R"JS(
document.cancelLoadForReader = function (top) { report("readerCancel", [!!top]); };
document.reloadForReader = function (top) { report("readerReload", [!!top]); };
)JS";

// The reader of a main frame's window, while it reads.
SmartReader* activeReaderOf(QWebFrame* frame)
{
    // Reports from child frames find no reader, as only a main frame is looked up.
    CWebView* window = frame && !frame->parentFrame() ? CWebView::windowForPage(frame->page()) : nullptr;
    SmartReader* reader = window ? SmartReader::of(*window, false) : nullptr;
    return reader && reader->isActive() ? reader : nullptr;
}

// A page's addresses made whole against its own base before its markup
// moves into the reader's document, where they would resolve against the
// first page's. Addresses inside the document ("#...") and scripts stay.
void rebaseAddresses(const QWebElement& root, const QUrl& base)
{
    static const char* const kAttributes[] = { "href", "src", "action", "poster", "data", "background" };
    for (QWebElement element : root.findAll(QStringLiteral("[href],[src],[action],[poster],[data],[background]"))) {
        for (const char* name : kAttributes) {
            const QString attribute = QLatin1String(name);
            const QString value = element.attribute(attribute).trimmed();
            if (value.isEmpty() || value.startsWith(QLatin1Char('#')) || value.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive))
                continue;
            // With a base path of "/a/2.html" the value "pic.png" becomes "/a/pic.png" on that
            // page's host; a whole address resolves to itself.
            element.setAttribute(attribute, QString::fromLatin1(base.resolved(QUrl(value)).toEncoded()));
        }
    }
}

// A missing port counts as the scheme's default, so an https address with port 443 written out
// equals one without it.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// The reader seam of the engine window.
class ReaderMode : public IReaderMode {
public:
    bool isActive(const CWebView& window) const override
    {
        // Looked up without creating, so asking a const window changes nothing in it; the cast is
        // there because of() takes it non-const.
        SmartReader* reader = SmartReader::of(const_cast<CWebView&>(window), false);
        return reader && reader->isActive();
    }
    void setActive(CWebView& window, bool on) override
    {
        SmartReader* reader = SmartReader::of(window);
        if (!reader)
            return;
        if (!on) {
            reader->restoreCurrentPage();
            return;
        }
        reader->start();
        PrereadManager* manager = window.page() ? PrereadManager::of(*window.page(), false) : nullptr;
        // The reset comes after start, because start can take over a page that was already read
        // ahead and needs the entry for it.
        if (reader->isActive() && manager && manager->options() != 0) {
            manager->reset();
            window.postBackForwardChanged(0);
        }
    }
    QString currentURL(const CWebView& window) const override
    {
        SmartReader* reader = SmartReader::of(const_cast<CWebView&>(window), false);
        return reader ? reader->currentURL() : QString();
    }
    void tapped(CWebView& window, const QPoint& point) override
    {
        // With scripts on the button's own click handler acted.
        if (SmartReader* reader = SmartReader::of(window, false);
            reader && reader->isActive() && !window.page()->settings()->testAttribute(QWebSettings::JavascriptEnabled))
            reader->buttonTapped(point);
    }
    void viewScrolled(CWebView& window) override
    {
        if (SmartReader* reader = SmartReader::of(window, false))
            reader->viewMoved();
    }
};

} // namespace

SmartReader::SmartReader(CWebView& window, WebPageVq& owner)
    : QObject(&owner)
    , m_window(window)
    , m_owner(&owner)
    , m_updateTimer(this, &SmartReader::update)
    , m_restoreTimer(this, &SmartReader::restorePlace)
{
    // After the read-ahead manager's own: it finds the document's link.
    PrereadManager::of(owner);
    // Qt calls the slots of a signal in the order they were connected, so making the manager first
    // lets documentNextLink be filled in before ownerLoadFinished here asks for it.
    connect(&owner, &QWebPage::loadStarted, this, &SmartReader::ownerLoadStarted);
    connect(&owner, &QWebPage::loadFinished, this, &SmartReader::ownerLoadFinished);
    // Inside a layout: no layout forced again.
    connect(owner.mainFrame(), &QWebFrame::contentsSizeChanged, this, [this] { goToPlace(false); });
}

SmartReader::~SmartReader() = default;

SmartReader* SmartReader::of(CWebView& window, bool create)
{
    platform::assertEngineThread();
    WebPageVq* owner = window.page();
    if (!owner || !window.companionPage())
        return nullptr;
    if (auto* found = owner->findChild<SmartReader*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return create ? new SmartReader(window, *owner) : nullptr;
}

void SmartReader::install()
{
    // Static, because the pointer handed over is used long after install returns.
    static ReaderMode reader;
    IReaderMode::setReader(&reader);
    PageHooksBundle::setModule(QStringLiteral("reader.methods"), QString::fromLatin1(kReaderMethods));
    PageHooksBundle::registerReport(QStringLiteral("readerCancel"), { QMetaType::Bool }, [](QWebFrame* frame, const QVariantList& args) {
        if (SmartReader* reader = activeReaderOf(frame))
            reader->cancelLoad(args.value(0).toBool());
    });
    PageHooksBundle::registerReport(QStringLiteral("readerReload"), { QMetaType::Bool }, [](QWebFrame* frame, const QVariantList& args) {
        if (SmartReader* reader = activeReaderOf(frame))
            reader->reloadPage(args.value(0).toBool());
    });
}

bool SmartReader::canEnter() const
{
    if (!m_owner)
        return false;
    QWebFrame* frame = m_owner->mainFrame();
    const FrameRecord* record = FrameRecords::instance().current(frame);
    PrereadManager* manager = PrereadManager::of(*m_owner, false);
    // Pages with child frames are refused, since moving their content into one div would not carry
    // the frames' documents along.
    if (!record || !record->has(FrameRecord::MobilePage) || !frame->childFrames().isEmpty() || !manager)
        return false;
    const std::optional<NextPageLink>& link = manager->documentNextLink();
    if (!link || link->link.isNull() || link->url.isEmpty())
        return false;
    const CSettingManager* settings = m_window.settings();
    const QString excluded = settings ? settings->bundleValue(QStringLiteral("Hooks"), QStringLiteral("ReaderExcludedHost")) : QString();
    // The setting is matched as a part of the host, so "news" excludes "oldnews" hosts too. The
    // empty case is tested first, because every string contains the empty one.
    return excluded.isEmpty() || !frame->url().host().contains(excluded, Qt::CaseInsensitive);
}

void SmartReader::ownerLoadStarted()
{
    // This start belongs to the load made by restoreCurrentPage, whose place is still wanted.
    if (m_restoring)
        return;
    // A new document: the place of the one left is no longer wanted.
    m_restoreTimer.stop();
    m_placePending = false;
    // The document read goes: the reader ends with it.
    if (m_active)
        drop();
}

void SmartReader::ownerLoadFinished(bool ok)
{
    // While restoring, the usual entry test is skipped; otherwise a window with the reader enabled
    // would enter it again right after leaving it.
    if (m_restoring) {
        m_restoring = false;
        // After every other end-of-load step: the page's mobile mark, and
        // with it its layout width, may come after this one.
        if (ok)
            m_restoreTimer.startOneShot(0);
        return;
    }
    if (!ok || m_active)
        return;
    const bool can = canEnter();
    m_window.setPageMode(can ? 1 : 0, false);
    if (can && m_window.smartReaderEnabled())
        start();
}

void SmartReader::restorePlace(Timer<SmartReader>*)
{
    m_placePending = true;
    goToPlace(true);
}

// Goes to the place read; contents still short of it are waited for (their
// pictures or styles may come later), until the user moves the view or a new
// document comes.
void SmartReader::goToPlace(bool layout)
{
    if (!m_placePending || !m_owner)
        return;
    QWebFrame* frame = m_owner->mainFrame();
    // Reading offsetHeight forces a layout, so the contents height below is current.
    if (layout)
        frame->documentElement().evaluateJavaScript(QStringLiteral("document.documentElement.offsetHeight"));
    // The furthest possible scroll: contents of 2000 in a view of 800 reach 1200, short of a place
    // at 1500, so the place stays pending until the contents grow to 2300.
    const int reach = frame->contentsSize().height() - viewHeight();
    // Tells viewMoved that this scroll is the reader's own; without it the first attempt would
    // pass for the user's and end the waiting.
    m_ownScroll = true;
    m_window.view().scriptScrollTo(m_restoreOffset);
    m_ownScroll = false;
    if (reach >= m_restoreOffset.y())
        m_placePending = false;
}

void SmartReader::viewMoved()
{
    if (m_active)
        scheduleUpdate();
    else if (!m_ownScroll)
        m_placePending = false;
}

// Ends the reader's state but leaves the joined document as it is. The waiting load is detached
// before the pages go, so no answer arrives for a page that no longer exists.
void SmartReader::drop()
{
    m_updateTimer.stop();
    if (m_loading)
        if (PrereadManager* manager = PrereadManager::of(*m_owner, false))
            manager->detachReader();
    m_pages.clear();
    // These are plain pointers into m_pages and must not outlive it.
    m_current = m_loading = m_retryTop = m_retryBottom = m_anchor = nullptr;
    m_upwardLoading = false;
    m_loadingTop = false;
    m_active = false;
    if (PrereadManager* manager = m_owner ? PrereadManager::of(*m_owner, false) : nullptr)
        manager->setReaderActive(false);
}

// Records are held by unique_ptr, so pointers to them stay good when the vector grows. The id is
// the number of records so far: the third page gets "vq_page_2".
SmartReader::Page* SmartReader::addPage(const QUrl& url, Page* above)
{
    auto page = std::make_unique<Page>();
    page->id = kPagePrefix + QString::number(m_pages.size());
    page->url = url;
    page->above = above;
    if (above)
        above->below = page.get();
    m_pages.push_back(std::move(page));
    return m_pages.back().get();
}

void SmartReader::capture(Page& page, QWebFrame& frame, const std::optional<NextPageLink>& link)
{
    auto* engine = qobject_cast<WebPageVq*>(frame.page());
    const PageResourceStore::Resource* document = engine ? engine->resources().mainDocument() : nullptr;
    // The stored bytes are taken if they belong to the document the frame shows. Otherwise data
    // stays empty, and restoreCurrentPage then ends the reader without a load.
    if (document && PrereadManager::stripped(document->url) == PrereadManager::stripped(frame.url())) {
        page.data = document->data;
        page.mimeType = document->mimeType;
    } else {
        page.data.clear();
        page.mimeType = QStringLiteral("application/xhtml+xml");
    }
    page.encoding = frame.documentElement().evaluateJavaScript(QStringLiteral("document.characterSet")).toString();
    if (const FrameRecord* record = FrameRecords::instance().current(&frame)) {
        page.pageInfo = record->pageInfo;
        page.dataMode = record->dataMode;
    }
    page.nextUrl = link ? link->url : QUrl();
}

// Removes the link and all that follows it in the document, while the elements around it stay.
// Both counts must come from the same unwrapped document, so start calls this before it adds its
// container.
void SmartReader::cutAtNextLink(const QWebElement& link, int nodeCount, bool shown)
{
    if (link.isNull() || !link.webFrame())
        return;
    QWebFrame& frame = *link.webFrame();
    const int n = nodeCountOf(frame);
    // Of 1000 nodes, a link after 400 lies in the first half (1000 > 800) and its position is
    // checked; one after 600 does not (1000 > 1200 fails) and the cut is made. With the link's
    // bottom at 100, a scroll beyond 500 or a view higher than 300 keeps the content.
    if (n > 0 && n > 2 * nodeCount) {
        // A link in the document's first half is no end of its content when
        // the reader is far below it.
        const QRect box = link.geometry();
        const int bottom = box.top() + box.height();
        const int scroll = shown ? visibleTop() : 0;
        if (scroll > 5 * bottom || viewHeight() > 3 * bottom)
            return;
    }
    // From the link upwards, each level loses its later siblings; the link itself goes last, as
    // the climb begins at it.
    QWebElement(link).evaluateJavaScript(QStringLiteral(
        "(function(l){for(var n=l;n&&n.parentNode;n=n.parentNode){while(n.nextSibling)n.parentNode.removeChild(n.nextSibling);}"
        "if(l.parentNode)l.parentNode.removeChild(l);})(this)"));
}

void SmartReader::start()
{
    if (!m_owner || !canEnter())
        return;
    QWebFrame* frame = m_owner->mainFrame();
    PrereadManager* manager = PrereadManager::of(*m_owner, false);
    // A copy, since the manager may replace its own link while the reader works.
    const std::optional<NextPageLink> link = manager->documentNextLink();
    // Clears a former run; it also switches the manager's reader flag off, so it comes before the
    // flags are set.
    drop();
    m_active = true;
    manager->setReaderActive(true);
    Page* first = addPage(frame->url(), nullptr);
    capture(*first, *frame, link);
    QWebElement body = frame->findFirstElement(QStringLiteral("body"));
    if (body.isNull())
        body = frame->documentElement();
    cutAtNextLink(link->link, link->nodeCount, true);
    // The nodes are moved, not written out and parsed again, so the shown page keeps its live
    // elements and their handlers.
    body.evaluateJavaScript(QStringLiteral(
        "(function(b,id){var d=document.createElement('div');d.id=id;while(b.firstChild)d.appendChild(b.firstChild);b.appendChild(d);})(this,'%1')")
                                .arg(first->id));
    first->container = frame->findFirstElement(QLatin1Char('#') + first->id);
    // The body now holds the page, a delimiter and the bottom box; later pages go in just before
    // that box.
    body.appendInside(ReaderControls::delimiterMarkup() + ReaderControls::boxMarkup(false));
    first->state = first->nextUrl.isEmpty() ? PageLast : PageShown;
    // The next page read ahead already is shown without a new load.
    QWebFrame* hidden = manager->hiddenFrame();
    if (hidden && manager->isLoaded() && PrereadManager::stripped(manager->nextUrl()) == PrereadManager::stripped(first->nextUrl)
        && sameOrigin(first->nextUrl, first->url)) {
        m_loading = addPage(first->nextUrl, first);
        // Set directly, because the new box already shows its loading row. readerPageLoaded takes
        // its page from m_loading, so that has to be in place before the call.
        m_loading->state = PageLoading;
        m_loadingTop = false;
        readerPageLoaded(*hidden);
    } else {
        // A read-ahead still under way would occupy the hidden page that the reader now needs.
        manager->cancelUnfinished();
    }
    scheduleUpdate();
}

void SmartReader::scheduleUpdate()
{
    // Several scroll notices before the timer fires lead to one update.
    if (!m_updateTimer.isActive())
        m_updateTimer.startOneShot(0);
}

int SmartReader::visibleTop() const
{
    return m_window.pictureOwner().scrollPosition().y();
}

int SmartReader::viewHeight() const
{
    return m_window.view().visibleContentRect().height();
}

void SmartReader::syncCurrentPage()
{
    // The page read is the one crossing a line a tenth of the view below its top: scrolled to 3000
    // with a view of 800, the line is at 3080.
    const int line = visibleTop() + viewHeight() / 10;
    Page* page = m_current && !m_current->container.isNull() ? m_current : nullptr;
    // Without a usable current page the search starts from the last loaded one; the walk below
    // then corrects it.
    for (auto it = m_pages.rbegin(); !page && it != m_pages.rend(); ++it) {
        if (!(*it)->container.isNull())
            page = it->get();
    }
    if (!page)
        return;
    const QRect box = page->container.geometry();
    if (box.top() > line) {
        // The walk stops at a page that is not loaded, as it has no box to compare.
        while (page->above && !page->above->container.isNull() && page->container.geometry().top() > line)
            page = page->above;
    } else if (line > box.bottom()) {
        while (page->below && !page->below->container.isNull() && page->container.geometry().bottom() < line)
            page = page->below;
    }
    if (page == m_current)
        return;
    const QString previous = m_current ? m_current->url.toString() : QString();
    m_current = page;
    m_window.events().readerHistory(StringPair { page->url.toString(), previous });
    // The page being read is the document's address, without a load.
    m_owner->mainFrame()->documentElement().evaluateJavaScript(
        QStringLiteral("history.replaceState(history.state, '', %1)").arg(scriptLiteral(QString::fromLatin1(page->url.toEncoded()))));
    if (FrameRecord* record = FrameRecords::instance().current(m_owner->mainFrame())) {
        record->pageInfo = page->pageInfo;
        record->dataMode = page->dataMode;
    }
}

void SmartReader::update(Timer<SmartReader>*)
{
    if (!m_active || !m_owner)
        return;
    // Pages inserted or pictures decoded since the last layout have stale
    // boxes until the next one.
    layOut();
    syncCurrentPage();
    if (!m_current)
        return;
    const int top = visibleTop();
    // Set once a page has been unloaded; until then there is nothing above the first page to load.
    if (m_upwardLoading) {
        Page* first = m_current;
        while (first->above && isLoaded(*first->above) && first->container.geometry().top() > top)
            first = first->above;
        Page* above = first->above;
        if (!above || above->state == PageLast) {
            // The article's start, or a page above that ended the chain.
            ReaderControls::show(controlBox(true), ReaderControls::Row::End);
        } else if (!isLoaded(*above)) {
            if (controlBox(true).isNull()) {
                QWebElement body = m_current->container.parent();
                // The delimiter is prepended first, so that the box ends up above it and new pages
                // can be inserted between box and delimiter.
                body.prependInside(ReaderControls::delimiterMarkup());
                body.prependInside(ReaderControls::boxMarkup(true));
            }
            // A cancelled page waits for its refresh button. Either way this round ends here, so
            // the top load is not displaced by one at the bottom.
            if (above->state != PageCanceled)
                loadPage(*above, true);
            return;
        }
    }
    const int bottomEdge = top + viewHeight();
    // Looks for the loaded page that reaches the lower edge of the view; what comes after it is
    // loaded when it comes into sight.
    Page* last = m_current;
    while (last->below && isLoaded(*last->below) && last->container.geometry().bottom() < bottomEdge)
        last = last->below;
    if (last->state == PageLast)
        return;
    Page* next = last->below;
    if (!next) {
        if (last->nextUrl.isEmpty())
            return;
        if (!sameOrigin(last->nextUrl, m_pages.front()->url)) {
            endChain(*last);
            return;
        }
        next = addPage(last->nextUrl, last);
    }
    // Depends on the order of the State values: reordering them changes which pages are loaded
    // unasked.
    if (next->state <= PageIdle)
        loadPage(*next, false);
}

void SmartReader::endChain(Page& last)
{
    last.below = nullptr;
    last.nextUrl = QUrl();
    setPageState(last, PageLast, false);
}

void SmartReader::loadPage(Page& page, bool top)
{
    if (page.url.isEmpty() || m_loading == &page)
        return;
    // The hidden page carries one load at a time. A load in the other place is shown as failed and
    // detached before m_loading is overwritten.
    if (m_loading)
        cancelLoading(PageFailed);
    m_loading = &page;
    m_loadingTop = top;
    setPageState(page, PageLoading, top);
    PrereadManager::of(*m_owner)->loadForReader(page.url, this);
}

void SmartReader::readerPageLoaded(QWebFrame& frame)
{
    if (!m_loading || !m_owner)
        return;
    // Released at once, so that the next update can start another load.
    Page* page = std::exchange(m_loading, nullptr);
    const bool top = m_loadingTop;
    if (!frame.childFrames().isEmpty()) {
        if (top) {
            // Our choice for a page above: it ends the article upward.
            setPageState(*page, PageLast, true);
            return;
        }
        // A page of frames ends the chain; its record goes with it (and any
        // kept below it, which only it led to).
        if (page->above)
            endChain(*page->above);
        // Pages below were appended later, so everything from this record to the end goes.
        // Pointers to the erased records are cleared first, or a refresh tap would follow a dead
        // one.
        const auto it = std::find_if(m_pages.begin(), m_pages.end(), [page](const auto& p) { return p.get() == page; });
        for (auto rest = it; rest != m_pages.end(); ++rest)
            for (Page** retry : { &m_retryTop, &m_retryBottom, &m_current, &m_anchor })
                if (*retry == rest->get())
                    *retry = nullptr;
        m_pages.erase(it, m_pages.end());
        return;
    }
    FrameRecord* own = FrameRecords::instance().current(m_owner->mainFrame());
    const FrameRecord* loaded = FrameRecords::instance().current(&frame);
    if (own && own->has(FrameRecord::MobilePage) && !(loaded && loaded->has(FrameRecord::MobilePage))) {
        // A page built for desktops: the whole document is laid out at a
        // desktop width and fitted to the screen.
        FrameRecords::instance().setFlag(m_owner->mainFrame(), FrameRecord::MobilePage, false);
    }
    const std::optional<NextPageLink> link = PrereadManager::findNextLink(frame);
    capture(*page, frame, link);
    // The anchor is taken before anything is inserted above the page being read.
    if (top)
        saveAnchor();
    if (link)
        cutAtNextLink(link->link, link->nodeCount, false);
    QWebElement body = frame.findFirstElement(QStringLiteral("body"));
    if (body.isNull())
        body = frame.documentElement();
    // Done after the cut, so that removed links cost nothing, and before the markup is read out,
    // which must carry the whole addresses.
    rebaseAddresses(body, frame.baseUrl());
    const QString markup = body.toInnerXml();
    QWebElement box = controlBox(top);
    const QString container = QStringLiteral("<div id='%1'></div>").arg(page->id);
    if (top) {
        // Both insertions go right after the box, so the second lands nearer to it: box, new
        // delimiter, new page, old delimiter, old page. The bottom branch mirrors this.
        box.appendOutside(container);
        box.appendOutside(ReaderControls::delimiterMarkup());
    } else {
        box.prependOutside(container);
        box.prependOutside(ReaderControls::delimiterMarkup());
    }
    page->container = m_owner->mainFrame()->findFirstElement(QLatin1Char('#') + page->id);
    page->container.setInnerXml(markup);
    // At the top PageLast would tell update that the article starts here, so a page loaded upwards
    // counts as shown even without a next link.
    setPageState(*page, page->nextUrl.isEmpty() && !top ? PageLast : PageShown, top);
    layOut();
    if (top)
        restoreAnchor();
    trimPages(top);
    // The reader's document grows and shrinks after its load end: the shell
    // hears of it now, before the size notice of the next layout.
    m_window.notifyViewState(12);
    scheduleUpdate();
}

bool SmartReader::isLoaded(const Page& page)
{
    return !page.container.isNull();
}

void SmartReader::layOut()
{
    if (m_owner)
        m_owner->mainFrame()->documentElement().evaluateJavaScript(QStringLiteral("document.documentElement.offsetHeight"));
}

void SmartReader::saveAnchor()
{
    // Boxes read before a layout would be those of the last one.
    layOut();
    m_anchor = m_current && isLoaded(*m_current) ? m_current : nullptr;
    // Scrolled to 5000 with the page's top at 4200, the offset is 800. If 3000 pixels are inserted
    // above, the top moves to 7200 and restoreAnchor scrolls to 8000, leaving the same line in
    // view.
    m_anchorOffset = m_anchor ? visibleTop() - m_anchor->container.geometry().top() : 0;
}

void SmartReader::restoreAnchor()
{
    if (!m_anchor || !isLoaded(*m_anchor) || !m_owner)
        return;
    layOut();
    m_window.view().scriptScrollTo(QPoint(m_window.pictureOwner().scrollPosition().x(), m_anchor->container.geometry().top() + m_anchorOffset));
}

// Past 10 pages and 10 screens deep, pages far from the one read are taken
// out (their records stay, to be loaded again).
void SmartReader::trimPages(bool top)
{
    // Measured anew each time, because removing a page above moves the scroll position up; with a
    // view of 800 the limit is 8000.
    const auto deep = [&] { return visibleTop() >= 10 * viewHeight(); };
    if (m_pages.size() <= 10 || !m_current || !isLoaded(*m_current) || !deep())
        return;
    // Counts the unbroken run of loaded pages around the current one; records without a container
    // do not count.
    Page* highest = m_current;
    Page* lowest = m_current;
    int loaded = 1;
    while (highest->above && isLoaded(*highest->above)) {
        highest = highest->above;
        ++loaded;
    }
    while (lowest->below && isLoaded(*lowest->below)) {
        lowest = lowest->below;
        ++loaded;
    }
    while (loaded > 10 && deep()) {
        // Pages go from the end opposite to the load: after a load at the bottom the highest one
        // goes first. The page being read stops the loop.
        Page* far = top ? lowest : highest;
        if (far == m_current)
            break;
        Page* next = top ? far->above : far->below;
        unloadPage(*far, !top);
        (top ? lowest : highest) = next;
        --loaded;
    }
}

// Here top says that the page lies above the one being read, the reverse of the direction
// trimPages was called with.
void SmartReader::unloadPage(Page& page, bool top)
{
    m_upwardLoading = true;
    if (top)
        saveAnchor();
    // The delimiter on the side of the page being read goes along, so that no two are left next to
    // each other.
    QWebElement delimiter = top ? page.container.nextSibling() : page.container.previousSibling();
    if (delimiter.hasClass(QStringLiteral("vq_reader_delim")))
        delimiter.removeFromDocument();
    page.container.removeFromDocument();
    // A cancelled neighbour further out becomes idle again, so that it can be loaded when the
    // reader comes back this way.
    if (Page* neighbour = top ? page.above : page.below; neighbour && neighbour->state == PageCanceled)
        neighbour->state = PageIdle;
    page.container = QWebElement();
    // The record keeps its address and its place in the chain; capture fills in the next address
    // when the page is loaded again.
    page.nextUrl = QUrl();
    page.state = PageIdle;
    layOut();
    if (top)
        restoreAnchor();
}

void SmartReader::readerLoadFailed()
{
    if (!m_loading)
        return;
    (m_loadingTop ? m_retryTop : m_retryBottom) = m_loading;
    setPageState(*m_loading, PageFailed, m_loadingTop);
    m_loading = nullptr;
}

// Detaching makes the manager forget the reader, so stopping the load does not come back as
// readerLoadFailed and overwrite the state set here.
void SmartReader::cancelLoading(State state)
{
    if (!m_loading)
        return;
    setPageState(*m_loading, state, m_loadingTop);
    if (PrereadManager* manager = PrereadManager::of(*m_owner, false))
        manager->detachReader();
    m_loading = nullptr;
}

void SmartReader::cancelLoad(bool top)
{
    if (!m_loading)
        return;
    (top ? m_retryTop : m_retryBottom) = m_loading;
    cancelLoading(PageCanceled);
}

void SmartReader::reloadPage(bool top)
{
    Page*& retry = top ? m_retryTop : m_retryBottom;
    if (!retry)
        return;
    // The slot is emptied as it is used, so a second tap finds nothing to load.
    Page* page = std::exchange(retry, nullptr);
    loadPage(*page, top);
}

void SmartReader::buttonTapped(const QPoint& point)
{
    if (!m_owner)
        return;
    const std::optional<ReaderControls::ButtonHit> hit = ReaderControls::buttonAt(m_owner->mainFrame()->hitTestContent(point).element());
    if (!hit)
        return;
    if (hit->button == ReaderControls::Button::Cancel)
        cancelLoad(hit->top);
    else
        reloadPage(hit->top);
}

void SmartReader::setPageState(Page& page, State state, bool top)
{
    // An unchanged state leaves the box alone, along with any row another page has set in it
    // since.
    if (page.state == state)
        return;
    page.state = state;
    const QWebElement box = controlBox(top);
    switch (state) {
    case PageFailed:
        ReaderControls::show(box, ReaderControls::Row::Failed, LocalizedStrings::smartReaderFailedText());
        break;
    case PageCanceled:
        ReaderControls::show(box, ReaderControls::Row::Failed, LocalizedStrings::smartReaderCanceledText());
        break;
    case PageIdle:
    case PageLoading:
        ReaderControls::show(box, ReaderControls::Row::Loading);
        break;
    case PageLast:
        ReaderControls::show(box, ReaderControls::Row::End);
        break;
    // A shown page leaves the box as it is, with the loading row standing ready for the next page.
    default:
        break;
    }
}

QWebElement SmartReader::controlBox(bool top) const
{
    return m_owner ? m_owner->mainFrame()->findFirstElement(QLatin1Char('#') + ReaderControls::boxId(top)) : QWebElement();
}

QPoint SmartReader::offsetInCurrentPage() const
{
    if (!m_current || m_current->container.isNull())
        return QPoint();
    // The page is chosen by a line below the view's top, so its own top can lie lower than the
    // scroll position: 3000 - 3050 gives -50, which becomes 0.
    return QPoint(0, std::max(0, visibleTop() - m_current->container.geometry().top()));
}

QString SmartReader::currentURL() const
{
    if (m_current)
        return m_current->url.toString();
    return m_owner ? m_owner->mainFrame()->url().toString() : QString();
}

void SmartReader::restoreCurrentPage()
{
    if (!m_active || !m_owner)
        return;
    if (!m_current)
        syncCurrentPage();
    cancelLoading(PageFailed);
    // Everything needed from the page is copied before drop, which destroys the records.
    const Page* page = m_current;
    const QPoint offset = offsetInCurrentPage();
    const QByteArray data = page ? page->data : QByteArray();
    const QString mimeType = page ? page->mimeType : QString();
    const QString encoding = page ? page->encoding : QString();
    const QString url = page ? page->url.toString() : QString();
    drop();
    if (data.isEmpty())
        return;
    // The page read is shown again from its own bytes, at the same place.
    m_restoreTimer.stop();
    m_placePending = false;
    // Set before the load, so that its start and end are taken as the restore rather than as a new
    // document.
    m_restoring = true;
    m_restoreOffset = offset;
    m_window.loading().loadData(data, mimeType, encoding, url, QString());
}
