/*
 * Runs one tab on the own engine: commands go down to the VqWebView, and the engine's callbacks
 * come back as changes to the tab's WebProperty, followed by a status update and, for the active
 * tab, by progress. A load passes through loadUrl, webViewDidStartLoad, progress changes and
 * webViewDidFinishLoad, while the recorded state goes from 1 to 2. Asking the engine a question
 * waits and may serve later callbacks in the middle of a handler. The counters m_fetches and
 * m_loadEvents let an overtaken handler notice this and drop its older values.
 */
#include "browser/agents/VqWebViewAgent.h"

#include "browser/agents/FaviconAgent.h"
#include "browser/agents/PageMessages.h"
#include "browser/data/IHistoryRecorder.h"
#include "browser/data/ServiceHooks.h"
#include "browser/pages/PageAddress.h"
#include "browser/pages/PageManager.h"
#include "webview/view/WebViewWrapper.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/UserDefaults.h"

using namespace pagemessages;

VqWebViewAgent::VqWebViewAgent(int tag)
    : IWebViewAgent(tag)
    , m_webView(VqWebView::create(ui::Rect(0, 0, 768, 1024)))
{
    setViewType(1);
    // The 768 by 1024 frame is only a start: with both flags set the view follows the size of its
    // superview.
    m_webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_webView->setDelegate(this);
    m_webView->setTag(tag);
    initGesture();
}

VqWebViewAgent::~VqWebViewAgent()
{
    // The view is reference counted and may outlive this agent, so it must not keep a pointer to a
    // destroyed delegate.
    m_webView->setDelegate(nullptr);
}

void VqWebViewAgent::detachPage()
{
    // The delegate goes first, so that callbacks caused by the stop no longer reach this page.
    m_webView->setDelegate(nullptr);
    m_webView->stopLoading();
}

void VqWebViewAgent::updateStatus()
{
    pagemessages::updateStatus(webProperty());
}

void VqWebViewAgent::fetchProperty()
{
    // The question waits for the engine and serves the window's later
    // notifications; one of them may fetch again, later and so newer: the
    // values read here are then older and stay unapplied.
    const unsigned fetch = ++m_fetches;
    const EngineWindowProxy::NavigationState state = m_webView->navigationState();
    // Example: this call is number 4 and a callback served during the wait makes number 5; 4
    // differs from 5, so the values of call 5 stand.
    if (fetch != m_fetches)
        return;
    WebProperty* p = webProperty();
    p->setCanGoForward(state.canGoForward);
    p->setCanGoBack(state.canGoBack);
    p->setReadMode(state.inSmartReader);
}

// False means a later start or finish was handled during the fetch, and the caller must return
// without writing. Example: a start takes event 1, the finish served during its wait takes event 2
// and records state 2; back in the start 1 differs from 2, so state 1 does not overwrite it.
bool VqWebViewAgent::fetchPropertyStillCurrent()
{
    // The engine is asked synchronously and the wait serves the window's
    // later notifications: a quick load can finish inside its own start's
    // questions. The later event has then written the page's state.
    const unsigned event = ++m_loadEvents;
    fetchProperty();
    return event == m_loadEvents;
}

void VqWebViewAgent::loadUrl(const QString& url, const QString&)
{
    const QString address = addDefaultScheme(url);
    WebProperty* p = webProperty();
    // The reset comes before the setters, as it would otherwise wipe what they store.
    p->reset();
    p->setTitle(LanguageImpl::localizedString(QStringLiteral("IsLoading")));
    p->setUrl(address);
    p->setState(1);
    markLoadStarted();
    const EngineWindowProxy::NavigationState state = m_webView->navigationState();
    p->setCanGoForward(state.canGoForward);
    p->setCanGoBack(state.canGoBack);
    p->setHomePage(PageManager::isHomePageUrl(address));
    p->setIcon(getFavoriteIcon(address));
    // Needs the flag set above; the start page shows its own name instead of the waiting title.
    if (p->isHomePage())
        p->setTitle(LanguageImpl::localizedString(QStringLiteral("Homepage")));
    // The engine is asked only after the record is filled: a callback served inside this call
    // writes newer values, which the lines above would overwrite if they came later.
    m_webView->loadUrl(address);
    updateStatus();
}

