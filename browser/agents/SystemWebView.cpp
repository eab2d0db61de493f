/*
 * Bridges the main thread's scroll view and a page object that lives on the engine thread.
 * Commands are posted through onEngine, and questions wait a limited time in askEngine; both reach
 * the page through a shared slot, never through the view itself. Reports come back to handle as
 * shell commands, which update scroll size and picture and are then passed on as notifications and
 * delegate calls. Scrolling runs in both directions, so a flag keeps the engine's own position
 * from being sent back to it.
 */
#include "browser/agents/SystemWebView.h"

#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/ShellThread.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/ui/NotificationCenter.h"

#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebHistory>

namespace {

// Fractions are cut off and each side is at least 1: a frame of 0 by 600.5 gives 1 by 600.
QSize viewportOf(const ui::Rect& frame)
{
    return QSize(std::max(1, int(frame.width())), std::max(1, int(frame.height())));
}

} // namespace

SystemWebView::SystemWebView(const ui::Rect& frame)
    : ui::View(frame)
{
    m_scroll = platform::makeRef<ui::ScrollView>(bounds());
    m_scroll->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // Laid out at its width: no pinch zoom.
    m_scroll->setMinimumZoomScale(1);
    m_scroll->setMaximumZoomScale(1);
    m_scroll->setDelegate(this);
    addSubview(m_scroll);
    m_imageView = platform::makeRef<ui::ImageView>(nullptr);
    m_imageView->setFrame(bounds());
    m_scroll->addSubview(m_imageView);
    // Registered before the page's creation is posted, so that its first report already finds a
    // handler.
    ShellThread::instance().registerHandler(this);
    const QSize size = viewportOf(frame);
    // Posted, like every call that needs no answer: another page's script may
    // hold the engine. Later calls queue behind it and find the page made.
    std::shared_ptr<PageSlot> slot = m_page;
    IThreadCmdHandler* shell = this;
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([slot, shell, size] { slot->page = new SystemWebPage(shell, size); });
}

SystemWebView::~SystemWebView()
{
    // Others may hold a reference to the scroll view and keep it past this point; its delegate
    // pointer is a plain one.
    m_scroll->setDelegate(nullptr);
    ShellThread::instance().unregisterHandler(this);
    // Posted: the page goes when the engine is free; until then what it tells
    // this view is dropped, as the view has unregistered. A stopped engine
    // keeps the page: nothing runs there any more.
    std::shared_ptr<PageSlot> slot = std::move(m_page);
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([slot] {
        if (SystemWebPage* page = slot->page) {
            // Emptied on the engine thread, where the slot is also tested, so a call that runs
            // later finds no page instead of a deleted one.
            slot->page = nullptr;
            page->detach();
            delete page;
        }
    });
}

// The posted call captures the slot and not the view, so it may outlive the view. The page is
// tested only when the call runs: at posting time it may not have been made yet, and reading it
// here would race with the engine thread.
void SystemWebView::onEngine(std::function<void(SystemWebPage*)> call)
{
    if (!m_page)
        return;
    std::shared_ptr<PageSlot> slot = m_page;
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([slot, call = std::move(call)] {
        if (slot->page)
            call(slot->page);
    });
}

bool SystemWebView::askEngine(std::function<void(SystemWebPage*)> call, bool runsPageScript)
{
    if (!m_page)
        return false;
    std::shared_ptr<PageSlot> slot = m_page;
    // Owns the slot and the call by itself, because it may still exist after this function has
    // stopped waiting.
    auto ask = [slot, call = std::move(call)] {
        if (slot->page)
            call(slot->page);
    };
    WebCoreWorkerThread* engine = WebCoreWorkerThread::globalWebCoreThread();
    return runsPageScript ? engine->performSyncWithin(ask, kQuestionTimeout) : engine->performSyncFor(ask, kQuestionTimeout);
}

void SystemWebView::setMediaEnabled(bool enabled)
{
    onEngine([enabled](SystemWebPage* page) { page->settings()->setAttribute(QWebSettings::MediaEnabled, enabled); });
}

void SystemWebView::setScriptsEnabled(bool enabled)
{
    onEngine([enabled](SystemWebPage* page) { page->settings()->setAttribute(QWebSettings::JavascriptEnabled, enabled); });
}

void SystemWebView::loadRequest(const QUrl& url, const QString& referer)
{
    onEngine([url, referer](SystemWebPage* page) {
        QNetworkRequest request(url);
        if (!referer.isEmpty())
            request.setRawHeader("Referer", referer.toUtf8());
        page->mainFrame()->load(request);
    });
}

void SystemWebView::reload()
{
    onEngine([](SystemWebPage* page) { page->triggerAction(QWebPage::Reload); });
}

void SystemWebView::stopLoading()
{
    onEngine([](SystemWebPage* page) { page->triggerAction(QWebPage::Stop); });
}

void SystemWebView::goBack()
{
    // Posted: nothing waits for its answer.
    onEngine([](SystemWebPage* page) { page->history()->back(); });
}

void SystemWebView::goForward()
{
    onEngine([](SystemWebPage* page) { page->history()->forward(); });
}

