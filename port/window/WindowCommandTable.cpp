#include "port/window/WindowCommandTable.h"

#include "foundation/thread/ShellThread.h"
#include "port/window/WindowCommands.h"

namespace {

template<typename T>
void freeAs(void* payload)
{
    delete static_cast<T*>(payload);
}

using namespace wcmd;

// Every id, in id order. Rows whose payload is a value or null free nothing.
const WindowCommandInfo kTable[] = {
    { Progress, "progress", false, freeAs<ProgressRecord> },
    { TitleAndAddress, "title", false, freeAs<TitleRecord> },
    { RepaintRegion, "repaint", false, freeAs<RectRegion> },
    { NewWindow, "newWindow", true, freeAs<NewWindowRequest> },
    { BackForwardChanged, "backForwardChanged", false, nullptr },
    { InputMethodState, "inputMethod", false, freeAs<InputMethodRecord> },
    { PopupMenu, "popupMenu", false, freeAs<PopupMenuRecord> },
    { PopupMenuChange, "popupMenuChange", false, nullptr },
    { PopupMenuHide, "popupMenuHide", false, nullptr },
    { CopyToPasteboard, "copyToPasteboard", false, freeAs<StringCell> },
    { SearchWithText, "searchWithText", false, freeAs<StringCell> },
    { SelectedText, "selectedText", false, freeAs<StringCell> },
    { TrimmedSelection, "trimmedSelection", false, freeAs<StringCell> },
    { OpenSelectionAsUrl, "openSelectionAsUrl", false, freeAs<StringCell> },
    { ThemeNoticeD, "themeNoticeD", false, nullptr },
    { ThemeNoticeA, "themeNoticeA", false, nullptr },
    { FormUrls, "formUrls", false, freeAs<StringPair> },
    { Download, "download", false, freeAs<DownloadRecord> },
    { ContextMenu, "contextMenu", false, freeAs<ContextMenuRecord> },
    { ShellRequest, "shellRequest", false, freeAs<ShellRequestRecord> },
    { PageShown, "pageShown", false, nullptr },
    { CurrentAddress, "currentAddress", false, freeAs<StringPair> },
    { FileOrMediaPanel, "fileOrMediaPanel", false, freeAs<MediaPanelRecord> },
    { IconReady, "iconReady", false, nullptr },
    { StatusText, "statusText", false, nullptr },
    { FormPasswordPrompt, "formPasswordPrompt", false, nullptr },
    { SelectionModeChanged, "selectionMode", false, freeAs<ByteCell> },
    { ContentSizeChanged, "contentSizeChanged", false, nullptr },
    { ElementRequest, "elementRequest", false, freeAs<ElementRequestRecord> },
    { PluginRequest, "pluginRequest", false, nullptr },
    { Tip, "tip", false, nullptr },
    { MainFrameValue, "mainFrameValue", false, freeAs<StringCell> },
    { ThemeNoticeB, "themeNoticeB", false, nullptr },
    { ThemeNoticeE, "themeNoticeE", false, nullptr },
    { ThemeNoticeC, "themeNoticeC", false, nullptr },
    { WaitingFontWanted, "waitingFontWanted", false, nullptr },
    { ImageViewerStep, "imageViewerStep", false, freeAs<ImageStepRecord> },
    { ViewedImageFailed, "viewedImageFailed", false, freeAs<ImageStepRecord> },
    { WndPage, "wndPage", false, freeAs<WndTargetRecord> },
    { FreeCopyMenu, "freeCopyMenu", false, freeAs<FreeCopyMenuRecord> },
    { FreeCopyMenuSizeWanted, "freeCopyMenuSizeWanted", false, nullptr },
    { MainResponseReceived, "mainResponse", false, freeAs<DoubleCell> },
    { SelectionMenu, "selectionMenu", true, freeAs<IntCell> },
    { CanHandleAddress, "canHandleAddress", true, freeAs<AddressQuery> },
    { AppItemEvent, "appItemEvent", false, nullptr },
    { MyNaviResult, "myNaviResult", false, nullptr },
    { PageMode, "pageMode", false, nullptr },
    { ReaderHistory, "readerHistory", false, freeAs<StringPair> },
    { DocumentMode, "documentMode", false, nullptr },
    { PrereadReady, "prereadReady", false, nullptr },
    { ViewportScalesChanged, "viewportScalesChanged", false, nullptr },
    { Scrolled, "scrolled", false, freeAs<PointCell> },
    { CommittedNewPage, "committedNewPage", false, nullptr },
    { HomeTabChanged, "homeTabChanged", false, nullptr },
    { PageEvent, "pageEvent", false, nullptr },
    { BeforeBackForward, "beforeBackForward", false, nullptr },
    { CheckInputRect, "checkInputRect", false, nullptr },
    { ScriptDialog, "scriptDialog", true, freeAs<DialogRecord> },
    { ZoomToRect, "zoomToRect", false, freeAs<RectCell> },
    // No sender yet: the engine plays media itself.
    { CreateMediaPlayer, "createMediaPlayer", true, nullptr },
    { SaveImage, "saveImage", false, freeAs<SaveImageRecord> },
};

} // namespace

const WindowCommandInfo* windowCommandInfo(int32_t id)
{
    for (const WindowCommandInfo& row : kTable) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

bool isSynchronousWindowCommand(int32_t id)
{
    const WindowCommandInfo* row = windowCommandInfo(id);
    return row && row->synchronous;
}

void freeWindowCommandPayload(int32_t id, void* payload)
{
    if (!payload)
        return;
    if (const WindowCommandInfo* row = windowCommandInfo(id); row && row->freePayload)
        row->freePayload(payload);
}

void registerWindowCommandPayloads()
{
    for (const WindowCommandInfo& row : kTable) {
        if (row.freePayload)
            ShellThread::registerPayloadFree(row.id, row.freePayload);
    }
}