void VqWebViewAgent::pageClosed(int index)
{
    if (WebViewWrapper* wrapper = m_webView ? m_webView->wrapper() : nullptr)
        wrapper->removeHomeTabOfPage(index);
}

void VqWebViewAgent::showHomeTab(int index, bool navigationTab)
{
    if (WebViewWrapper* wrapper = m_webView ? m_webView->wrapper() : nullptr)
        wrapper->selectHomeTab(index, navigationTab);
}

void VqWebViewAgent::switchSmartReader(bool enable)
{
    m_webView->switchSmartReader(enable);
    // The record takes what the engine reports after the switch, not the requested value.
    webProperty()->setReadMode(m_webView->isInSmartReader());
    if (active())
        updateStatus();
}

void VqWebViewAgent::searchInNewWindow(const QString& text)
{
    auto message = CommandMessage::make(QStringLiteral("Global.search"));
    message->set(QStringLiteral("string"), QString(text));
    post(message, QStringLiteral("Searchbar"));
}

// Makes the tab for a window the page opens and returns its view to the engine, or null when there
// is none to give.
VqWebView* VqWebViewAgent::createWindow(VqWebView&, int background, const QString& url)
{
    PageManager* pages = PageManager::current();
    if (!pages)
        return nullptr;
    auto& defaults = ui::UserDefaults::standard();
    const QString engineKey = QStringLiteral("webViewEngine");
    // The engine setting is changed just around the creation of the page and put back before the
    // early return below, so the user's choice survives a failure too.
    const bool swapped = defaults.stringForKey(engineKey) == QLatin1String("UIWebView");
    if (swapped)
        defaults.setObject(QStringLiteral("VqWebView"), engineKey);
    IWebViewAgent* page = pages->addNewPageWithUrl(QString(), pages->currentPageIndex() + 1, background != 0, 0);
    if (swapped)
        defaults.setObject(QStringLiteral("UIWebView"), engineKey);
    // The cast gives null both for a missing page and for one of another engine.
    auto* agent = dynamic_cast<VqWebViewAgent*>(page);
    if (!agent)
        return nullptr;
    // The page was added with a null address, so its record gets the window's address here, much
    // as loadUrl would do it.
    WebProperty* p = agent->webProperty();
    p->setState(1);
    p->setUrl(url);
    p->setTitle(LanguageImpl::localizedString(QStringLiteral("IsLoading")));
    p->setHomePage(PageManager::isHomePageUrl(url));
    p->setIcon(getFavoriteIcon(webProperty()->url()));
    return agent->vqWebView();
}

void VqWebViewAgent::requestOpen(const QString& url, bool background)
{
    PageManager* pages = PageManager::current();
    // The tab goes in right after the current one: with page 2 current it lands at 3, and without
    // a page manager the index is 0.
    addNewPage(QString(url), pages ? pages->currentPageIndex() + 1 : 0, background);
}

void VqWebViewAgent::addSmartReaderHistoryItem(const QString& oldUrl, const QString& newUrl)
{
    // In this mode no visit may reach the history; webViewDidFinishLoad makes the same test.
    if (isNoFootmarkMode())
        return;
    if (IHistoryRecorder* history = IHistoryRecorder::standard()) {
        HistoryVisit visit { newUrl, webProperty()->title(), webProperty()->icon(), makeUuidHashId(), oldUrl, 1 };
        history->addHistory(visit);
    }
}

void VqWebViewAgent::notifySupportsSmartReader(bool supports)
{
    webProperty()->setCanSupportReadMode(supports);
    webProperty()->setReadMode(m_webView->isInSmartReader());
    if (active())
        updateStatus();
}

void VqWebViewAgent::onDownloadStart(const QString& url, const QString& mimeType, int64_t expectedLength, const QString& contentDisposition,
                                     bool isPost, const QString& referrer, const QString& postBody, const QString& textEncoding)
{
    const QString address(url);
    // Such a link leaves early: no download message is sent and the tab stays as it is.
    if (isAppStoreLink(address)) {
        openAppstoreLink(address);
        return;
    }
    auto message = CommandMessage::make(QStringLiteral("Download.download"));
    auto put = [&](const char* key, const QString& value) {
        // A null string leaves its key out while an empty one is sent, so the receiver can tell
        // absent from empty.
        if (!value.isNull())
            message->set(QLatin1String(key), QString(value));
    };
    put("url", address);
    put("mimeType", mimeType);
    message->set(QStringLiteral("length"), static_cast<long long>(expectedLength));
    put("contentDisposition", contentDisposition);
    if (isPost)
        message->set(QStringLiteral("isPost"), true);
    put("refUrl", referrer);
    put("body", postBody);
    put("encoding", textEncoding);
    post(message, QStringLiteral("Download"));
    returnFromDownload(address);
}