bool SystemWebView::canGoBack()
{
    // The answer sits in shared memory because the wait can end before the call does; a reference
    // to a local would then be written after its frame is gone. Without an answer it stays false.
    auto can = std::make_shared<bool>(false);
    askEngine([can](SystemWebPage* page) { *can = page->history()->canGoBack(); }, false);
    return *can;
}

bool SystemWebView::canGoForward()
{
    auto can = std::make_shared<bool>(false);
    askEngine([can](SystemWebPage* page) { *can = page->history()->canGoForward(); }, false);
    return *can;
}

QString SystemWebView::stringByEvaluatingJavaScriptFromString(const QString& script)
{
    // The script runs in the page, which can hold it: the answer is empty then.
    auto result = std::make_shared<QString>();
    // Undefined and null become an empty string as well, so a caller cannot tell them from a
    // question that got no answer.
    askEngine([script, result](SystemWebPage* page) {
        const QVariant value = page->mainFrame()->evaluateJavaScript(script);
        *result = value.isValid() && !value.isNull() ? value.toString() : QString();
    }, true);
    return *result;
}

void SystemWebView::setFrame(const ui::Rect& frame)
{
    ui::View::setFrame(frame);
    if (!m_page)
        return;
    const QSize size = viewportOf(frame);
    onEngine([size](SystemWebPage* page) { page->setViewport(size); });
}

void SystemWebView::scrollViewDidScroll(ui::ScrollView& view)
{
    // The picture covers one viewport only, so it moves along with the offset to stay in sight: at
    // offset (0, 300) in a 768 by 1024 view it spans y 300 to 1324 of the content.
    m_imageView->setFrame(ui::Rect(view.contentOffset(), bounds().size()));
    // While applyState sets the offset, the position comes from the engine; sending it back could
    // undo a newer scroll there.
    if (m_applyingScroll || !m_page)
        return;
    const QPoint position(int(view.contentOffset().x()), int(view.contentOffset().y()));
    onEngine([position](SystemWebPage* page) { page->scrollTo(position); });
}

void SystemWebView::applyState(const SystemWebPage::State& state)
{
    // A report without a contents size leaves the present scroll range and offset alone.
    if (state.contentsSize.isEmpty())
        return;
    m_applyingScroll = true;
    // The size goes in before the offset, so that the offset is set against the new extent of the
    // page. The flag covers both calls, as either may report a scroll.
    m_scroll->setContentSize(ui::Size(state.contentsSize.width(), state.contentsSize.height()));
    if (m_scroll->contentOffset() != ui::Point(state.scroll))
        m_scroll->setContentOffset(ui::Point(state.scroll));
    m_applyingScroll = false;
    m_imageView->setFrame(ui::Rect(m_scroll->contentOffset(), bounds().size()));
}

bool SystemWebView::handle(ShellCommand* command)
{
    // Observers and the delegate may drop the last outside reference to this view while they run;
    // this one keeps it alive to the end.
    platform::RefPtr<SystemWebView> keep(this);
    if (command->type == SystemWebPage::Navigation) {
        auto* ask = command->payloadAs<SystemWebPage::NavigationRequest>();
        if (!ask)
            return true;
        // The answer is written into the sender's own request, so it must be ready when this
        // returns. Without a delegate the navigation goes ahead.
        ask->accept = m_delegate ? m_delegate->shouldStartLoadWithRequest(*this, *ask) : true;
        return true;
    }
    auto* carried = command->payloadAs<std::unique_ptr<SystemWebPage::State>>();
    // Takes the state out of the command, so it is freed on return; a command handled a second
    // time carries null and does nothing.
    std::unique_ptr<SystemWebPage::State> state = carried ? std::move(*carried) : nullptr;
    if (!state)
        return true;
    auto& center = ui::NotificationCenter::defaultCenter();
    switch (command->type) {
    case SystemWebPage::LoadStarted:
        center.post(QLatin1String(kStarted), {}, {}, this);
        if (m_delegate)
            m_delegate->webViewDidStartLoad(*this);
        break;
    case SystemWebPage::Progress:
        // The engine's percentage becomes a fraction: 45 is sent as 0.45.
        center.post(QLatin1String(kEstimateChanged), QVariantMap { { QStringLiteral("estimatedProgress"), state->progress / 100.0 } }, {}, this);
        break;
    case SystemWebPage::LoadFinished:
        // A page 1536 wide in a 768 wide view gives 0.5. That multiplies the factor the page
        // already has, which is read on the engine thread, so a page at 0.8 ends at 0.4.
        if (m_fitsWidth && state->ok && state->contentsSize.width() > bounds().width()) {
            const double zoom = bounds().width() / state->contentsSize.width();
            onEngine([zoom](SystemWebPage* page) { page->mainFrame()->setZoomFactor(page->mainFrame()->zoomFactor() * zoom); });
        }
        applyState(*state);
        // Posted for failed loads too, and before the delegate hears the outcome: observers cannot
        // learn from it whether the load succeeded.
        center.post(QLatin1String(kFinished), {}, {}, this);
        if (m_delegate) {
            if (state->ok)
                m_delegate->webViewDidFinishLoad(*this);
            else
                m_delegate->didFailLoadWithError(*this);
        }
        break;
    case SystemWebPage::Picture:
        applyState(*state);
        m_picture = state->image;
        m_imageView->setImage(ui::Image::imageWithQImage(state->image));
        break;
    default:
        break;
    }
    return true;
}
