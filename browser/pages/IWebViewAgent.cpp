/*
 * Keeps what a tab leaves on disk and turns its gestures into commands for the rest of the
 * browser. Changes of state go into m_webProperty and start a short timer, which writes them to a
 * small visit file named by the page's tag. Finished renders produce a thumbnail, which goes to
 * the info delegate and, at most once per load, to a picture file with the same tag. Two-finger
 * gestures become bus messages, mostly for PageManager, with a tip shown beforehand. Timers hold a
 * reference to the agent, so it lives until its pending work is done or cancelled.
 */
#include "browser/pages/IWebViewAgent.h"

#include <utility>

#include "browser/agents/FaviconAgent.h"
#include "browser/data/ISettingAgent.h"
#include "browser/pages/PageFileWriter.h"
#include "browser/pages/PageManager.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/controls/LongPressGestureRecognizer.h"
#include "webview/gestures/TwoFingerSwipeRecognizer.h"

#include <QDir>
#include <QFile>

namespace {

constexpr double kSaveDelay = 0.5;

void sendTo(const MessagePtr& message, const QString& target)
{
    // Without a bus the message is simply dropped.
    if (GlobalController* bus = GlobalController::instance())
        bus->sendMessage(message, target);
}

} // namespace

IWebViewAgent::IWebViewAgent(int tag)
    : m_webProperty(WebProperty::initWithTag(tag))
{
}

IWebViewAgent::~IWebViewAgent()
{
    // The alert may outlive the agent, and its delegate is a plain pointer back here.
    if (m_appstoreAlert)
        m_appstoreAlert->setDelegate(nullptr);
    if (m_saveTimer)
        platform::RunLoop::main().cancelTimer(m_saveTimer);
}

void IWebViewAgent::setActive(bool active)
{
    if (active == m_webProperty->isActive())
        return;
    if (active && m_bLoadAfterActivated) {
        // Cleared before loading, so that the deferred load is started once even if loadUrl leads
        // back here.
        m_bLoadAfterActivated = false;
        loadUrl(m_webProperty->url());
    }
    // The picture is taken before the page turns inactive, because from then on getThumbnail reads
    // the file instead of the view.
    if (!active)
        saveThumbnail();
    m_webProperty->setActive(active);
    delaySaveVisitInfo();
}

void IWebViewAgent::setIndex(int index)
{
    if (index == m_webProperty->index())
        return;
    m_webProperty->setIndex(index);
    delaySaveVisitInfo();
}

// Loads nothing yet: the tab gets an address, an icon and a provisional title, and the next change
// to active in setActive starts the load.
void IWebViewAgent::loadUrlAfterActivated(const QString& url)
{
    m_webProperty->setTitle(LanguageImpl::localizedString(QStringLiteral("IsLoading")));
    m_webProperty->setUrl(url);
    m_webProperty->setIcon(getFavoriteIcon(url));
    if (m_webProperty->isHomePage())
        m_webProperty->setTitle(LanguageImpl::localizedString(QStringLiteral("Homepage")));
    m_bLoadAfterActivated = true;
}

void IWebViewAgent::delaySaveVisitInfo()
{
    // Changes made while a timer runs share its write. An index set at 0 s and an activation at
    // 0.2 s give one save at 0.5 s, with the values that hold by then, as saveVisitInfo reads them
    // only when it runs.
    if (m_saveTimer)
        return;
    platform::RefPtr<IWebViewAgent> keep(this);
    m_saveTimer = platform::RunLoop::main().addOneShot(kSaveDelay, [keep] { keep->saveVisitInfo(); });
}

QString IWebViewAgent::visitFileName() const
{
    // Tag 7 gives LastPages/7.link, so a tag must belong to one page only or two pages would write
    // the same file.
    return PageManager::tmpDirectory() + QStringLiteral("LastPages/%1.link").arg(m_webProperty->tag());
}

