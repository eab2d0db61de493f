/*
 * Keeps the open pages in a vector in tab order and changes that order, the active page and the
 * visible view together. Opening runs through createWebViewAgent, insertion, renumbering and
 * activation; closing parks the agent in m_closing until its visit file is gone, then activates a
 * neighbour or opens the start page. Opening, switching and closing are announced on the command
 * bus, and work without one. m_activeAgent is a bare pointer to an agent owned by m_viewList, so
 * it is cleared before that agent leaves the list. A stored restore flag changes how pages open
 * while restoreLastPages runs.
 */
#include "browser/pages/PageManager.h"

#include "browser/data/ISettingAgent.h"
#include "browser/pages/PageAddress.h"
#include "browser/pages/PageNotices.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/files/AppFolders.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/core/ThreadChecks.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

// Not owned. The destructor clears it only while it still points to the dying manager, so a
// successor that is already set stays in place.
PageManager* g_current = nullptr;

GlobalController* bus()
{
    return GlobalController::instance();
}

ui::UserDefaults& defaults()
{
    return ui::UserDefaults::standard();
}

// Set while restoreLastPages reopens pages; addNewPageWithUrl reads it to hold back background
// loads and the new-page tip.
const QString kRestoreKey = QStringLiteral("isRestoreLoading");

} // namespace

PageManager::PageManager(ui::View* parentView)
    : m_parentView(parentView)
{
    m_viewList.reserve(kMaxPages);
}

PageManager::~PageManager()
{
    // Teardown opens no start page: a fresh page here would take tag 1 and
    // delete the saved thumbnail of the page the next launch restores.
    m_activeAgent = nullptr;
    // Without StartupOpenPage the next start reads no visit files, so they are removed here; with
    // it they are settled and kept for restoreLastPages.
    const bool removeFiles = !defaults().boolForKey(QStringLiteral("StartupOpenPage"));
    for (const AgentPtr& agent : m_viewList) {
        agent->detachPage();
        if (removeFiles)
            agent->removeVisitInfo();
        else
            agent->settleVisitInfo();
        if (ui::View* view = agent->webView())
            view->removeFromSuperview();
    }
    m_viewList.clear();
    // A page changed or closed just before the quit: the next launch must
    // not bring back what the user left.
    for (const AgentPtr& closed : m_closing)
        closed->settleVisitInfo();
    m_closing.clear();
    if (g_current == this)
        g_current = nullptr;
}

PageManager* PageManager::current()
{
    return g_current;
}

void PageManager::setCurrent(PageManager* manager)
{
    g_current = manager;
}

PageManager::AgentMaker& PageManager::agentMaker()
{
    static AgentMaker maker;
    return maker;
}

QString PageManager::tmpDirectory()
{
    const QString dir = dataRoot() + QStringLiteral("tmp/");
    QDir().mkpath(dir);
    return dir;
}

QString PageManager::homePageUrl()
{
    return QUrl::fromLocalFile(bundlePath() + QStringLiteral("/res/homePage/home.html")).toString();
}

bool PageManager::isHomePageUrl(const QString& url)
{
    if (url == QLatin1String(kHomePage))
        return true;
    if (url.isEmpty())
        return false;
    QString home = homePageUrl();
    home.replace(QLatin1String("file:///"), QLatin1String("file://localhost/"));
    QString address = url;
    address.replace(QLatin1String("file:///"), QLatin1String("file://localhost/"));
    if (address == home)
        return true;
    QString path = address;
    path.remove(QLatin1String("file://localhost"));
    QString fromPath = QUrl::fromLocalFile(path).toString();
    fromPath.replace(QLatin1String("file:///"), QLatin1String("file://localhost/"));
    return fromPath == home;
}

int PageManager::currentPageIndex() const
{
    return m_activeAgent ? getPageIndex(m_activeAgent) : -1;
}

void PageManager::setInfo_delegate(IThumbnailDelegate* delegate)
{
    // Kept for the pages opened later, so every page reports to the switcher.
    m_infoDelegate = delegate;
    for (const AgentPtr& agent : m_viewList)
        agent->setInfo_delegate(delegate);
}

