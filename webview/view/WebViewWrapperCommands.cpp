#include "webview/view/WebViewWrapper.h"

#include "foundation/device/DeviceHelpers.h"
#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecks.h"
#include "port/RectRegion.h"
#include "port/window/CWebView.h"
#include "port/window/WindowCommandTable.h"
#include "port/window/WindowEvents.h"
#include "port/window/WindowCommands.h"
#include "webview/view/WebViewShellServices.h"
#include "webview/view/WebViewWrapperDelegate.h"

// The window's events on the main thread: each becomes one call on the tab
// view. What a posted event carries goes with its record; a round trip's
// record stays with its sender, who reads the answer from it.

namespace {

bool endsWithAny(const QString& text, std::initializer_list<const char*> suffixes)
{
    for (const char* suffix : suffixes) {
        if (text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Whether a download or media start may go to the tab (not an internal
// address, not the engine's own video format, not a flash file).
bool isHandedOver(const DownloadRecord& record)
{
    if (record.url.isEmpty() || record.url.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive))
        return false;
    const QString mime = record.mimeType.toLower();
    if (mime == QLatin1String("video/vqs") || endsWithAny(record.url, { ".vqs" }) || endsWithAny(record.contentDisposition, { ".vqs" }))
        return false;
    if (mime == QLatin1String("application/x-shockwave-flash") || endsWithAny(record.url, { ".swf", ".flv" })
        || endsWithAny(record.contentDisposition, { ".swf", ".flv" }))
        return false;
    return true;
}

void loadImageFailed()
{
    WebViewShellServices::get().showAlert(QString(), QStringLiteral("Load image failed"), QStringLiteral("OK"));
}

} // namespace

void WebViewWrapper::pageVisitStatistics(bool readAhead, const QString* shownAddress)
{
    if (!m_window)
        return;
    const VisitState state = visitState();
    if (!state.hasWindow)
        return;
    IWebViewShellServices& services = WebViewShellServices::get();
    services.addVisitedUrl(shownAddress ? *shownAddress : state.address, state.documentFlag, readAhead);
    if (state.pluginFlag)
        services.setPluginCrashMarker(true);
    else if (WebViewWrapperDelegate* view = delegate(); view && !view->hasPluginViews())
        services.setPluginCrashMarker(false);
}

void WebViewWrapper::contentSize()
{
    // The wait for the answer serves the main loop: a later notice handled
    // meanwhile has the newer size, which this older answer must not undo.
    const uint64_t question = ++m_contentSizeQuestions;
    const ContentGeometry geometry = contentsSizeAndOffset();
    if (question != m_contentSizeQuestions)
        return;
    if (!geometry.answered) {
        askContentSizeWhenTheEngineIsFree();
        return;
    }
    if (WebViewWrapperDelegate* view = delegate())
        view->onContentSizeChanged(ui::Size(geometry.width, geometry.height), ui::Point(geometry.x, geometry.y));
}

void WebViewWrapper::askContentSizeWhenTheEngineIsFree()
{
    WebCoreWorkerThread* engine = WebCoreWorkerThread::globalWebCoreThread();
    // A thread that winds down answers no question again.
    if (m_contentSizeRetryPending || !engine->acceptsCalls())
        return;
    m_contentSizeRetryPending = true;
    // Behind what held the engine in its inbox: by the time this comes back,
    // the engine takes questions again.
    auto retry = m_lifetime.guard([this] {
        m_contentSizeRetryPending = false;
        contentSize();
    });
    engine->performOnThread([retry] { platform::RunLoop::main().post(retry); });
}

bool WebViewWrapper::handle(ShellCommand* record)
{
    platform::assertMainThread();
    if (!record)
        return true;
    if (!delegate()) {
        // Still in the pool: nothing is shown; what was posted goes with its
        // record. A round trip stays with its sender, but only a tab view
        // holds a script dialog (it answers later): a pooled wrapper lets it go.
        return !isSynchronousWindowCommand(record->type) || record->type == wcmd::ScriptDialog;
    }
    return deliverWindowEvent(*this, *record);
}

// ---- The window's events, one each (the view may go in any of them) ----

void WebViewWrapper::progress(const ProgressRecord& progress)
{
    WebViewWrapperDelegate* view = delegate();
    if (!view)
        return;
    if (progress.text == QLatin1String("preReadDone")) {
        pageVisitStatistics(true);
        return;
    }
    // A resource's progress (an upload's files) is not the page's: the
    // page's load state stays as it is.
    switch (progress.isResourceProgress ? 0 : progress.kind) {
    case 1: view->postProgressStarted(); break;
    case 2: view->postProgressNotification(2, progress.fraction, progress.byteCount); break;
    case 3: view->postProgressFinished(); break;
    default: break;
    }
    // The view may have gone with the finished load.
    if (WebViewWrapperDelegate* still = delegate())
        still->refreshNetworkIndicator();
}

void WebViewWrapper::titleAndAddress(const TitleRecord& title)
{
    if (WebViewWrapperDelegate* view = delegate(); view && !title.title.isEmpty())
        view->setTitleAndURL(title.title, title.displayURL);
}

void WebViewWrapper::repaintRegion(const RectRegion* region)
{
    WebViewWrapperDelegate* view = delegate();
    if (!view)
        return;
    if (region) {
        if (!region->isEmpty())
            view->repaint(*region);
        return;
    }
    RectRegion whole;
    whole.add(m_engine.viewRect());
    if (WebViewWrapperDelegate* still = delegate())
        still->repaint(whole);
}

bool WebViewWrapper::newWindow(NewWindowRequest& request, MainCommand*)
{
    if (WebViewWrapperDelegate* view = delegate())
        request.result = view->createWindowBackground(request.flag == 1 ? 1 : 0, request.url);
    return false;
}

void WebViewWrapper::inputMethodState(const InputMethodRecord& state)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->setInputMethodState(state);
}

void WebViewWrapper::popupMenu(const PopupMenuRecord& popup)
{
    WebViewWrapperDelegate* view = delegate();
    if (!view)
        return;
    if (popup.show)
        view->showPopupMenu(popup);
    else
        view->hidePopupMenu();
}

void WebViewWrapper::backForwardChanged(int)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->didUpdateGoBackOrForwardState();
}

void WebViewWrapper::copyToPasteboard(const StringCell& text)
{
    copyTextToPasteboard(text.text);
}

void WebViewWrapper::searchWithText(const StringCell& text)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->searchInNewWindow(text.text);
}

