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

// Later parts add their rows here (ids 10, 13-15, 98 and 101 bring their own
// records with them).
const WindowCommandInfo kTable[] = {
    { Progress, "progress", false, freeAs<ProgressRecord> },
    { TitleAndAddress, "title", false, freeAs<TitleRecord> },
    { RepaintRegion, "repaint", false, freeAs<RectRegion> },
    { NewWindow, "newWindow", true, freeAs<NewWindowRequest> },
    { InputMethodState, "inputMethod", false, freeAs<InputMethodRecord> },
    { PopupMenu, "popupMenu", false, freeAs<PopupMenuRecord> },
    { CopyToPasteboard, "copyToPasteboard", false, freeAs<StringCell> },
    { SearchWithText, "searchWithText", false, freeAs<StringCell> },
    { SelectedText, "selectedText", false, freeAs<StringCell> },
    { TrimmedSelection, "trimmedSelection", false, freeAs<StringCell> },
    { OpenSelectionAsUrl, "openSelectionAsUrl", false, freeAs<StringCell> },
    { FormUrls, "formUrls", false, freeAs<StringPair> },
    { Download, "download", false, freeAs<DownloadRecord> },
    { ContextMenu, "contextMenu", false, freeAs<ContextMenuRecord> },
    { ShellRequest, "shellRequest", false, freeAs<ShellRequestRecord> },
    { CurrentAddress, "currentAddress", false, freeAs<StringPair> },
    { FileOrMediaPanel, "fileOrMediaPanel", false, freeAs<MediaPanelRecord> },
    { SelectionModeChanged, "selectionMode", false, freeAs<ByteCell> },
    { ElementRequest, "elementRequest", false, freeAs<ElementRequestRecord> },
    { MainFrameValue, "mainFrameValue", false, freeAs<StringCell> },
    { ImageViewerStep, "imageViewerStep", false, freeAs<ImageStepRecord> },
    { ViewedImageFailed, "viewedImageFailed", false, freeAs<ImageStepRecord> },
    { WndPage, "wndPage", false, freeAs<WndTargetRecord> },
    { FreeCopyMenu, "freeCopyMenu", false, freeAs<FreeCopyMenuRecord> },
    { MainResponseReceived, "mainResponse", false, freeAs<DoubleCell> },
    { SelectionMenu, "selectionMenu", true, freeAs<IntCell> },
    { CanHandleAddress, "canHandleAddress", true, freeAs<AddressQuery> },
    { ReaderHistory, "readerHistory", false, freeAs<StringPair> },
    { Scrolled, "scrolled", false, freeAs<PointCell> },
    { ScriptDialog, "scriptDialog", true, freeAs<DialogRecord> },
    { ZoomToRect, "zoomToRect", false, freeAs<RectCell> },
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