IThumbnailDelegate* PageManager::info_delegate() const
{
    return m_infoDelegate;
}

// Refuses only when the single open page is a start page without history, where closing would just
// bring up another start page. With no page open it returns true, so closePage checks the index as
// well.
bool PageManager::canClosePage() const
{
    if (m_viewList.size() != 1)
        return true;
    const WebProperty* p = m_viewList.front()->webProperty();
    return !(p->isHomePage() && !p->canGoForward() && !p->canGoBack());
}

bool PageManager::isRestoreLoading() const
{
    return defaults().boolForKey(kRestoreKey);
}

// The range check for the index-based calls: they pass any index in and test for null, which also
// covers the -1 of "no page".
IWebViewAgent* PageManager::getPage(int index) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    return m_viewList[index].get();
}

WebProperty* PageManager::getPageProperty(int index) const
{
    IWebViewAgent* agent = getPage(index);
    return agent ? agent->webProperty() : nullptr;
}

platform::RefPtr<ui::Image> PageManager::getPageThumbnail(int index)
{
    IWebViewAgent* agent = getPage(index);
    return agent ? agent->getThumbnail() : nullptr;
}

int PageManager::getPageIndex(const IWebViewAgent* agent) const
{
    for (int i = 0; i < pageCount(); ++i) {
        if (m_viewList[i].get() == agent)
            return i;
    }
    return -1;
}

// The index an agent carries is a copy of its position in m_viewList, so this has to run after an
// insert, erase or move.
void PageManager::setOrderIndex()
{
    for (int i = 0; i < pageCount(); ++i)
        m_viewList[i]->setIndex(i);
}

bool PageManager::findWebAgent(int tag) const
{
    return std::any_of(m_viewList.begin(), m_viewList.end(), [tag](const AgentPtr& a) { return a->webProperty()->tag() == tag; });
}

// Returns the lowest free positive tag. With tags 1, 2 and 4 open and 3 still in m_closing, the
// result is 5; handing out 3 would let the pending removal of the closed page hit the new page's
// files.
int PageManager::makeTag() const
{
    int tag = 1;
    auto closing = [this](int tag) {
        return std::any_of(m_closing.begin(), m_closing.end(), [tag](const AgentPtr& a) { return a->webProperty()->tag() == tag; });
    };
    while (findWebAgent(tag) || closing(tag))
        ++tag;
    return tag;
}

// A tag of zero or less asks for a fresh one, a positive tag is taken as given. Any stored engine
// name except "UIWebView", a missing one included, selects view type 1. Returns null when no maker
// is registered or the maker fails; the caller has to put the agent into m_viewList.
AgentPtr PageManager::createWebViewAgent(int tag)
{
    const int viewType = defaults().stringForKey(QStringLiteral("webViewEngine")) == QLatin1String("UIWebView") ? 0 : 1;
    const bool fresh = tag <= 0;
    if (fresh)
        tag = makeTag();
    if (!agentMaker())
        return nullptr;
    AgentPtr agent = agentMaker()(tag, viewType);
    if (!agent)
        return nullptr;
    agent->setViewType(viewType);
    if (ui::View* view = agent->webView()) {
        view->setFrame(m_parentView ? m_parentView->bounds() : view->frame());
        view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        if (m_parentView)
            m_parentView->addSubview(platform::RefPtr<ui::View>(view));
    }
    // Tags are reused, so a thumbnail of an earlier page may still lie under this one. A restored
    // page comes with its own tag and keeps its picture.
    if (fresh)
        agent->removeThumbnail();
    return agent;
}

// Sent without a target name, unlike sendProgress, which addresses "Addressbar" alone. The message
// holds its own reference to the property.
void PageManager::broadcast(const QString& command, int index, WebProperty* property)
{
    if (!bus())
        return;
    auto message = CommandMessage::make(command);
    message->set(QStringLiteral("index"), index);
    message->set(QStringLiteral("property"), WebPropertyPtr(property));
    bus()->sendMessage(message);
}

