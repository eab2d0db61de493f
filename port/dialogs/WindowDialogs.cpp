/*
 * Puts one engine window's questions and notices to the shell. Most questions are synchronous
 * round trips whose answer is written into the record that was sent; the file chooser instead
 * posts its record and waits until fileChosen or a close ends the wait. Ownership follows the
 * outcome: after a cancelled round trip or a successful post the record is no longer this code's
 * to delete, otherwise it is deleted here.
 */
#include "port/dialogs/WindowDialogs.h"
#include "port/window/CWebView.h"
#include "port/window/WindowLoading.h"
#include "port/util/ActiveElement.h"

#include "engine/page/WebPageVq.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "foundation/thread/ReentryThreadHelper.h"
#include "port/dialogs/DownloadRecordBuilder.h"
#include "port/window/WindowCallbackScope.h"
#include "port/window/WindowCommands.h"

#include <QWebElement>
#include <QWebFrame>
#include <map>

namespace {

// The file chooser a window waits on (engine thread only; one per window).
struct ChooserWait {
    // Kept apart from the path, because an empty path is an answer too: no file was picked.
    bool answered = false;
    QString path;
};

// Each entry points at a wait on the stack of a running chooseFile call, so it must be erased
// before that call returns.
std::map<const CWebView*, ChooserWait*>& chooserWaits()
{
    static std::map<const CWebView*, ChooserWait*> waits;
    return waits;
}

// Sends a dialog record and keeps it when the shell answered: a cancelled
// round trip leaves the record (and its result) to the bridge.
bool sendDialog(CWebView& window, DialogRecord* record, QString* text)
{
    const CWebView::RoundTrip trip = window.sendCommandSync(wcmd::ScriptDialog, record);
    if (trip == CWebView::RoundTrip::Cancelled)
        return false;
    // Any outcome other than a real answer counts as refused. The text is copied out before the
    // record that holds it is deleted.
    const bool accepted = trip == CWebView::RoundTrip::Answered && record->result && record->result->accepted != 0;
    if (accepted && text)
        *text = record->result->text;
    delete record;
    return accepted;
}

} // namespace

bool WindowDialogs::runJavaScriptConfirm(const QString& message)
{
    auto* record = new DialogRecord;
    // Kind 1 is the confirm and 2 the prompt. The result is allocated before sending, so that the
    // answer has a place to go.
    record->kind = 1;
    record->message = message;
    record->result = std::make_unique<DialogResult>();
    return sendDialog(m_window, record, nullptr);
}

bool WindowDialogs::runJavaScriptPrompt(const QString& message, const QString& defaultText, QString& result)
{
    auto* record = new DialogRecord;
    record->kind = 2;
    record->message = message;
    record->defaultText = defaultText;
    record->result = std::make_unique<DialogResult>();
    return sendDialog(m_window, record, &result);
}

CWebView* WindowDialogs::createWindow(int flag, const QString& url)
{
    if (!m_window.hasHandler())
        return nullptr;
    auto* request = new NewWindowRequest;
    request->url = url;
    request->flag = flag;
    const CWebView::RoundTrip trip = m_window.sendCommandSync(wcmd::NewWindow, request);
    if (trip == CWebView::RoundTrip::Cancelled)
        return nullptr;
    CWebView* made = trip == CWebView::RoundTrip::Answered ? request->result : nullptr;
    delete request;
    // The opener may have closed meanwhile; the new window must still be live
    // and have its page.
    if (!made || !CWebView::isLive(made) || !made->page())
        return nullptr;
    made->setLayoutStyle(m_window.layoutStyle());
    return made;
}

bool WindowDialogs::wantsCamera() const
{
    if (!m_window.page())
        return false;
    QWebFrame* frame = m_window.page()->currentFrame() ? m_window.page()->currentFrame() : m_window.page()->mainFrame();
    // The attribute is compared in lower case, so "cameraModel" matches too; a missing attribute
    // reads as an empty string and does not.
    return frame->evaluateJavaScript(QStringLiteral(
        "(function () { var e = document.activeElement; return !!e && e.tagName === 'INPUT'"
        " && (e.getAttribute('data-vq-camera') || '').toLowerCase() === 'cameramodel'; })()")).toBool();
}

