#include "webview/view/WebViewWrapper.h"

#include "foundation/device/DeviceHelpers.h"
#include "foundation/thread/ShellCommand.h"
#include "platform/core/ThreadChecks.h"
#include "port/RectRegion.h"
#include "port/window/CWebView.h"
#include "port/window/WindowCommandTable.h"
#include "port/window/WindowCommands.h"
#include "webview/view/WebViewShellServices.h"
#include "webview/view/WebViewWrapperDelegate.h"

// Window commands on the main thread: each id becomes one call on the tab
// view. A delivered payload is released here by the window-command table's
// rule, except where a synchronous sender keeps it (it reads the answer).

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

void WebViewWrapper::pageVisitStatistics(bool readAhead)
{
    if (!m_window)
        return;
    const VisitState state = visitState();
    if (!state.hasWindow)
        return;
    IWebViewShellServices& services = WebViewShellServices::get();
    services.addVisitedUrl(state.address, state.documentFlag, readAhead);
    if (state.pluginFlag)
        services.setPluginCrashMarker(true);
    else if (WebViewWrapperDelegate* view = delegate(); view && !view->hasPluginViews())
        services.setPluginCrashMarker(false);
}

void WebViewWrapper::contentSize()
{
    const ContentGeometry geometry = contentsSizeAndOffset();
    if (WebViewWrapperDelegate* view = delegate())
        view->onContentSizeChanged(ui::Size(geometry.width, geometry.height), ui::Point(geometry.x, geometry.y));
}