void PageManager::sendProgress(float progress)
{
    if (!bus())
        return;
    bus()->sendMessage(noticeMessage(LoadProgressNotice { progress, ui::Animated::No }), QStringLiteral("Addressbar"));
}

// Returns null for an index below -1, at the page limit (with an alert) or when no agent can be
// made; callers have to check. The returned pointer stays owned by m_viewList.
IWebViewAgent* PageManager::addNewPageWithUrl(const QString& url, int atIndex, bool inBackground, int tag)
{
    if (atIndex < -1)
        return nullptr;
    if (pageCount() >= kMaxPages) {
        // Takes down the alert of an earlier attempt, so repeated tries at the limit don't stack
        // alerts.
        if (m_limitAlert)
            m_limitAlert->dismissWithClickedButtonIndex(0, false);
        m_limitAlert = platform::makeRef<ui::AlertView>(QString(), LanguageImpl::localizedString(QStringLiteral("TabCountLimitPleaseClose")),
            nullptr, QString(), QStringList { LanguageImpl::localizedString(QStringLiteral("OK")) });
        m_limitAlert->show();
        return nullptr;
    }
    AgentPtr agent = createWebViewAgent(tag);
    if (!agent)
        return nullptr;
    agent->setInfo_delegate(m_infoDelegate);
    QString address = url;
    if (agent->viewType() == 0 && address == QLatin1String(kHomePage))
        address = homePageUrl();
    // -1 and positions past the end both append: with 3 pages open, an atIndex of 7 becomes 3.
    const int index = atIndex == -1 || atIndex > pageCount() ? pageCount() : atIndex;
    m_viewList.insert(m_viewList.begin() + index, agent);
    setOrderIndex();
    if (inBackground && agent->webView())
        agent->webView()->setHidden(true);
    const bool restoring = isRestoreLoading();
    // A null address loads nothing, while an empty but non-null one is still passed on. During a
    // restore the background pages wait for their activation, so only a page opened in front loads
    // at once.
    if (!address.isNull()) {
        if (inBackground && restoring)
            agent->loadUrlAfterActivated(address);
        else
            agent->loadUrl(address);
    }
    // The page is made active before the notice goes out, so a receiver that asks for the current
    // page gets the new one. No didSetActivePage is sent on this path.
    if (!inBackground) {
        setActiveAgent(agent.get(), false);
        broadcast(QStringLiteral("PageManager.didNewPage"), agent->index(), agent->webProperty());
        sendProgress(agent->webProperty()->progress());
    } else {
        broadcast(QStringLiteral("PageManager.didNewPage"), agent->index(), agent->webProperty());
    }
    if (!restoring && bus()) {
        auto tip = CommandMessage::make(QStringLiteral("PageManager.ShowNewPageTips"));
        tip->set(QStringLiteral("property"), WebPropertyPtr(agent->webProperty()));
        bus()->postMessage(tip);
    }
    return agent.get();
}

// Returns false for null and for the page that is already active, which lets callers skip their
// notices. It changes only state and views; telling the bus is left to the caller.
bool PageManager::setActiveAgent(IWebViewAgent* agent, bool animated)
{
    if (!agent || agent == m_activeAgent)
        return false;
    if (IWebViewAgent* outgoing = m_activeAgent) {
        if (animated && outgoing->webView() && agent->webView()) {
            const int from = getPageIndex(outgoing);
            const int to = getPageIndex(agent);
            platform::RefPtr<ui::View> snapshot;
            // Between two start pages a still picture is laid over the outgoing view for the
            // slide; the end of the animation takes it off again.
            if (agent->webProperty()->isHomePage() && outgoing->webProperty()->isHomePage()) {
                if (auto image = outgoing->getThumbnail()) {
                    snapshot = platform::makeRef<ui::ImageView>(image);
                    snapshot->setFrame(outgoing->webView()->bounds());
                    outgoing->webView()->addSubview(snapshot);
                }
            }
            transitionPushToPage(agent->webView(), outgoing->webView(), from < to, snapshot);
            outgoing->setActive(false);
        } else {
            outgoing->setActive(false);
            if (outgoing->webView())
                outgoing->webView()->setHidden(true);
        }
    }
    m_activeAgent = agent;
    agent->setActive(true);
    // Also needed after an animated switch: going from A to B and back to A before the slide ends
    // makes A the last pushed-out view, which transitionPushToPage hides. This line shows it
    // again.
    if (agent->webView())
        agent->webView()->setHidden(false);
    return true;
}

