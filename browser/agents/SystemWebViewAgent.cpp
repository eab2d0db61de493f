/*
 * Drives one page shown by a system web view and keeps its WebProperty in step with what the
 * engine reports. A load resets the property and posts the request; progress notifications then
 * move its state from 0 through 1 to 2, and a failure sets 3. Title, address and history flags are
 * read back by fetchProperty, whose questions can serve newer reports while they wait, so two
 * counters tell old values from new ones. Navigation requests are sorted into downloads, new pages
 * and ordinary loads. A tap and hold is translated into page coordinates and leads to a link menu
 * whose choices feed the same load, new page and download paths.
 */
#include "browser/agents/SystemWebViewAgent.h"

#include "browser/agents/FaviconAgent.h"
#include "browser/agents/PageMessages.h"
#include "browser/data/IHistoryRecorder.h"
#include "browser/data/ISettingAgent.h"
#include "browser/pages/PageAddress.h"
#include "browser/pages/PageManager.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/WindowAdditions.h"

#include <QDebug>
#include <QFile>

using namespace pagemessages;

SystemWebViewAgent::SystemWebViewAgent(int tag)
    : IWebViewAgent(tag)
    , m_webKitView(platform::makeRef<SystemWebView>(ui::Rect(0, 0, 768, 1024)))
{
    setViewType(0);
    m_webKitView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_webKitView->setDelegate(this);
    initGesture();
    enableProgress(true);
    // The observer names no sender, so a hold on another page arrives here too;
    // contextualMenuAction sorts those out.
    m_tapObserver = ui::NotificationCenter::defaultCenter().addObserver(QLatin1String(ui::TapAndHoldNotification), [this](const ui::Notification& n) {
        const QVariantMap where = n.object.toMap();
        contextualMenuAction(where.value(QStringLiteral("x")).toDouble(), where.value(QStringLiteral("y")).toDouble());
    }, this);
}

// The sheet and the alert may still be on screen and held elsewhere, and they point back to this
// agent as a plain delegate.
SystemWebViewAgent::~SystemWebViewAgent()
{
    detachPage();
    if (m_sheet)
        m_sheet->setDelegate(nullptr);
    if (m_hookAlert)
        m_hookAlert->setDelegate(nullptr);
}

// Can run more than once, as the destructor calls it again: the observer id is zeroed after
// removal and the progress list is emptied. The delegate goes before the load is stopped, so what
// the stop causes is no longer reported here.
void SystemWebViewAgent::detachPage()
{
    if (m_tapObserver)
        ui::NotificationCenter::defaultCenter().removeObserver(m_tapObserver);
    m_tapObserver = 0;
    enableProgress(false);
    m_webKitView->setDelegate(nullptr);
    m_webKitView->stopLoading();
}

void SystemWebViewAgent::updateStatus()
{
    pagemessages::updateStatus(webProperty());
}

void SystemWebViewAgent::enableProgress(bool enable)
{
    auto& center = ui::NotificationCenter::defaultCenter();
    // Old observers go first in both cases, so enabling twice does not make each progress report
    // count twice.
    for (int id : m_progressObservers)
        center.removeObserver(id);
    m_progressObservers.clear();
    if (!enable)
        return;
    // Kept as a bare address and only compared: the notifications of every system web view arrive
    // here, and those of other senders must not touch this page.
    const void* core = m_webKitView.get();
    m_progressObservers.push_back(center.addObserver(QLatin1String(SystemWebView::kEstimateChanged), [this, core](const ui::Notification& n) {
        if (n.sender == core)
            webviewProgressStepChange(n.object.toMap().value(QStringLiteral("estimatedProgress")).toFloat());
    }, this));
    // The start notice changes nothing.
    m_progressObservers.push_back(center.addObserver(QLatin1String(SystemWebView::kStarted), [](const ui::Notification&) { }, this));
    m_progressObservers.push_back(center.addObserver(QLatin1String(SystemWebView::kFinished), [this, core](const ui::Notification& n) {
        if (n.sender == core)
            webviewProgressFinish();
    }, this));
}

