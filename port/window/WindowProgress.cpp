// The engine window's load-state machine: progress records for the shell,
// titles and the display address, and the browser's error page.
#include "port/window/WindowLoading.h"
#include "port/window/CWebView.h"
#include "port/window/WindowEventSender.h"
#include "port/pagefeatures/WindowPageFeatures.h"
#include "foundation/base/AbsentPart.h"
#include "engine/page/FrameRecord.h"

#include "engine/page/WebPageVq.h"
#include "net/ext/ExtTransactionQueue.h"
#include "platform/core/ThreadChecks.h"
#include "port/loader/FrameLoaderClientVq.h"
#include "port/pagefeatures/INavigationPageModel.h"
#include "net/ext/IExtRequestHost.h"
#include "port/window/WebViewImage.h"
#include "port/window/WindowCommands.h"

#include <QRegularExpression>
#include <QWebElement>
#include <QWebFrame>

namespace {

// The apostrophe is replaced after toHtmlEscaped, which leaves it alone; done first, the ampersand
// of its entity would be escaped again. Values can then also stand inside single-quoted
// attributes.
QString escapedForHtml(const QString& value)
{
    return value.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

} // namespace

// False for a null frame and while the window has no page, so callers need no check of their own
// before using the page's main frame.
bool WindowLoading::isTabMainFrame(const QWebFrame* frame) const
{
    return frame && m_window.page() && frame == m_window.page()->mainFrame();
}

// Moves m_loadState by notification number: 1 starts a load, 2 reports data, 3 finishes it, while
// 4 and 5 set states 5 and 6. Notifications for other frames, or while the window is closed,
// stopping or without a handler, change nothing.
void WindowLoading::notifyProgress(QWebFrame* frame, int n)
{
    platform::assertEngineThread();
    if (m_window.isClosed() || m_stopping || !m_window.hasHandler() || !isTabMainFrame(frame))
        return;
    switch (n) {
    case 1:
        m_loadState = 1;
        m_receivedBytes = 0;
        postProgress(1, 0.0f, 0, QString());
        break;
    case 2:
        // Returns before the state moves, so a suppressed load stays in state 1 and notification 3
        // can still finish it.
        if (isProgressSuppressed())
            return;
        // Only the first data notification after a start posts the address; later ones find state
        // 2.
        if (m_loadState == 1)
            m_window.postCurrentURL();
        // Data reported after the finish must not reopen the load, so state 3 stays until the next
        // start.
        if (m_loadState != 3) {
            m_loadState = 2;
            // No record goes out until bytes have been counted; without a loader client the
            // fraction is 0.
            if (m_receivedBytes > 0)
                postProgress(2, m_window.loaderClient() ? m_window.loaderClient()->estimatedProgress() : 0.0f, m_receivedBytes, QStringLiteral("Receiving Data"));
        }
        break;
    case 3:
        // A repeated finish posts nothing again and counts no second visit, but still runs the two
        // lines after this block.
        if (m_loadState != 3) {
            m_pluginFlag = !frame->findFirstElement(QStringLiteral("embed, object")).isNull();
            m_documentFlag = !frame->url().isEmpty();
            m_loadState = 3;
            if (m_window.existingWaitingAnimation() && m_window.existingWaitingAnimation()->isAnimating())
                m_window.existingWaitingAnimation()->stopAnimation(false);
            postProgress(3, 1.0f, m_receivedBytes, QStringLiteral("Finish Loading"));
            // postShownTitle posts the address itself, so each branch posts it once.
            if (mainFrameTitle().isEmpty())
                postShownTitle(frame);
            else
                m_window.postCurrentURL();
            const QString display = m_window.currentURL();
            // The visit the shell asked to count (command 105, operation 7).
            const QString pending = m_window.pageFeatures().pendingMyNaviUrl();
            // A null pending address means no visit was asked for; an empty one means the shown
            // address is to be counted. Any other text is counted as given, though still only when
            // the shown address is not empty.
            if (!pending.isNull() && !display.isEmpty()) {
                const QString visited = pending.isEmpty() ? display : pending;
                INavigationPageModel* model = INavigationPageModel::model();
                if (model && !visited.startsWith(QLatin1String("file:")) && !visited.startsWith(QLatin1String("lp_dialog"))
                    && !visited.contains(QLatin1String("ZudUzeruv#")))
                    model->recordVisit(visited, mainFrameTitle());
            }
            // Cleared even when nothing was recorded, so a request never carries over to the next
            // load's finish.
            m_window.pageFeatures().clearPendingMyNaviUrl();
        }
        // Set after the finish record above, so a load whose progress was switched off has that
        // record dropped too; later loads report again.
        m_progressEnabled = true;
        m_window.onActivationChanged();
        break;
    case 4:
        m_loadState = 5;
        postProgress(5, 0.0f, m_receivedBytes, QString());
        break;
    case 5:
        m_loadState = 6;
        postProgress(6, 0.0f, m_receivedBytes, QString());
        break;
    default:
        break;
    }
}

void WindowLoading::addReceivedBytes(int length)
{
    // Zero and negative lengths are ignored. The sum runs until notification 1 resets it.
    if (length > 0)
        m_receivedBytes += length;
}

// Drops the record while m_progressEnabled is false; otherwise the record's ownership passes to
// the event sender.
void WindowLoading::postProgress(int kind, float fraction, int64_t bytes, const QString& text)
{
    platform::assertEngineThread();
    if (!m_progressEnabled)
        return;
    auto record = std::make_unique<ProgressRecord>();
    record->kind = kind;
    record->fraction = fraction;
    record->byteCount = bytes;
    record->text = text;
    m_window.events().progress(std::move(record));
}

// Unlike postProgress, this does not look at m_progressEnabled and leaves the load state alone. A
// kind outside 1 to 3 is sent as 0.
void WindowLoading::postResourceProgress(int kind, int value1, int value2, int total, int done)
{
    platform::assertEngineThread();
    auto record = std::make_unique<ProgressRecord>();
    record->kind = (kind >= 1 && kind <= 3) ? kind : 0;
    record->isResourceProgress = 1;
    record->value1 = value1;
    record->value2 = value2;
    record->total = total;
    record->done = done;
    // The casts keep the fraction from integer division: 3 done of 4 gives 0.75. A total of 0 or
    // less gives 0 instead of a division by zero.
    record->fraction = total > 0 ? float(done) / float(total) : 0.0f;
    m_window.events().progress(std::move(record));
}

// Refreshes the plugin and document flags as a finish does, but leaves m_loadState unchanged and
// sends its record even while progress is switched off.
void WindowLoading::preReadDone()
{
    if (m_window.page()) {
        QWebFrame* frame = m_window.page()->mainFrame();
        m_pluginFlag = !frame->findFirstElement(QStringLiteral("embed, object")).isNull();
        m_documentFlag = !frame->url().isEmpty();
    }
    auto record = std::make_unique<ProgressRecord>();
    record->kind = 3;
    record->text = QStringLiteral("preReadDone");
    m_window.events().progress(std::move(record));
}

// The title travels with the display address, not with the frame's own URL.
void WindowLoading::didReceiveTitle(QWebFrame* frame, const QString& title)
{
    platform::assertEngineThread();
    if (!isTabMainFrame(frame))
        return;
    m_window.events().titleAndAddress(TitleRecord { title, m_window.currentURL() });
}

void WindowLoading::postShownTitle(QWebFrame* frame)
{
    // A page without a title is named by its address.
    const QString title = mainFrameTitle();
    const QString display = m_window.currentURL();
    // An untitled "ext:" page sends no title at all, only its address below. Other addresses are
    // decoded for reading, so "a%20b" is shown as "a b".
    if (!title.isEmpty())
        didReceiveTitle(frame, title);
    else if (!display.startsWith(QLatin1String("ext:")))
        didReceiveTitle(frame, QUrl::fromPercentEncoding(display.toUtf8()));
    m_window.postCurrentURL();
}

// Title and address go out before the finish record. m_loadState is not touched, since no load of
// this window ran.
void WindowLoading::endCountedLoadOnShownPage(QWebFrame* frame)
{
    postShownTitle(frame);
    postProgress(3, 1.0f, m_receivedBytes, QStringLiteral("Finish Loading"));
}

QString WindowLoading::mainFrameTitle() const
{
    return m_window.page() ? m_window.page()->mainFrame()->title() : QString();
}

bool WindowLoading::showErrorPage(QWebFrame* frame, const QString& domain, int code, const QString& failingUrl,
    const QString& description, QByteArray& html)
{
    // Only the tab page's own main frame; the companion's frames never.
    if (!isTabMainFrame(frame) || code == 256)
        return false;
    if (!ExtTransactionQueue::exists())
        return false;
    ILocalPageSource* pages = ExtTransactionQueue::instance().localPages();
    if (!pages)
        noteAbsentPart("local page source", "the browser's own pages (start, error, help) stay empty");
    // Only a null template counts as missing; an empty one that is not null passes and gives an
    // empty page.
    const QByteArray templ = pages ? pages->page(QString(), QStringLiteral("ext:lp:lp_error"), false) : QByteArray();
    if (templ.isNull())
        return false;
    // The page runs with the failing address as its base: every value is
    // escaped, or a crafted address would run script in that origin.
    const QString values[] = { QString::number(code), escapedForHtml(failingUrl), escapedForHtml(description),
        escapedForHtml(domain) };
    static const QRegularExpression placeholder(
        QStringLiteral("#_(?:(ERROR_CODE)|(FAILING_URL)|(LOCALIZED_DESCRIPTION)|(DOMAIN))_#"));
    // One pass: a value is never read again as a placeholder.
    const QString source = QString::fromUtf8(templ);
    QString page;
    int at = 0;
    // Copies the text before each match, then the value. With code 404, "Code #_ERROR_CODE_#."
    // matches at 5 and ends at 19: "Code " and "404" are added, and the tail from 19 adds the full
    // stop.
    for (auto it = placeholder.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        page += source.midRef(at, match.capturedStart() - at);
        for (int i = 1; i <= 4; ++i) {
            // Groups that took no part in the match start at -1, so exactly one value is added per
            // placeholder.
            if (match.capturedStart(i) >= 0)
                page += values[i - 1];
        }
        at = match.capturedEnd();
    }
    page += source.midRef(at);
    // The caller's array is written only here; each earlier false return leaves it as it was.
    html = page.toUtf8();
    // The hooks treat the error page apart (link policy, page cache).
    FrameRecords::instance().markErrorPage(frame);
    return true;
}

// The animation is told to stop on paint rather than stopped here; a window that has none is left
// without one.
void WindowLoading::noteFirstLayout(QWebFrame* frame)
{
    if (isTabMainFrame(frame) && m_window.existingWaitingAnimation())
        m_window.existingWaitingAnimation()->setStopOnPaint(true);
}

void WindowLoading::postMainResponseStart(double startTime)
{
    m_window.events().mainResponseReceived(DoubleCell { startTime });
}