// Slides both views sideways by one width. With bounds at x 0 and width 320, a forward push moves
// the new view from 320 to 0 and the old one from 0 to -320; backward mirrors this.
void PageManager::transitionPushToPage(ui::View* to, ui::View* from, bool forward, platform::RefPtr<ui::View> removeView)
{
    const ui::Rect bounds = m_parentView ? m_parentView->bounds() : from->frame();
    const double w = bounds.width();
    from->setFrame(bounds);
    to->setFrame(ui::Rect(bounds.x() + (forward ? w : -w), bounds.y(), w, bounds.height()));
    to->setHidden(false);
    // A push that starts before the last one ended hides the earlier outgoing view at once, so no
    // third view shows during the slide.
    if (m_lastPushFromView)
        m_lastPushFromView->setHidden(true);
    m_lastPushFromView = from;
    // The page may be closed while the slide runs; this reference keeps its view alive until the
    // completion has used it.
    platform::RefPtr<ui::View> keepFrom(from);
    ui::View::animate(0.5, [=] {
        from->setFrame(ui::Rect(bounds.x() + (forward ? -w : w), bounds.y(), w, bounds.height()));
        to->setFrame(bounds);
    }, m_lifetime.guard([this, keepFrom, removeView](bool) {
        if (removeView)
            removeView->removeFromSuperview();
        // The outgoing page may have become active again in the meantime, and then its view must
        // stay visible. The frame is put back in either case, as the slide left it outside the
        // parent.
        if (!m_activeAgent || m_activeAgent->webView() != keepFrom.get())
            keepFrom->setHidden(true);
        keepFrom->setFrame(m_parentView ? m_parentView->bounds() : keepFrom->frame());
        if (m_lastPushFromView == keepFrom.get())
            m_lastPushFromView = nullptr;
    }));
}

// An invalid index gives a null agent, which setActiveAgent turns down, so the code after the
// check can use the agent freely. Choosing the active page again sends nothing.
void PageManager::setActivePageByIndex(int index, bool animated)
{
    IWebViewAgent* agent = getPage(index);
    if (!setActiveAgent(agent, animated))
        return;
    broadcast(QStringLiteral("PageManager.didSetActivePage"), index, agent->webProperty());
    agent->showHomeTab(index, false);
    sendProgress(agent->webProperty()->progress());
}

void PageManager::setActivePage(int index, bool animated)
{
    platform::assertMainThread();
    if (index < 0 || index >= pageCount())
        return;
    setActivePageByIndex(index, animated);
}