void SystemWebViewAgent::loadUrl(const QString& url, const QString& referer)
{
    // An address that cannot be parsed is logged and changes nothing: the page shown and its
    // property stay as they are.
    const std::optional<QUrl> address = urlFromAddressString(stripExtPrefix(url));
    if (!address) {
        qWarning().noquote() << QStringLiteral("failed to loadUrl:[%1]").arg(url);
        return;
    }
    load(address->toString(QUrl::FullyEncoded), referer);
}

void SystemWebViewAgent::load(const QString& url, const QString& referer)
{
    WebProperty* p = webProperty();
    p->reset();
    // A placeholder until fetchProperty reads a title from the page that is not empty.
    p->setTitle(LanguageImpl::localizedString(QStringLiteral("IsLoading")));
    p->setUrl(url);
    p->setState(0);
    markLoadStarted();
    p->setIcon(FaviconAgent::getFavoriteIcon(url));
    // Both questions are asked before the request is posted, so they describe the history up to
    // now; later progress reports refresh them. Each may wait up to kQuestionTimeout seconds when
    // a script holds the engine.
    p->setCanGoForward(m_webKitView->canGoForward());
    p->setCanGoBack(m_webKitView->canGoBack());
    p->setHomePage(PageManager::isHomePageUrl(url));
    // Comes after the general title and icon because it replaces them.
    if (p->isHomePage()) {
        p->setTitle(LanguageImpl::localizedString(QStringLiteral("Homepage")));
        p->setIcon(homePageIcon());
    }
    m_webKitView->loadRequest(QUrl(url), referer);
    updateStatus();
}

void SystemWebViewAgent::setActive(bool active)
{
    IWebViewAgent::setActive(active);
    // Set on the active page alone, so that pages in the background do not answer a scroll to top.
    if (ui::ScrollView* scroll = findWebViewScrollView(m_webKitView.get()))
        scroll->setScrollsToTop(active);
}

// Searches depth first, starting with the view itself, and returns the first match. The web view
// is no scroll view, so the search goes on to its children and finds the one it added.
ui::ScrollView* SystemWebViewAgent::findWebViewScrollView(ui::View* view)
{
    if (!view)
        return nullptr;
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(view))
        return scroll;
    for (const auto& child : view->subviews()) {
        if (ui::ScrollView* found = findWebViewScrollView(child.get()))
            return found;
    }
    return nullptr;
}

// Only the sign of the count matters: a negative one goes one view height up, any other one down.
// With a height of 1000, content of 2500 and an offset of 1000, down gives min(2000, 1500) = 1500;
// up from 300 gives 0.
void SystemWebViewAgent::scrollBy(int pages)
{
    ui::ScrollView* scroll = findWebViewScrollView(m_webKitView.get());
    if (!scroll)
        return;
    const double h = scroll->frame().height();
    const double content = scroll->contentSize().height();
    const ui::Point offset = scroll->contentOffset();
    const double y = pages < 0 ? std::max(0.0, offset.y() - h) : std::min(offset.y() + h, content - h);
    scroll->setContentOffset(ui::Point(offset.x(), y), true);
}

void SystemWebViewAgent::pageUp()
{
    scrollBy(-1);
}

void SystemWebViewAgent::pageDown()
{
    scrollBy(1);
}

SystemWebViewAgent::PageFacts SystemWebViewAgent::fetchProperty()
{
    // Each question waits for the engine and serves the reports that come
    // meanwhile; one of them may fetch again, later and so newer: the values
    // read here are then older and stay unapplied.
    const unsigned fetch = ++m_fetches;
    PageFacts facts;
    facts.canForward = m_webKitView->canGoForward();
    facts.canBack = m_webKitView->canGoBack();
    facts.title = m_webKitView->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.title"));
    facts.href = m_webKitView->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.location.href"));
    // The facts are still returned, since the caller may need those of its own load, for example
    // for the history entry.
    if (fetch != m_fetches)
        return facts;
    WebProperty* p = webProperty();
    p->setCanGoForward(facts.canForward);
    p->setCanGoBack(facts.canBack);
    // An untitled page and a question without an answer both give an empty title; the title
    // already set then stays.
    if (!facts.title.isEmpty())
        p->setTitle(facts.title);
    p->setUrl(facts.href);
    p->setHomePage(PageManager::isHomePageUrl(facts.href));
    return facts;
}