void WebViewWrapper::download(const DownloadRecord* download)
{
    stopLoading();
    WebViewWrapperDelegate* view = delegate();
    if (view && download && isHandedOver(*download)) {
        view->onDownloadStart(download->url, download->mimeType, download->expectedLength, download->contentDisposition,
                              download->isPost != 0, download->referrer, download->postBody, download->textEncoding);
    }
}

void WebViewWrapper::contextMenu(const ContextMenuRecord& menu)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->showContextMenu(menu);
}

void WebViewWrapper::pageShown(const StringCell& shown)
{
    // The page the notice was raised for: handled late on a busy main thread,
    // the engine's current page can be the next one already, which its own
    // notice counts.
    pageVisitStatistics(false, &shown.text);
    contentSize();
}

void WebViewWrapper::currentAddress(const StringPair& address)
{
    if (WebViewWrapperDelegate* view = delegate(); view && !address.first.isEmpty())
        view->setTitleAndURL(QLatin1String(""), address.first);
}

void WebViewWrapper::fileOrMediaPanel(const MediaPanelRecord& panel)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->startPicturePickerPointToRect(ui::Rect(panel.x, panel.y, panel.width, panel.height));
}

void WebViewWrapper::iconReady()
{
    if (WebViewWrapperDelegate* view = delegate())
        view->favIconReady();
}

void WebViewWrapper::elementRequest(const ElementRequestRecord& request)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->showElementRequest(request.kind, request.text);
}

void WebViewWrapper::formPasswordPrompt(int overwrite)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->showSaveConfirmDialog(overwrite);
}

void WebViewWrapper::contentSizeChanged()
{
    contentSize();
}

void WebViewWrapper::imageViewerStep(const ImageStepRecord* step)
{
    WebViewWrapperDelegate* view = delegate();
    if (view && step && !step->image.isNull())
        view->showContextMenuImageView(step->image, step->url);
    else
        loadImageFailed();
}

void WebViewWrapper::freeCopyMenu(const FreeCopyMenuRecord& menu)
{
    WebViewWrapperDelegate* view = delegate();
    if (!view)
        return;
    if (menu.show)
        view->showFreelyCopyMenu(ui::Point(menu.x, menu.y), menu.arrowFlag != 0, menu.offset);
    else
        view->hideFreelyCopyMenu();
}

void WebViewWrapper::freeCopyMenuSizeWanted()
{
    if (!m_window)
        return;
    const ui::Size size = WebViewShellServices::get().freelyCopyMenuSize();
    sendMenuSize(int(size.width()), int(size.height()));
}

void WebViewWrapper::myNaviResult(int result)
{
    WebViewWrapperDelegate* view = delegate();
    if (!view || result != 2)
        return;
    // -1: the engine gave no answer in time; no form then.
    const int slot = WebViewShellServices::get().lastSelectedNaviSlot();
    if (slot >= 0)
        view->onContextMenuEditNavi(QStringLiteral("add_navi_from_icon"), QLatin1String(""), QLatin1String(""), slot);
}

void WebViewWrapper::pageMode(int mode)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->notifySupportsSmartReader(mode != 0);
}

void WebViewWrapper::readerHistory(const StringPair& pair)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->addSmartReaderHistoryItem(pair.second, pair.first);
}

void WebViewWrapper::viewportScalesChanged()
{
    if (const float zoom = viewportZoom(); zoom != 0) {
        if (WebViewWrapperDelegate* view = delegate())
            view->updateZoomScale(zoom);
    }
}

void WebViewWrapper::scrolled(const PointCell& point)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->didScroll(ui::Point(point.point.x(), point.point.y()));
}

void WebViewWrapper::committedNewPage()
{
    if (WebViewWrapperDelegate* view = delegate())
        view->didCommitForNewPage();
}

void WebViewWrapper::beforeBackForward()
{
    if (WebViewWrapperDelegate* view = delegate())
        view->willGoBackOrForward();
}

void WebViewWrapper::checkInputRect(int changed)
{
    WebViewWrapperDelegate* view = delegate();
    if (!view)
        return;
    if (changed)
        view->checkInputRectChange();
    else
        view->resetInputField();
}

bool WebViewWrapper::scriptDialog(DialogRecord& dialog, MainCommand* roundTrip)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->showModalMessageBox(dialog.message, dialog.kind, roundTrip);
    return false;
}

void WebViewWrapper::zoomToRect(const RectCell& rect)
{
    if (WebViewWrapperDelegate* view = delegate())
        view->zoomAndAutoAlignByCore(ui::Rect(rect.rect.x(), rect.rect.y(), rect.rect.width(), rect.rect.height()));
}

void WebViewWrapper::saveImage(const SaveImageRecord* save)
{
    WebViewWrapperDelegate* view = delegate();
    if (view && save && !save->image.isNull())
        view->contextMenuSaveImage(save->image);
    else
        loadImageFailed();
}