void PageManager::closePage(int index)
{
    platform::assertMainThread();
    if (!canClosePage() || !getPage(index))
        return;
    // Read before m_activeAgent is cleared below, as it would be -1 afterwards. Clearing it keeps
    // setActiveAgent from treating the closed page as the outgoing one.
    const int activeIndex = currentPageIndex();
    AgentPtr agent = m_viewList[index];
    if (agent.get() == m_activeAgent)
        m_activeAgent = nullptr;
    agent->webProperty()->setIndex(-1);
    agent->webProperty()->setActive(false);
    agent->pageClosed(index);
    agent->detachPage();
    // Has to come before delayRemoveVisitInfo: the callback erases what it finds in m_closing, and
    // erasing the end iterator is undefined.
    m_closing.push_back(agent);
    agent->delayRemoveVisitInfo(m_lifetime.guard([this, closed = agent.get()] {
        m_closing.erase(std::find_if(m_closing.begin(), m_closing.end(), [closed](const AgentPtr& a) { return a.get() == closed; }));
    }));
    if (ui::View* view = agent->webView()) {
        // A bare pointer as well; if it were kept, the next push would try to hide a view that may
        // be gone.
        if (m_lastPushFromView == view)
            m_lastPushFromView = nullptr;
        view->removeFromSuperview();
    }
    m_viewList.erase(m_viewList.begin() + index);
    // Closing a page left of the active one shifts it down: active 3, closed 1 gives 2. When the
    // active page itself goes, its right neighbour moves into the same index; if it was the last
    // of 4, index 3 is cut to 2. Closing the only page gives -1.
    int newActive = activeIndex - (index < activeIndex ? 1 : 0);
    if (newActive >= pageCount())
        newActive = pageCount() - 1;
    if (bus()) {
        auto message = CommandMessage::make(QStringLiteral("PageManager.didClosePage"));
        message->set(QStringLiteral("index"), index);
        message->set(QStringLiteral("newActiveIndex"), newActive);
        bus()->sendMessage(message);
    }
    if (newActive >= 0)
        setActivePageByIndex(newActive, false);
    if (pageCount() > 0)
        setOrderIndex();
    else
        openHomePage();
}

// With removeVisitFiles false the visit files stay on disk. Both bare pointers are reset first
// because the views and agents they refer to go away in the loop.
void PageManager::closeAllPages(bool removeVisitFiles)
{
    platform::assertMainThread();
    m_activeAgent = nullptr;
    m_lastPushFromView = nullptr;
    for (const AgentPtr& agent : m_viewList) {
        agent->detachPage();
        if (removeVisitFiles)
            agent->removeVisitInfo();
        if (ui::View* view = agent->webView())
            view->removeFromSuperview();
    }
    m_viewList.clear();
    if (bus())
        bus()->sendMessage(CommandMessage::make(QStringLiteral("PageManager.didCloseAllPages")));
    // Checked again because a receiver of the notice may already have opened a page.
    if (m_viewList.empty())
        openHomePage();
}

// The target is the final position, counted after the removal: moving 0 to 2 in A B C D gives B C
// A D. The active page is held by pointer, so it needs no adjustment.
void PageManager::movePageToIndex(int to, int from)
{
    platform::assertMainThread();
    if (to < 0 || to >= pageCount() || !getPage(from))
        return;
    AgentPtr agent = m_viewList[from];
    m_viewList.erase(m_viewList.begin() + from);
    m_viewList.insert(m_viewList.begin() + to, agent);
    setOrderIndex();
}

void PageManager::switchSmartReader(bool enable)
{
    platform::assertMainThread();
    for (const AgentPtr& agent : m_viewList)
        agent->switchSmartReader(enable);
}

// True means the address was an engine command and must not be loaded. Only the prefix is
// compared, so trailing text is accepted.
bool PageManager::checkUrlIsSwitchView(const QString& url)
{
    QString engine;
    if (url.startsWith(QLatin1String("ext:v:UIWebView")))
        engine = QStringLiteral("UIWebView");
    else if (url.startsWith(QLatin1String("ext:v:VqWebView")))
        engine = QStringLiteral("VqWebView");
    else
        return false;
    // Stored before the page is added, since createWebViewAgent reads it there. Pages already open
    // keep their engine, and at the page limit the setting changes although no page opens.
    defaults().setObject(engine, QStringLiteral("webViewEngine"));
    addNewPageWithUrl(QLatin1String(kHomePage), currentPageIndex() + 1, false, 0);
    return true;
}