void SystemWebViewAgent::webviewProgressStepChange(float progress)
{
    // The report's own values go in before any wait; a later report handled
    // inside one of this report's waits is newer, and this one then sends
    // no progress of its own after it.
    const unsigned report = ++m_reports;
    WebProperty* p = webProperty();
    p->setProgress(progress);
    // Acts as a latch: the first report of a load finds another state and reads the page's facts,
    // while later ones skip those costly waits. State is set before fetchProperty, so a report
    // served inside its waits does not start the same work again.
    if (p->state() != 1) {
        p->setState(1);
        fetchProperty();
        p->setIcon(getFavoriteIcon(p->url()));
        updateStatus();
    }
    // The progress comes from whole percents, so 99 arrives as 0.99 and does not pass; only 100
    // does.
    if (progress > 0.9999f) {
        p->setState(2);
        // The finished load's own page, whatever a later report changed meanwhile.
        const PageFacts facts = fetchProperty();
        const QString url = facts.href;
        const QString title = facts.title.isEmpty() ? p->title() : facts.title;
        // Looked up by the address just read, not by the property's, which a newer report may have
        // changed meanwhile. The history entry below needs the icon even when the property no
        // longer takes it.
        platform::RefPtr<ui::Image> icon = getFavoriteIcon(url);
        if (report == m_reports)
            p->setIcon(icon);
        updateStatus();
        // Finished loads are recorded here, except for the home page and while no footmarks are to
        // be left.
        if (!PageManager::isHomePageUrl(url) && !isNoFootmarkMode()) {
            if (IHistoryRecorder* history = IHistoryRecorder::standard())
                history->addHistory(HistoryVisit { url, title, icon, makeUuidHashId(), QString(), 0 });
        }
        if (active()) {
            showForwardGestureTipIfNeed();
            showBackGestureTipIfNeed();
        }
        didFinishLoad();
        didEndWholeScreenRender();
    }
    // A page in the background keeps its progress to itself, as the address bar shows that of the
    // active one.
    if (active() && report == m_reports)
        updateProgress(progress, true);
}

// Runs after failed loads too, so it leaves the state alone; didFailLoadWithError sets it right
// after.
void SystemWebViewAgent::webviewProgressFinish()
{
    fetchProperty();
    webProperty()->setIcon(getFavoriteIcon(webProperty()->url()));
    updateStatus();
}

void SystemWebViewAgent::webViewDidStartLoad(SystemWebView&)
{
    updateStatus();
}

void SystemWebViewAgent::webViewDidFinishLoad(SystemWebView&)
{
    // Turns off WebKit's own callout on a long press, which would compete with the menu opened by
    // openContextualMenuAt.
    m_webKitView->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.body.style.webkitTouchCallout='none';"));
}

void SystemWebViewAgent::didFailLoadWithError(SystemWebView&)
{
    // Sends the full value so that the bar does not stay where the load broke off.
    if (active())
        updateProgress(1.0f, true);
    // Before the waits of fetchProperty, which may serve a newer report.
    ++m_reports;
    // Set before the waits, so a report served inside them finds a state other than 1 and treats
    // itself as the first of its load.
    webProperty()->setState(3);
    fetchProperty();
    updateStatus();
}