bool WebViewWrapper::handle(ShellCommand* record)
{
    platform::assertMainThread();
    if (!record)
        return true;
    const int id = record->type;
    void* payload = record->payload;
    const bool synchronous = isSynchronousWindowCommand(id);
    const bool senderKeeps = (record->flags & ShellCommand::SenderKeepsRecord) || synchronous;
    WebViewWrapperDelegate* view = delegate();

    if (!view) {
        // Still in the pool: nothing is shown; what was posted is freed. A
        // round trip stays with its sender, but only a tab view holds a
        // script dialog (it answers later): a pooled wrapper lets it go.
        if (!senderKeeps)
            freeWindowCommandPayload(id, payload);
        return !synchronous || id == wcmd::ScriptDialog;
    }

    bool result = true;
    switch (id) {
    case wcmd::Progress:
        if (auto* progress = static_cast<ProgressRecord*>(payload)) {
            if (progress->text == QLatin1String("preReadDone")) {
                pageVisitStatistics(true);
                break;
            }
            // A resource's progress (an upload's files) is not the page's:
            // the page's load state stays as it is.
            switch (progress->isResourceProgress ? 0 : progress->kind) {
            case 1: view->postProgressStarted(); break;
            case 2: view->postProgressNotification(2, progress->fraction, progress->byteCount); break;
            case 3: view->postProgressFinished(); break;
            default: break;
            }
            // The view may have gone with the finished load.
            if (WebViewWrapperDelegate* still = delegate())
                still->refreshNetworkIndicator();
        }
        break;
    case wcmd::TitleAndAddress:
        if (auto* title = static_cast<TitleRecord*>(payload); title && !title->title.isEmpty())
            view->setTitleAndURL(title->title, title->displayURL);
        break;
    case wcmd::RepaintRegion:
        if (auto* region = static_cast<RectRegion*>(payload)) {
            if (!region->isEmpty())
                view->repaint(*region);
        } else {
            QRect rect;
            askEngine([&] {
                if (CWebView::isLive(m_window))
                    rect = m_window->viewRect();
            });
            RectRegion whole;
            whole.add(rect);
            view->repaint(whole);
        }
        break;
    case wcmd::NewWindow:
        if (auto* request = static_cast<NewWindowRequest*>(payload))
            request->result = view->createWindowBackground(request->flag == 1 ? 1 : 0, request->url);
        result = false;
        break;
    case wcmd::InputMethodState:
        if (auto* state = static_cast<InputMethodRecord*>(payload))
            view->setInputMethodState(*state);
        break;
    case wcmd::PopupMenu:
        if (auto* popup = static_cast<PopupMenuRecord*>(payload)) {
            if (popup->show)
                view->showPopupMenu(*popup);
            else
                view->hidePopupMenu();
        }
        break;
    case wcmd::BackForwardChanged:
        view->didUpdateGoBackOrForwardState();
        break;
    case wcmd::CopyToPasteboard:
        if (auto* text = static_cast<StringCell*>(payload))
            copyTextToPasteboard(text->text);
        break;
    case wcmd::SearchWithText:
        if (auto* text = static_cast<StringCell*>(payload))
            view->searchInNewWindow(text->text);
        break;
    case wcmd::Download:
        stopLoading();
        if (auto* download = static_cast<DownloadRecord*>(payload); download && isHandedOver(*download)) {
            view->onDownloadStart(download->url, download->mimeType, download->expectedLength, download->contentDisposition,
                                  download->isPost != 0, download->referrer, download->postBody, download->textEncoding);
        }
        break;
    case wcmd::ContextMenu:
        if (auto* menu = static_cast<ContextMenuRecord*>(payload))
            view->showContextMenu(*menu);
        break;
    case wcmd::PageShown:
        pageVisitStatistics(false);
        contentSize();
        break;
    case wcmd::CurrentAddress:
        if (auto* address = static_cast<StringPair*>(payload); address && !address->first.isEmpty())
            view->setTitleAndURL(QLatin1String(""), address->first);
        break;
    case wcmd::FileOrMediaPanel:
        if (auto* panel = static_cast<MediaPanelRecord*>(payload))
            view->startPicturePickerPointToRect(ui::Rect(panel->x, panel->y, panel->width, panel->height));
        break;
    case wcmd::IconReady:
        view->favIconReady();
        break;
    case wcmd::ElementRequest:
        if (auto* request = static_cast<ElementRequestRecord*>(payload))
            view->showElementRequest(request->kind, request->text);
        break;
    case wcmd::FormPasswordPrompt:
        view->showSaveConfirmDialog(int(valueOfPayload(payload)));
        break;
    case wcmd::ContentSizeChanged:
        contentSize();
        break;
    case wcmd::ImageViewerStep:
        if (auto* step = static_cast<ImageStepRecord*>(payload); step && !step->image.isNull())
            view->showContextMenuImageView(step->image, step->url);
        else
            loadImageFailed();
        break;
    case wcmd::FreeCopyMenu:
        if (auto* menu = static_cast<FreeCopyMenuRecord*>(payload)) {
            if (menu->show)
                view->showFreelyCopyMenu(ui::Point(menu->x, menu->y), menu->arrowFlag != 0, menu->offset);
            else
                view->hideFreelyCopyMenu();
        }
        break;
    case wcmd::FreeCopyMenuSizeWanted:
        if (m_window) {
            const ui::Size size = WebViewShellServices::get().freelyCopyMenuSize();
            sendMenuSize(int(size.width()), int(size.height()));
        }
        break;
    case wcmd::SelectionMenu:
    case wcmd::CanHandleAddress:
    case wcmd::CreateMediaPlayer:
        result = false;
        break;
    case wcmd::MyNaviResult:
        if (valueOfPayload(payload) == 2) {
            const int slot = WebViewShellServices::get().lastSelectedNaviSlot();
            if (slot >= 0)
                view->onContextMenuEditNavi(QStringLiteral("add_navi_from_icon"), QLatin1String(""), QLatin1String(""), slot);
        }
        break;
    case wcmd::PageMode:
        view->notifySupportsSmartReader(valueOfPayload(payload) != 0);
        break;
    case wcmd::ReaderHistory:
        if (auto* pair = static_cast<StringPair*>(payload))
            view->addSmartReaderHistoryItem(pair->second, pair->first);
        break;
    case wcmd::ViewportScalesChanged:
        if (const float zoom = viewportZoom(); zoom != 0)
            view->updateZoomScale(zoom);
        break;
    case wcmd::Scrolled:
        if (auto* point = static_cast<PointCell*>(payload))
            view->didScroll(ui::Point(point->point.x(), point->point.y()));
        break;
    case wcmd::CommittedNewPage:
        view->didCommitForNewPage();
        break;
    case wcmd::BeforeBackForward:
        view->willGoBackOrForward();
        break;
    case wcmd::CheckInputRect:
        if (valueOfPayload(payload))
            view->checkInputRectChange();
        else
            view->resetInputField();
        break;
    case wcmd::ScriptDialog:
        if (auto* dialog = static_cast<DialogRecord*>(payload))
            view->showModalMessageBox(dialog->message, dialog->kind, record->wrapper);
        result = false;
        break;
    case wcmd::ZoomToRect:
        if (auto* rect = static_cast<RectCell*>(payload))
            view->zoomAndAutoAlignByCore(ui::Rect(rect->rect.x(), rect->rect.y(), rect->rect.width(), rect->rect.height()));
        break;
    case wcmd::SaveImage:
        if (auto* save = static_cast<SaveImageRecord*>(payload); save && !save->image.isNull())
            view->contextMenuSaveImage(save->image);
        else
            loadImageFailed();
        break;
    default:
        break;
    }
    if (!senderKeeps && !(record->flags & ShellCommand::SenderKeepsRecord))
        freeWindowCommandPayload(id, payload);
    return result;
}
