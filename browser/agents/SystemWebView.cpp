#include "browser/agents/SystemWebView.h"

#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/ShellThread.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/ui/NotificationCenter.h"

#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebHistory>

namespace {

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
    ShellThread::instance().registerHandler(this);
    const QSize size = viewportOf(frame);
    WebCoreWorkerThread::globalWebCoreThread()->performSync([this, size] { m_page = new SystemWebPage(this, size); });
}

SystemWebView::~SystemWebView()
{
    m_scroll->setDelegate(nullptr);
    ShellThread::instance().unregisterHandler(this);
    SystemWebPage* page = m_page;
    m_page = nullptr;
    if (!page)
        return;
    // A stopped engine keeps the page: nothing runs there any more.
    WebCoreWorkerThread::globalWebCoreThread()->performSync([page] {
        page->detach();
        delete page;
    });
}

void SystemWebView::onEngine(std::function<void()> call)
{
    if (m_page)
        WebCoreWorkerThread::globalWebCoreThread()->performOnThread(std::move(call));
}

bool SystemWebView::onEngineSync(std::function<void()> call)
{
    return m_page && WebCoreWorkerThread::globalWebCoreThread()->performSync(std::move(call));
}

void SystemWebView::setMediaEnabled(bool enabled)
{
    SystemWebPage* page = m_page;
    onEngine([page, enabled] { page->settings()->setAttribute(QWebSettings::MediaEnabled, enabled); });
}

void SystemWebView::setScriptsEnabled(bool enabled)
{
    SystemWebPage* page = m_page;
    onEngine([page, enabled] { page->settings()->setAttribute(QWebSettings::JavascriptEnabled, enabled); });
}

void SystemWebView::loadRequest(const QUrl& url, const QString& referer)
{
    SystemWebPage* page = m_page;
    onEngine([page, url, referer] {
        QNetworkRequest request(url);
        if (!referer.isEmpty())
            request.setRawHeader("Referer", referer.toUtf8());
        page->mainFrame()->load(request);
    });
}

void SystemWebView::reload()
{
    SystemWebPage* page = m_page;
    onEngine([page] { page->triggerAction(QWebPage::Reload); });
}

void SystemWebView::stopLoading()
{
    SystemWebPage* page = m_page;
    onEngine([page] { page->triggerAction(QWebPage::Stop); });
}

void SystemWebView::goBack()
{
    SystemWebPage* page = m_page;
    onEngineSync([page] { page->history()->back(); });
}

void SystemWebView::goForward()
{
    SystemWebPage* page = m_page;
    onEngineSync([page] { page->history()->forward(); });
}

bool SystemWebView::canGoBack()
{
    bool can = false;
    SystemWebPage* page = m_page;
    onEngineSync([page, &can] { can = page->history()->canGoBack(); });
    return can;
}

bool SystemWebView::canGoForward()
{
    bool can = false;
    SystemWebPage* page = m_page;
    onEngineSync([page, &can] { can = page->history()->canGoForward(); });
    return can;
}

QString SystemWebView::stringByEvaluatingJavaScriptFromString(const QString& script)
{
    QString result;
    SystemWebPage* page = m_page;
    onEngineSync([page, &script, &result] {
        const QVariant value = page->mainFrame()->evaluateJavaScript(script);
        result = value.isValid() && !value.isNull() ? value.toString() : QString();
    });
    return result;
}

void SystemWebView::setFrame(const ui::Rect& frame)
{
    ui::View::setFrame(frame);
    if (!m_page)
        return;
    SystemWebPage* page = m_page;
    const QSize size = viewportOf(frame);
    onEngine([page, size] { page->setViewport(size); });
}

void SystemWebView::scrollViewDidScroll(ui::ScrollView& view)
{
    m_imageView->setFrame(ui::Rect(view.contentOffset(), bounds().size()));
    if (m_applyingScroll || !m_page)
        return;
    SystemWebPage* page = m_page;
    const QPoint position(int(view.contentOffset().x()), int(view.contentOffset().y()));
    onEngine([page, position] { page->scrollTo(position); });
}

void SystemWebView::applyState(const SystemWebPage::State& state)
{
    if (state.contentsSize.isEmpty())
        return;
    m_applyingScroll = true;
    m_scroll->setContentSize(ui::Size(state.contentsSize.width(), state.contentsSize.height()));
    if (m_scroll->contentOffset() != ui::Point(state.scroll))
        m_scroll->setContentOffset(ui::Point(state.scroll));
    m_applyingScroll = false;
    m_imageView->setFrame(ui::Rect(m_scroll->contentOffset(), bounds().size()));
}

bool SystemWebView::handle(ShellCommand* command)
{
    platform::RefPtr<SystemWebView> keep(this);
    if (command->type == SystemWebPage::Navigation) {
        auto* ask = static_cast<SystemWebPage::NavigationRequest*>(command->payload);
        ask->accept = m_delegate ? m_delegate->shouldStartLoadWithRequest(*this, *ask) : true;
        return true;
    }
    std::unique_ptr<SystemWebPage::State> state(static_cast<SystemWebPage::State*>(command->payload));
    command->payload = nullptr;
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
        center.post(QLatin1String(kEstimateChanged), QVariantMap { { QStringLiteral("estimatedProgress"), state->progress / 100.0 } }, {}, this);
        break;
    case SystemWebPage::LoadFinished:
        if (m_fitsWidth && state->ok && state->contentsSize.width() > bounds().width()) {
            SystemWebPage* page = m_page;
            const double zoom = bounds().width() / state->contentsSize.width();
            onEngine([page, zoom] { page->mainFrame()->setZoomFactor(page->mainFrame()->zoomFactor() * zoom); });
        }
        applyState(*state);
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