QByteArray IWebViewAgent::visitInfoBytes(const QString& url, const QString& title, int index, bool active, bool homePage)
{
    // Five fields in a fixed order, separated by CR LF with none after the last. An active page at
    // index 2 that is not the home page ends in 2, 1 and 0.
    const QString text = url + QStringLiteral("\r\n") + title + QStringLiteral("\r\n") + QString::number(index)
        + QStringLiteral("\r\n") + (active ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("\r\n")
        + (homePage ? QStringLiteral("1") : QStringLiteral("0"));
    return text.toUtf8();
}

bool IWebViewAgent::saveVisitInfo()
{
    // Reset first, even when nothing is written, since delaySaveVisitInfo refuses to start a timer
    // while this is set.
    m_saveTimer = 0;
    const QString url = m_webProperty->url();
    // A page without an address writes nothing, and a file saved earlier stays as it was.
    if (url.isEmpty())
        return false;
    QDir().mkpath(PageManager::tmpDirectory() + QStringLiteral("LastPages"));
    PageFileWriter::instance().writeFile(visitFileName(),
        visitInfoBytes(url, m_webProperty->title(), m_webProperty->index(), m_webProperty->isActive(), m_webProperty->isHomePage()));
    return true;
}

// Removes the visit file after the same delay as a save, then calls removed whether or not a file
// was deleted.
void IWebViewAgent::delayRemoveVisitInfo(std::function<void()> removed)
{
    platform::RefPtr<IWebViewAgent> keep(this);
    m_removeTimer = platform::RunLoop::main().addOneShot(kSaveDelay, [keep, removed] {
        // Marks the removal as done, so that settleVisitInfo does not carry it out again.
        keep->m_removeTimer = 0;
        keep->removeVisitInfo();
        if (removed)
            removed();
    });
}

void IWebViewAgent::settleVisitInfo()
{
    // The timers hold the agent: the caller's reference keeps it while they go.
    auto& loop = platform::RunLoop::main();
    // A pending removal wins over a pending save, which removeVisitInfo cancels itself. The work
    // is done before cancelTimer, because cancelling frees the closure and the reference it holds.
    // The id is kept in a local because the member is zero by then.
    if (const platform::RunLoop::TimerId pending = std::exchange(m_removeTimer, 0)) {
        removeVisitInfo();
        loop.cancelTimer(pending);
    } else if (const platform::RunLoop::TimerId pending = m_saveTimer) {
        saveVisitInfo();
        loop.cancelTimer(pending);
    }
}

bool IWebViewAgent::removeVisitInfo()
{
    // A save still queued for this page must not bring the file back.
    if (m_saveTimer) {
        platform::RunLoop::main().cancelTimer(m_saveTimer);
        m_saveTimer = 0;
    }
    return PageFileWriter::instance().removeFile(visitFileName());
}

void IWebViewAgent::didFinishLoad()
{
    // A new load makes the stored picture outdated, so the next render may write one again.
    m_bHasAlreadyCapture = false;
    delaySaveVisitInfo();
}

void IWebViewAgent::didEndWholeScreenRender()
{
    ++m_wholeScreenRenders;
    // One capture serves the live picture and the file: nothing changes the
    // view between the two.
    platform::RefPtr<ui::Image> image;
    // The live picture is refreshed at every whole render of an active page, but the file below
    // only at the first one after a load.
    if (active() && m_infoDelegate) {
        image = capture();
        if (image)
            m_infoDelegate->didThumbnailReady(*this, image);
    }
    if (m_bHasAlreadyCapture)
        return;
    ui::View* view = webView();
    if (!view || view->isHidden())
        return;
    if (!image) {
        // No image was made above, as for an inactive page or one without a delegate, so this call
        // captures for itself.
        force_saveThumbnail();
        return;
    }
    m_bHasAlreadyCapture = true;
    keepThumbnail(image);
}

void IWebViewAgent::didEndSyncRefresh()
{
    // A partial refresh updates the live picture only and leaves the file alone.
    if (active() && m_infoDelegate)
        refreshThumbnail();
}

platform::RefPtr<ui::Image> IWebViewAgent::capture() const
{
    ui::View* view = webView();
    if (!view)
        return nullptr;
    const ui::Size size = view->bounds().size();
    // No bitmap can be made from an area without width or height, as before the first layout.
    if (size.width() < 1 || size.height() < 1)
        return nullptr;
    // Drawn at scale 1, so a view of 1024 by 768 gives as many pixels on a dense screen too.
    auto context = ui::GraphicsContext::createBitmapContext(size, 1.0);
    view->layer()->renderInContext(*context);
    return context->makeImage();
}

void IWebViewAgent::saveThumbnail()
{
    ui::View* view = webView();
    // Skips hidden views and pages already captured since their last load; force_saveThumbnail
    // tests neither.
    if (!view || view->isHidden() || m_bHasAlreadyCapture)
        return;
    force_saveThumbnail();
}

void IWebViewAgent::force_saveThumbnail()
{
    // Set before the capture, so a failed one also counts and saveThumbnail does not try again
    // until didFinishLoad clears the flag.
    m_bHasAlreadyCapture = true;
    if (platform::RefPtr<ui::Image> image = capture())
        keepThumbnail(image);
}

void IWebViewAgent::keepThumbnail(const platform::RefPtr<ui::Image>& image)
{
    // Unlike refreshThumbnail, this also tells the delegate about a page that is not active.
    if (m_infoDelegate)
        m_infoDelegate->didThumbnailReady(*this, image);
    QDir().mkpath(PageManager::tmpDirectory() + QStringLiteral("PageThumbnail"));
    PageFileWriter::instance().writeImage(getThumbFileName(), image->qimage());
}

void IWebViewAgent::refreshThumbnail()
{
    if (!active() || !m_infoDelegate)
        return;
    if (platform::RefPtr<ui::Image> image = capture())
        m_infoDelegate->didThumbnailReady(*this, image);
}

platform::RefPtr<ui::Image> IWebViewAgent::getThumbnail()
{
    if (active())
        return capture();
    // The picture may have been handed to the writer a moment ago, so its work on this file is
    // settled before the file is looked for.
    PageFileWriter::instance().settle(getThumbFileName());
    if (!QFile::exists(getThumbFileName()))
        return nullptr;
    return ui::Image::decodeFile(getThumbFileName());
}

QString IWebViewAgent::getThumbFileName() const
{
    return PageManager::tmpDirectory() + QStringLiteral("PageThumbnail/%1.png").arg(m_webProperty->tag());
}

void IWebViewAgent::removeThumbnail()
{
    PageFileWriter::instance().removeFile(getThumbFileName());
}

// Needs the web view to exist already: without one, no recognizer is made.
void IWebViewAgent::initGesture()
{
    ui::View* view = webView();
    if (!view)
        return;
    m_longPress = std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer& r) { longPressCallback(r); });
    m_longPress->numberOfTouchesRequired = 2;
    m_longPress->minimumPressDuration = 1.0;
    view->addGestureRecognizer(m_longPress);
    m_swipe = std::make_shared<TwoFingerSwipeRecognizer>([this](ui::GestureRecognizer& r) { swipeCallback(r); });
    m_swipe->predefinedDistance = 200;
    view->addGestureRecognizer(m_swipe);
}