// Loads into the active page and opens a new one only when there are none. With pages open but
// none active, the address is dropped.
void PageManager::openUrl(const QString& url)
{
    platform::assertMainThread();
    if (checkUrlIsSwitchView(url))
        return;
    if (pageCount() > 0) {
        if (!m_activeAgent)
            return;
        QString address = url;
        if (m_activeAgent->viewType() == 0 && address == QLatin1String(kHomePage))
            address = homePageUrl();
        m_activeAgent->loadUrl(address);
        // Home again on the home page shows its navigation tab.
        if (url == QLatin1String(kHomePage))
            m_activeAgent->showHomeTab(currentPageIndex(), true);
        return;
    }
    addNewPageWithUrl(url, -1, false, 0);
}

void PageManager::openHomePageInNewTab()
{
    platform::assertMainThread();
    addNewPageWithUrl(QLatin1String(kHomePage), -1, false, 0);
}

void PageManager::openHomePage()
{
    platform::assertMainThread();
    if (pageCount() > 0)
        openUrl(QLatin1String(kHomePage));
    else
        openHomePageInNewTab();
}

std::optional<PageManager::VisitInfo> PageManager::parseVisitInfo(const QString& fileName, const QByteArray& bytes)
{
    if (!fileName.endsWith(QLatin1String(".link")))
        return std::nullopt;
    // The fifth field is required but not read. A file "12.link" yields tag 12, since five
    // characters are cut off; ".link" or "-3.link" is refused. An index that is no number becomes
    // 0.
    const QStringList fields = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (fields.size() < 5)
        return std::nullopt;
    bool ok = false;
    const int tag = fileName.chopped(5).toInt(&ok);
    if (!ok || tag <= 0)
        return std::nullopt;
    VisitInfo info;
    info.tag = tag;
    info.url = fields[0];
    info.title = fields[1];
    info.index = fields[2].toInt();
    info.active = fields[3] == QLatin1String("1");
    info.name = fileName;
    return info;
}

// Returns whether any page is open afterwards. When restoring is switched off or on a first
// launch, it deletes the saved folder and opens nothing. Files that can't be opened or parsed are
// passed over.
bool PageManager::restoreLastPages()
{
    platform::assertMainThread();
    const QString folder = tmpDirectory() + QStringLiteral("LastPages");
    QDir().mkpath(folder);
    if (!defaults().boolForKey(QStringLiteral("StartupOpenPage")) || ISettingAgent::standard().isFirstLaunch()) {
        QDir(folder).removeRecursively();
        return false;
    }
    defaults().setBool(true, kRestoreKey);
    std::vector<VisitInfo> saved;
    const QFileInfoList entries = QDir(folder).entryInfoList(QStringList { QStringLiteral("*.link") }, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile())
            continue;
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto info = parseVisitInfo(entry.fileName(), file.readAll()))
            saved.push_back(*info);
    }
    // The listing order of a folder is the file system's: sort by saved
    // index (then name) so the pages come back in the order they were.
    std::sort(saved.begin(), saved.end(), [](const VisitInfo& a, const VisitInfo& b) {
        return a.index != b.index ? a.index < b.index : a.name < b.name;
    });
    for (const VisitInfo& page : saved) {
        // Names such as "1.link" and "01.link" give the same tag; the first in sorted order wins,
        // as a tag must stand for one page.
        if (findWebAgent(page.tag))
            continue;
        // Gaps in the saved indexes close up: 0, 2 and 5 come back as 0, 1 and 2, because a
        // position past the end appends.
        IWebViewAgent* agent = addNewPageWithUrl(page.url, page.index, !page.active, page.tag);
        if (!agent)
            continue;
        agent->webProperty()->setTitle(page.title);
        if (QFileInfo(agent->getThumbFileName()).isFile())
            agent->setHasAlreadyCapture(true);
        // The didNewPage notice went out before the saved title was set, so receivers are told
        // once more.
        if (bus()) {
            bus()->sendMessage(noticeMessage(PageStatusNotice { WebPropertyPtr(agent->webProperty()) }));
        }
    }
    // Covers a set of files in which no restored page was marked active; otherwise all pages would
    // stay hidden.
    if (!m_activeAgent && pageCount() > 0)
        setActivePageByIndex(0, false);
    defaults().removeObjectForKey(kRestoreKey);
    return pageCount() > 0;
}