// Compares the very end of the address, with case: "/a.zip" gives a type, while "/a.zip?v=1" and
// "/a.ZIP" pass on to the store link test. An empty result means that nothing is known.
QString SystemWebViewAgent::typeFromAddress(const QString& url)
{
    if (url.endsWith(QLatin1String(".zip")))
        return QStringLiteral("application/zip");
    if (url.endsWith(QLatin1String(".rar")))
        return QStringLiteral("application/rar");
    if (url.endsWith(QLatin1String(".apk")))
        return QStringLiteral("application/apk");
    if (isAppStoreLink(url))
        return QStringLiteral("application/appstore");
    return QString();
}

bool SystemWebViewAgent::shouldStartLoadWithRequest(SystemWebView&, const SystemWebPage::NavigationRequest& request)
{
    const QString url = request.url;
    // A type given by the request wins, and the address is consulted only without one: "/a.zip"
    // announced as text/html loads as a page.
    const QString type = request.contentType.isEmpty() ? typeFromAddress(url) : request.contentType;
    static const QStringList downloads {
        QStringLiteral("application/zip"), QStringLiteral("application/x-zip"), QStringLiteral("application/octet-stream"),
        QStringLiteral("application/apk"), QStringLiteral("application/rar"), QStringLiteral("application/appstore"),
    };
    // The download takes over the address, so the page must not navigate to it as well.
    if (downloads.contains(type)) {
        onDownloadStartWithURL(url, type);
        return false;
    }
    PageManager* pages = PageManager::current();
    // New pages go right behind the current one, or to the front when there is no page manager.
    const int after = pages ? pages->currentPageIndex() + 1 : 0;
    if (request.navigationType == 5) {
        const QString path = request.mainDocumentPath;
        // These two paths are signals from the page rather than addresses to load: they raise an
        // alert and the navigation is refused. Other requests of this type load normally.
        const bool add = path == QLatin1String("/MyNav/onAddClicked");
        if (add || path == QLatin1String("/MyNav/onEditClicked")) {
            qDebug().noquote() << QStringLiteral("mainDocumentURL:%1").arg(path);
            // The former alert may still be showing; once replaced, it must not report to this
            // agent any more.
            if (m_hookAlert)
                m_hookAlert->setDelegate(nullptr);
            m_hookAlert = platform::makeRef<ui::AlertView>(QStringLiteral("From JavaScript"),
                add ? QString::fromUtf8("添加我的导航") : QString::fromUtf8("编辑我的导航"), this, QStringLiteral("Cancel"));
            m_hookAlert->show();
            return false;
        }
        return true;
    }
    if (request.navigationType == 0) {
        // Policy 0 lets the link load in this page. Any other value refuses it here and opens a
        // new page instead, in front for 2 and in the background otherwise.
        const int policy = ISettingAgent::standard().getOpenLinkType();
        if (policy == 0)
            return true;
        addNewPage(url, after, policy != 2);
        return false;
    }
    return true;
}

void SystemWebViewAgent::contextualMenuAction(double windowX, double windowY)
{
    // Of all the agents that hear the hold, only the active one whose view is visible and in a
    // window answers it.
    if (!active() || m_webKitView->isHidden() || !m_webKitView->window())
        return;
    const ui::Point inView = m_webKitView->convertPointFromView(ui::Point(windowX, windowY), nullptr);
    const double viewWidth = m_webKitView->bounds().width();
    const double pageWidth = m_webKitView->stringByEvaluatingJavaScriptFromString(QStringLiteral("window.innerWidth")).toDouble();
    // Converts view points to page units. With a view 768 wide and an inner width of 1536 the
    // factor is 2, so a hold at x 100 with the page scrolled by 50 lands at 250. A question
    // without an answer reads as 0, which gives factor 1 and no offset.
    const double factor = viewWidth > 0 && pageWidth > 0 ? pageWidth / viewWidth : 1.0;
    const double sx = m_webKitView->stringByEvaluatingJavaScriptFromString(QStringLiteral("window.pageXOffset")).toDouble();
    const double sy = m_webKitView->stringByEvaluatingJavaScriptFromString(QStringLiteral("window.pageYOffset")).toDouble();
    openContextualMenuAt(sx + factor * inView.x(), sy + factor * inView.y());
}