void IWebViewAgent::longPressCallback(ui::GestureRecognizer& recognizer)
{
    auto message = CommandMessage::make(QStringLiteral("Any.showHidePanel"));
    message->set(QStringLiteral("showOrHide"), true);
    // The message carries a pointer to the recognizer, not a copy, so it is good only while the
    // recognizer lives.
    message->set(QStringLiteral("para"), &recognizer);
    sendTo(message, QStringLiteral("Rezud"));
}

void IWebViewAgent::swipeCallback(ui::GestureRecognizer& recognizer)
{
    // Acting on the end alone gives one command per swipe.
    if (recognizer.state() != ui::GestureState::Ended || !m_swipe)
        return;
    PageManager* pages = PageManager::current();
    if (!pages)
        return;
    const int direction = m_swipe->m_direction;
    MessagePtr message;
    switch (direction) {
    case TwoFingerSwipeRecognizer::Up:
        // Tips come before the message is sent, because their text depends on the page count and
        // position before the command changes them.
        showGestureTips(direction);
        message = CommandMessage::make(QStringLiteral("PageManager.closeCurrentPage"));
        break;
    case TwoFingerSwipeRecognizer::Down:
        // At the page limit the tip is left out, but the request for a new page still goes to
        // PageManager.
        if (pages->pageCount() < PageManager::kMaxPages)
            showGestureTips(direction);
        message = CommandMessage::make(QStringLiteral("Global.addNewPage"));
        break;
    case TwoFingerSwipeRecognizer::Left:
    case TwoFingerSwipeRecognizer::Right: {
        showGestureTips(direction);
        // A left swipe goes to the next page, a right swipe to the previous one. The index is not
        // limited here: a right swipe on page 0 sends -1, together with the tip for the first
        // page.
        const int step = direction == TwoFingerSwipeRecognizer::Left ? 1 : -1;
        message = CommandMessage::make(QStringLiteral("PageManager.setActivePage"));
        message->set(QStringLiteral("index"), pages->currentPageIndex() + step);
        message->set(QStringLiteral("animation"), true);
        break;
    }
    default:
        return;
    }
    sendTo(message, QStringLiteral("PageManager"));
}