void VqWebViewAgent::returnFromDownload(const QString& url)
{
    // Else the tab would keep the file's address, which the saved session
    // then asks for again at every start.
    if (!m_showedPage && webProperty()->url() == url)
        loadUrl(QLatin1String(PageManager::kHomePage));
}

void VqWebViewAgent::favIconReady()
{
    const QString url = webProperty()->url();
    // FaviconAgent is told of the new icon before it is asked for one; the other way round the tab
    // could get the older icon.
    FaviconAgent::onCoreReceivedFavoriteIcon(url);
    webProperty()->setIcon(FaviconAgent::getFavoriteIcon(url));
    updateStatus();
}

void VqWebViewAgent::setTitleAndURL(const QString& title, const QString& url)
{
    // The notice's own values first: the questions of fetchProperty wait, and
    // a load that ends meanwhile records its history item with this title.
    const QString newTitle(title), newUrl(url);
    WebProperty* p = webProperty();
    // An empty title or address keeps the recorded one, so a notice may carry just one of the two.
    if (!newTitle.isEmpty())
        p->setTitle(newTitle);
    if (!newUrl.isEmpty()) {
        p->setUrl(newUrl);
        p->setHomePage(PageManager::isHomePageUrl(newUrl));
    }
    fetchProperty();
    // Uses the recorded address and not newUrl, because a callback served during the fetch may
    // have changed it.
    p->setIcon(getFavoriteIcon(p->url()));
    updateStatus();
}

void VqWebViewAgent::webViewDidLoadingProcessChange(VqWebView&, float percent)
{
    webProperty()->setProgress(percent);
    // A background tab records its progress but does not report it.
    if (active() && index() >= 0)
        updateProgress(percent, true);
}

void VqWebViewAgent::didUpdateGoBackOrForwardState()
{
    fetchProperty();
    webProperty()->setIcon(getFavoriteIcon(webProperty()->url()));
    updateStatus();
    showForwardGestureTipIfNeed();
    showBackGestureTipIfNeed();
}

void VqWebViewAgent::webViewDidStartLoad(VqWebView&)
{
    if (!fetchPropertyStillCurrent())
        return;
    WebProperty* p = webProperty();
    p->setState(1);
    p->setProgress(0);
    p->setIcon(getFavoriteIcon(p->url()));
    // Cleared after the fetch, which has just stored the engine's own forward flag; a later fetch
    // brings that flag back.
    p->setCanGoForward(false);
    p->setCanSupportReadMode(false);
    if (p->isHomePage())
        p->setIcon(homePageIcon());
    updateStatus();
    if (active())
        updateProgress(0, true);
}

void VqWebViewAgent::webViewDidFinishLoad(VqWebView&)
{
    if (!fetchPropertyStillCurrent())
        return;
    WebProperty* p = webProperty();
    p->setState(2);
    p->setProgress(1.0f);
    // From here on a download leaves the tab on its page, see returnFromDownload.
    m_showedPage = true;
    if (active()) {
        updateProgress(1.0f, true);
        showForwardGestureTipIfNeed();
        showBackGestureTipIfNeed();
    }
    updateStatus();
    send(CommandMessage::make(QStringLiteral("Stats.FunState")), QStringLiteral("Stats"));
    // The hook may be unset, and calling an empty std::function throws.
    if (ServiceHooks::checkResUpdate())
        ServiceHooks::checkResUpdate()();
    if (!p->isHomePage() && !isNoFootmarkMode()) {
        if (IHistoryRecorder* history = IHistoryRecorder::standard()) {
            // The empty old address and class 0 mark an ordinary visit; a smart-reader item
            // carries both its old address and 1.
            HistoryVisit visit { p->url(), p->title(), p->icon(), makeUuidHashId(), QString(), 0 };
            history->addHistory(visit);
        }
    }
    didFinishLoad();
}