QString WindowDialogs::chooseFile()
{
    // A second request while this window already waits gets an empty path at once; another entry
    // would replace the pointer to the first wait.
    if (!m_window.page() || m_window.isClosed() || chooserWaits().count(&m_window))
        return QString();
    auto* record = new MediaPanelRecord;
    record->cameraModel = wantsCamera() ? 1 : 0;
    // The picker anchors at the focused field (contents coordinates).
    QWebFrame* frame = m_window.page()->currentFrame() ? m_window.page()->currentFrame() : m_window.page()->mainFrame();
    QWebElement field = activeElement(frame);
    // When the focus is not on an input, the frame's first file input serves as the anchor. With
    // neither, the record keeps its default box.
    if (field.tagName().compare(QLatin1String("input"), Qt::CaseInsensitive) != 0)
        field = frame->findFirstElement(QStringLiteral("input[type=file]"));
    if (!field.isNull()) {
        QRect box = field.geometry();
        // Each step turns a frame's contents coordinates into its parent's. A field at y 500, in a
        // frame placed at y 200 and scrolled by 300, lands at 500 + 200 - 300 = 400. The main
        // frame ends the loop, so its own scroll position is not subtracted.
        for (QWebFrame* f = frame; f && f->parentFrame(); f = f->parentFrame())
            box.translate(f->geometry().topLeft() - f->scrollPosition());
        record->x = box.x();
        record->y = box.y();
        record->width = box.width();
        record->height = box.height();
    }
    if (!m_window.postCommand(wcmd::FileOrMediaPanel, record)) {
        delete record;
        return QString();
    }
    ChooserWait wait;
    // The answer is handled on this same thread, during the wait below, so registering after the
    // post misses nothing.
    chooserWaits()[&m_window] = &wait;
    {
        WindowCallbackScope scope(m_window);
        // Serves the engine inbox only; 80 and a close arrive through it.
        ReentryThreadHelper::waiterForCurrentThread().waitUntil([&] { return wait.answered || m_window.isClosed(); });
    }
    // The wait object dies with this call. Once its entry is gone, a late answer finds nothing in
    // fileChosen and is dropped.
    chooserWaits().erase(&m_window);
    return wait.answered ? wait.path : QString();
}

bool WindowDialogs::isChoosingFile() const
{
    return chooserWaits().count(&m_window) != 0;
}

void WindowDialogs::fileChosen(const QString& path)
{
    auto it = chooserWaits().find(&m_window);
    if (it == chooserWaits().end())
        return;
    // This runs inside chooseFile's wait on the same thread, so the plain fields need no lock.
    // They are set before the wake, after which the wait tests its condition again.
    it->second->answered = true;
    it->second->path = path;
    ReentryThreadHelper::waiterForCurrentThread().wake();
}

void WindowDialogs::download(const QNetworkRequest& request, const QNetworkReply* response)
{
    if (!m_window.page())
        return;
    DownloadRecord* record = makeDownloadRecord(DownloadSource::from(request, response));
    if (!m_window.postCommand(wcmd::Download, record))
        delete record;
}

void WindowDialogs::requestShell(QWebFrame* frame, int kind, const QString& address, const QString& command, int argument)
{
    auto* record = new ShellRequestRecord { kind, address, command, argument };
    // The command matches in any letter case and with any text after it. A null frame skips only
    // the progress notice; the request is still posted.
    if (frame && command.startsWith(QLatin1String("ext:scan_addr_book"), Qt::CaseInsensitive))
        m_window.loading().notifyProgress(frame, 1);
    if (!m_window.postCommand(wcmd::ShellRequest, record))
        delete record;
}

void WindowDialogs::postFormUrls(const QString& a, const QString& b)
{
    m_window.postCurrentURL();
    auto* pair = new StringPair { a, b };
    if (!m_window.postCommand(wcmd::FormUrls, pair))
        delete pair;
}

int WindowDialogs::askSelectionMenu()
{
    auto* cell = new IntCell;
    const CWebView::RoundTrip trip = m_window.sendCommandSync(wcmd::SelectionMenu, cell);
    if (trip == CWebView::RoundTrip::Cancelled)
        return 0;
    // Without an answer the count is 0, for which population leaves out items 213 and 226.
    const int value = trip == CWebView::RoundTrip::Answered ? cell->value : 0;
    delete cell;
    return value;
}