void IWebViewAgent::showGestureTips(int direction)
{
    PageManager* pages = PageManager::current();
    QString image, key;
    switch (direction) {
    case TwoFingerSwipeRecognizer::Up:
        image = QStringLiteral("tips/tip_up.png");
        key = pages && pages->canClosePage() ? QStringLiteral("CloseCurrentTab") : QStringLiteral("LastTabOnly");
        break;
    case TwoFingerSwipeRecognizer::Down:
        image = QStringLiteral("tips/tip_down.png");
        key = QStringLiteral("OpenNewTab");
        break;
    case TwoFingerSwipeRecognizer::Left:
        image = QStringLiteral("tips/tip_left.png");
        // With 3 pages, index 1 is below 2 and announces the next page, while index 2 reports the
        // last one. Without a page manager the text for the end of the row is used.
        key = pages && pages->currentPageIndex() < pages->pageCount() - 1 ? QStringLiteral("SwitchToNextPage") : QStringLiteral("ReachedLastPage");
        break;
    case TwoFingerSwipeRecognizer::Right:
        image = QStringLiteral("tips/tip_right.png");
        key = pages && pages->currentPageIndex() > 0 ? QStringLiteral("SwitchToPrevPage") : QStringLiteral("ReachedFirstPage");
        break;
    default:
        return;
    }
    platform::RefPtr<ui::Image> picture = ui::Image::imageNamed(image);
    const QString text = LanguageImpl::localizedString(key);
    // A tip needs both its picture and its text; if either is missing, nothing is shown.
    if (!picture || text.isEmpty())
        return;
    if (tipPresenter())
        tipPresenter()(picture, text);
}

IWebViewAgent::TipPresenter& IWebViewAgent::tipPresenter()
{
    // One presenter serves all agents. It is returned by reference so that it can be assigned, and
    // while it is empty no tips appear.
    static TipPresenter presenter;
    return presenter;
}

platform::RefPtr<ui::Image> IWebViewAgent::homePageIcon()
{
    return ui::Image::imageNamed(QStringLiteral("tabbar/top_tab_favicon_home_nor.png"));
}

platform::RefPtr<ui::Image> IWebViewAgent::getFavoriteIcon(const QString& url) const
{
    // The home page has a fixed icon, so the favicon store is asked only about other addresses.
    if (PageManager::isHomePageUrl(url))
        return homePageIcon();
    return FaviconAgent::getFavoriteIcon(url);
}

void IWebViewAgent::openAppstoreLink(const QString& url)
{
    m_downloadurl = url;
    // A former alert is cut off, since its answer would otherwise apply to the address just
    // stored.
    if (m_appstoreAlert)
        m_appstoreAlert->setDelegate(nullptr);
    // The order of the titles matters: No is button 0 and Yes is button 1, the index the click
    // handler tests.
    m_appstoreAlert = platform::makeRef<ui::AlertView>(QString(), LanguageImpl::localizedString(QStringLiteral("AskOpenAppstoreLink")), this,
        QString(), QStringList { LanguageImpl::localizedString(QStringLiteral("No")), LanguageImpl::localizedString(QStringLiteral("Yes")) });
    m_appstoreAlert->show();
}

void IWebViewAgent::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (&alert != m_appstoreAlert.get())
        return;
    if (index == 1 && !m_downloadurl.isEmpty()) {
        const QString url = m_downloadurl;
        // Cleared before the opener runs, so that a repeated answer cannot open the address twice.
        // Without an opener the address is dropped.
        m_downloadurl.clear();
        if (externalOpener())
            externalOpener()(url);
    }
}

IWebViewAgent::ExternalOpener& IWebViewAgent::externalOpener()
{
    static ExternalOpener opener;
    return opener;
}

bool IWebViewAgent::isNoFootmarkMode()
{
    return ISettingAgent::standard().boolForKey(QStringLiteral("NoFootmark"));
}
