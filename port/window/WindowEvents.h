#pragma once
#include "port/RectRegion.h"
#include "port/window/WindowCommands.h"

class MainCommand;
struct ShellCommand;

// The one list of window events: every window-command id with the method
// that carries it and what it carries. From it come the receiver interface
// (IWindowEvents), the engine side's typed sender (WindowEventSender), the
// ids' table with their names and kinds (WindowCommandTable.cpp) and the
// delivery of a record to its method on the main thread.
//   RECORD(id, method, Record)     posted with a record; a record-less one is not delivered
//   OPTIONAL(id, method, Record)   posted with a record or none (the method gets null)
//   VALUE(id, method)              posted with an int
//   NONE(id, method)               posted with nothing
//   ROUND_TRIP(id, method, Record) sent synchronously: the sender keeps the
//                                  record and reads the shell's answer from it
#define BRISENDA_WINDOW_EVENTS(RECORD, OPTIONAL, VALUE, NONE, ROUND_TRIP) \
    RECORD(Progress, progress, ProgressRecord) \
    RECORD(TitleAndAddress, titleAndAddress, TitleRecord) \
    OPTIONAL(RepaintRegion, repaintRegion, RectRegion) \
    ROUND_TRIP(NewWindow, newWindow, NewWindowRequest) \
    VALUE(BackForwardChanged, backForwardChanged) \
    RECORD(InputMethodState, inputMethodState, InputMethodRecord) \
    RECORD(PopupMenu, popupMenu, PopupMenuRecord) \
    NONE(PopupMenuChange, popupMenuChange) \
    NONE(PopupMenuHide, popupMenuHide) \
    RECORD(CopyToPasteboard, copyToPasteboard, StringCell) \
    RECORD(SearchWithText, searchWithText, StringCell) \
    RECORD(SelectedText, selectedText, StringCell) \
    RECORD(TrimmedSelection, trimmedSelection, StringCell) \
    RECORD(OpenSelectionAsUrl, openSelectionAsUrl, StringCell) \
    NONE(ThemeNoticeD, themeNoticeD) \
    NONE(ThemeNoticeA, themeNoticeA) \
    RECORD(FormUrls, formUrls, StringPair) \
    OPTIONAL(Download, download, DownloadRecord) \
    RECORD(ContextMenu, contextMenu, ContextMenuRecord) \
    RECORD(ShellRequest, shellRequest, ShellRequestRecord) \
    RECORD(PageShown, pageShown, StringCell) \
    RECORD(CurrentAddress, currentAddress, StringPair) \
    RECORD(FileOrMediaPanel, fileOrMediaPanel, MediaPanelRecord) \
    NONE(IconReady, iconReady) \
    VALUE(StatusText, statusText) \
    VALUE(FormPasswordPrompt, formPasswordPrompt) \
    RECORD(SelectionModeChanged, selectionModeChanged, ByteCell) \
    NONE(ContentSizeChanged, contentSizeChanged) \
    RECORD(ElementRequest, elementRequest, ElementRequestRecord) \
    NONE(PluginRequest, pluginRequest) \
    VALUE(Tip, tip) \
    RECORD(MainFrameValue, mainFrameValue, StringCell) \
    NONE(ThemeNoticeB, themeNoticeB) \
    NONE(ThemeNoticeE, themeNoticeE) \
    NONE(ThemeNoticeC, themeNoticeC) \
    NONE(WaitingFontWanted, waitingFontWanted) \
    OPTIONAL(ImageViewerStep, imageViewerStep, ImageStepRecord) \
    RECORD(ViewedImageFailed, viewedImageFailed, ImageStepRecord) \
    RECORD(WndPage, wndPage, WndTargetRecord) \
    RECORD(FreeCopyMenu, freeCopyMenu, FreeCopyMenuRecord) \
    NONE(FreeCopyMenuSizeWanted, freeCopyMenuSizeWanted) \
    RECORD(MainResponseReceived, mainResponseReceived, DoubleCell) \
    ROUND_TRIP(SelectionMenu, selectionMenu, IntCell) \
    ROUND_TRIP(CanHandleAddress, canHandleAddress, AddressQuery) \
    NONE(AppItemEvent, appItemEvent) \
    VALUE(MyNaviResult, myNaviResult) \
    VALUE(PageMode, pageMode) \
    RECORD(ReaderHistory, readerHistory, StringPair) \
    VALUE(DocumentMode, documentMode) \
    NONE(PrereadReady, prereadReady) \
    NONE(ViewportScalesChanged, viewportScalesChanged) \
    RECORD(Scrolled, scrolled, PointCell) \
    NONE(CommittedNewPage, committedNewPage) \
    NONE(HomeTabChanged, homeTabChanged) \
    NONE(PageEvent, pageEvent) \
    NONE(BeforeBackForward, beforeBackForward) \
    VALUE(CheckInputRect, checkInputRect) \
    ROUND_TRIP(ScriptDialog, scriptDialog, DialogRecord) \
    RECORD(ZoomToRect, zoomToRect, RectCell) \
    ROUND_TRIP(CreateMediaPlayer, createMediaPlayer, MediaPlayerRequest) \
    OPTIONAL(SaveImage, saveImage, SaveImageRecord)

// The receiver of one engine window's events on the main thread: one method
// per event, called in the order the engine posted them. An event a receiver
// does not take is ignored. A round trip's method writes its answer into the
// record; it answers whether the shell is done with the round trip (false:
// it answers later through the round trip's `MainCommand`).
class IWindowEvents {
public:
    virtual ~IWindowEvents() = default;

#define BRISENDA_EVENT_RECORD(id, method, Record) virtual void method(const Record&) { }
#define BRISENDA_EVENT_OPTIONAL(id, method, Record) virtual void method(const Record*) { }
#define BRISENDA_EVENT_VALUE(id, method) virtual void method(int) { }
#define BRISENDA_EVENT_NONE(id, method) virtual void method() { }
#define BRISENDA_EVENT_ROUND_TRIP(id, method, Record) virtual bool method(Record&, MainCommand*) { return true; }
    BRISENDA_WINDOW_EVENTS(BRISENDA_EVENT_RECORD, BRISENDA_EVENT_OPTIONAL, BRISENDA_EVENT_VALUE, BRISENDA_EVENT_NONE,
        BRISENDA_EVENT_ROUND_TRIP)
#undef BRISENDA_EVENT_RECORD
#undef BRISENDA_EVENT_OPTIONAL
#undef BRISENDA_EVENT_VALUE
#undef BRISENDA_EVENT_NONE
#undef BRISENDA_EVENT_ROUND_TRIP
};

// Main thread: calls the record's method on the receiver. Answers what
// IThreadCmdHandler::handle answers: true when the bridge may delete the
// record (a round trip that the shell answers later: false). Ids outside the
// list are ignored (true).
bool deliverWindowEvent(IWindowEvents& receiver, ShellCommand& record);
