#pragma once
#include "port/RectRegion.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CWebView;

// Window commands: the ids an engine window posts to its tab on the main
// thread, and their records. The record carried is the bridge's
// ShellCommand; it carries one of the records below, a small value, or
// nothing. Which id carries what and whether it is sent synchronously is the
// one list of window events (WindowEvents.h), which has a line for every id.
namespace wcmd {
enum Id : int32_t {
    Progress = 0,              // ProgressRecord
    TitleAndAddress = 1,       // TitleRecord
    RepaintRegion = 2,         // RectRegion
    NewWindow = 6,             // NewWindowRequest, synchronous
    BackForwardChanged = 7,    // value: 0 changed, 8 back, 9 forward, 12 selection-address state
    InputMethodState = 10,
    PopupMenu = 13,
    PopupMenuChange = 14,
    PopupMenuHide = 15,
    CopyToPasteboard = 18,     // StringCell
    SearchWithText = 19,       // StringCell
    SelectedText = 21,         // StringCell
    TrimmedSelection = 22,     // StringCell
    OpenSelectionAsUrl = 23,   // StringCell
    ThemeNoticeD = 24,         // ThemeNoticeA..E: posted in this order when theme colours are applied; no payload, the shell ignores them
    ThemeNoticeA = 25,
    FormUrls = 34,             // StringPair
    Download = 37,             // DownloadRecord
    ContextMenu = 38,          // ContextMenuRecord
    ShellRequest = 41,         // ShellRequestRecord
    PageShown = 42,            // StringCell {the shown page's address}: the view was rendered with it: visit statistics, content size
    CurrentAddress = 44,       // StringPair {display address, empty}
    FileOrMediaPanel = 46,     // MediaPanelRecord
    IconReady = 47,
    StatusText = 48,           // value
    FormPasswordPrompt = 49,   // value
    SelectionModeChanged = 51, // heap byte (ByteCell)
    ContentSizeChanged = 54,
    ElementRequest = 55,       // ElementRequestRecord
    PluginRequest = 57,
    Tip = 58,                  // value
    MainFrameValue = 65,       // StringCell
    ThemeNoticeB = 66,
    ThemeNoticeE = 67,
    ThemeNoticeC = 68,
    WaitingFontWanted = 69,    // no page-waiting font set yet; the shell ignores it
    ImageViewerStep = 70,      // ImageStepRecord, to the context-menu view
    ViewedImageFailed = 72,    // ImageStepRecord (first three fields), to the context-menu view
    WndPage = 74,              // WndTargetRecord
    FreeCopyMenu = 75,         // FreeCopyMenuRecord
    FreeCopyMenuSizeWanted = 76, // the shell answers with the menu's size (engine command SetMenuSize)
    MainResponseReceived = 77, // DoubleCell: the main document loader's start time
    SelectionMenu = 78,        // IntCell, synchronous
    CanHandleAddress = 79,     // AddressQuery, synchronous
    AppItemEvent = 80,
    MyNaviResult = 82,         // value
    PageMode = 83,             // value
    ReaderHistory = 84,        // StringPair
    DocumentMode = 85,         // value
    PrereadReady = 86,
    ViewportScalesChanged = 88,
    Scrolled = 89,             // PointCell: scroll offset of the main frame view
    CommittedNewPage = 92,
    HomeTabChanged = 93,
    PageEvent = 94,
    BeforeBackForward = 95,
    CheckInputRect = 98,
    ScriptDialog = 99,         // DialogRecord, synchronous
    ZoomToRect = 100,          // RectCell in contents coordinates
    CreateMediaPlayer = 101,   // synchronous
    SaveImage = 103,           // SaveImageRecord, to the context-menu view
};
} // namespace wcmd

// Records (fields in order). Strings are engine strings (QString); a record
// goes with its command. For a synchronous command the sender keeps the
// record, the shell writes its answer into it, and the sender reads it after
// the send (unless the send was cancelled because the window closed: the
// bridge then deletes it once the shell lets go).

struct StringCell {
    QString text;
};

// Engine command 13, sent synchronously: five cells the engine allocates and
// fills, in this order: page address, page size text, link address, image
// address, text encoding. The sender deletes the cells and the record.
struct PagePropertiesRecord {
    StringCell* cells[5] = { nullptr, nullptr, nullptr, nullptr, nullptr };
};