void SystemWebViewAgent::openContextualMenuAt(double x, double y)
{
    // Put into the page at every opening, because a newly loaded document does not keep the
    // functions defined in the former one. The two calls below depend on it.
    QFile file(bundlePath() + QStringLiteral("/res/JavaScript/JSTools.js"));
    if (file.open(QIODevice::ReadOnly))
        m_webKitView->stringByEvaluatingJavaScriptFromString(QString::fromUtf8(file.readAll()));
    const QString tags = m_webKitView->stringByEvaluatingJavaScriptFromString(QStringLiteral("MyAppGetHTMLElementsAtPoint(%1,%2);").arg(int(x)).arg(int(y)));
    const QString link = m_webKitView->stringByEvaluatingJavaScriptFromString(QStringLiteral("MyAppGetHTMLElementUrlAtPoint(%1,%2);").arg(int(x)).arg(int(y)));
    if (m_sheet)
        m_sheet->setDelegate(nullptr);
    m_sheet = platform::makeRef<ui::ActionSheet>();
    m_sheet->setDelegate(this);
    // Added first, so Cancel has index 0 and the link entries follow from 1.
    // actionSheetClickedButtonAtIndex switches on these positions, so the order here and its cases
    // must change together.
    m_sheet->setCancelButtonIndex(m_sheet->addButtonWithTitle(QString::fromUtf8("取消")));
    m_sheetUrl = link;
    // The commas on both sides make it match the whole tag name: ",AREA," does not count as a
    // link.
    if (tags.contains(QLatin1String(",A,"))) {
        for (const char* title : { "打开", "在新标签页中打开", "后台打开", "目标另存为...", "..." })
            m_sheet->addButtonWithTitle(QString::fromUtf8(title));
    }
    // With Cancel as the only button there is nothing to choose, so no sheet appears.
    if (m_sheet->numberOfButtons() > 1)
        m_sheet->showInView(m_webKitView.get());
}

void SystemWebViewAgent::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // A sheet replaced by a newer one must not act, since m_sheetUrl now belongs to its successor.
    if (&sheet != m_sheet.get())
        return;
    // A copy, because loadUrl can wait for the engine, and a dismissal handled meanwhile clears
    // the member.
    const QString link = m_sheetUrl;
    PageManager* pages = PageManager::current();
    const int after = pages ? pages->currentPageIndex() + 1 : 0;
    switch (index) {
    case 1:
        loadUrl(link);
        break;
    case 2:
        addNewPage(link, after, false);
        break;
    case 3:
        addNewPage(link, after, true);
        break;
    case 4:
        // No response has been seen for this link, so its type can only be guessed from the
        // address.
        onDownloadStartWithURL(link, typeFromAddress(link));
        break;
    default:
        break;
    }
}

void SystemWebViewAgent::actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int)
{
    // Only the current sheet may clear the link; a late dismissal of an older one would empty the
    // new menu's.
    if (&sheet == m_sheet.get())
        m_sheetUrl.clear();
}

void SystemWebViewAgent::onDownloadStartWithURL(const QString& url, const QString& mimeType)
{
    qDebug().noquote() << QStringLiteral("UIWebView::onDownloadStartWithURL:%1 withMIMEType:%2").arg(url, mimeType);
    // A store link has no file to fetch, so it is opened instead and no download message is sent.
    if (mimeType == QLatin1String("application/appstore")) {
        openAppstoreLink(url);
        return;
    }
    auto message = CommandMessage::make(QStringLiteral("Download.download"));
    message->set(QStringLiteral("url"), url);
    // An unknown type is left out of the message rather than sent as an empty one.
    if (!mimeType.isEmpty())
        message->set(QStringLiteral("mimeType"), mimeType);
    message->set(QStringLiteral("length"), 0LL);
    for (const char* key : { "contentDisposition", "refUrl", "body", "encoding" })
        message->set(QLatin1String(key), QString(QLatin1String("")));
    post(message, QStringLiteral("Download"));
}