struct IntCell {
    int value = 0;
};

struct ByteCell {
    uint8_t value = 0;
};

struct DoubleCell {
    double value = 0;
};

struct PointCell {
    QPoint point;
};

struct RectCell {
    QRect rect;
};

struct StringPair {
    QString first;
    QString second;
};

struct ProgressRecord {
    int64_t byteCount = 0;
    int kind = 0; // 1 started, 2 receiving, 3 finished, 5 and 6 for the loader's notifications 4 and 5
    float fraction = 0;
    QString text;
    uint8_t isResourceProgress = 0;
    // Resource records only.
    int value1 = 0;
    int value2 = 0;
    int total = 0;
    int done = 0;
};

struct TitleRecord {
    QString title;
    QString displayURL;
};

// Command 6: the shell stores the new tab's engine window in `result`.
struct NewWindowRequest {
    CWebView* result = nullptr;
    QString url; // may be null
    int flag = 0;
};

// Command 10: the keyboard's field, or its hiding (every field after
// `active` zero or empty).
struct InputMethodRecord {
    int type = 0; // 0 text, 1 password; 0 when hiding
    uint8_t active = 0;
    QRect rect;
    uint8_t password = 0;
    int multiLine = 0;
    QString value;
    int inputType = 0;
    int fontSize = 0;
    int leftPadding = 0;
    QString fontFamily;
};

// Command 13: a copy of a select list's popup. Command 41 names the popup by
// its id; a popup that is gone ignores it.
struct PopupRow {
    QString text;
    uint8_t type = 0; // 0 option, 1 group label, 2 separator
    uint8_t enabled = 1;
    uint8_t selected = 0;
};

struct PopupMenuRecord {
    QRect rect; // show: the element in window coordinates; hide: the popup's rectangle
    int popupId = 0;
    uint8_t show = 0;
    std::vector<PopupRow> rows;
    QRect popupRect; // where the popup goes, in window coordinates
    int itemHeight = 0;
    int visibleRows = 0;
    int focusedIndex = 0;
    uint8_t hasScrollbar = 0;
};

// One context-menu item as the shell gets it (a copy: the shell never reads
// engine objects).
struct ContextMenuItemCopy {
    int tag = 0;
    std::vector<QString> data;
    uint8_t enabled = 1;
    uint8_t checked = 0;
};

struct ContextMenuRecord {
    int x = 0;
    int y = 0;
    uint8_t flag = 0;
    std::vector<ContextMenuItemCopy> items;
    // The navigation slot under the touch (-1 without the navigation model).
    int naviSlot = -1;
    QString naviTitle;
    QString naviUrl;
};

struct DownloadRecord {
    int isPost = 0;
    QString url;
    QString referrer;
    QString contentDisposition;
    QString mimeType;
    QString textEncoding;
    QString postBody;
    int64_t expectedLength = 0;
};

struct ShellRequestRecord {
    int kind = 0;
    QString url;
    QString command;
    int argument = 0;
};

struct DialogResult {
    int accepted = 0;
    QString text;
};

// Command 99. The record owns its result, so a cancelled dialog leaves
// nothing behind on the sender's stack.
struct DialogRecord {
    int kind = 0; // 0 alert, 1 confirm, 2 prompt
    QString message;
    QString defaultText;
    std::unique_ptr<DialogResult> result; // null for an alert
};

struct ImageStepRecord {
    QString url;
    QImage image;        // may be null
    QByteArray encoded;  // empty from image stepping; the context menu passes the image's data
    CWebView* window = nullptr;
};

struct MediaPanelRecord {
    int cameraModel = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct WndTargetRecord {
    QString name;
    int value = 0;
};

struct ElementRequestRecord {
    int kind = 0;
    QString text;
};

struct FreeCopyMenuRecord {
    int x = 0;
    int y = 0;
    int offset = 0;
    uint8_t show = 0;
    uint8_t arrowFlag = 0;
};

// Command 79: the address, and the shell's answer: sent non-zero, which
// loads the address; the shell sets 0 when the engine must not load it.
struct AddressQuery {
    QString address;
    int answer = 1;
};

struct SaveImageRecord {
    QString url;
    QImage image;
    int flag = 0;
};

// Command 101 (no sender yet: the engine plays media itself).
struct MediaPlayerRequest {
};
