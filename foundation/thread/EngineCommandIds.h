#pragma once
#include <cstdint>

// Engine commands: the types that records from the main thread (and the
// engine's own services) carry to the engine thread, one name each. The
// values are fixed; senders and registrations use the names, never numbers.
// Which operation runs is registered at start-up (EngineCommandTable); how
// senders send each type is the one table in EngineCommandIds.cpp.
namespace ecmd {
enum Id : uint32_t {
    EngineStart = 0,
    Shutdown = 1,
    PictureCommand = 3,
    DestroyWindow = 4,
    KeyEvent = 5,
    TouchEvent = 6,
    GoBack = 8,
    GoForward = 9,
    Reload = 10,
    LoadUrl = 11,
    PageInfo = 13,
    SetLayoutStyle = 14,
    CompanionFrameView = 15,
    StopLoading = 16,
    SetViewRect = 17,
    RenderPicture = 18,
    ResetViewPosition = 19,
    InitPage = 20,
    ZoomStep = 21,
    SetZoom = 22,
    SavePage = 24,
    SaveImage = 25,
    ClearCookies = 26,
    ClearCaches = 27,
    ClearPluginData = 28,
    ClearIcons = 29,
    InsertText = 32,
    SetMarkedText = 33,
    SetFieldText = 34,
    ApplySettings = 39,
    SaveSettings = 40,
    ChoosePopupRow = 41,
    PostSelectedText = 48,
    PostTrimmedSelection = 49,
    OpenSelectionAsUrl = 50,
    SearchSelection = 51,
    CopySelectedText = 52,
    CopyFocusedAddress = 53,
    CopyFocusedLinkText = 54,
    CopyCurrentUrl = 55,
    ReplaceFocusedText = 56,
    ContextMenuItem = 58,
    HttpStart = 60,
    HttpCancel = 61,
    FindInPage = 62,
    ClearFindHighlight = 63,
    LoadData = 64,
    ExtAnswer = 65,
    ClearFocus = 67,
    ReevaluateSelection = 68,
    SetSelectionHandleImages = 69,
    SetContentImages = 70,
    ApplyActiveColours = 71,
    SetVisible = 72,
    LoadLocalPage = 77,
    ApplyThemeColours = 79,
    FileChosen = 80,
    UpdateFrameViewRects = 81,
    SetActive = 82,
    HandleAdDiv = 85,
    HandleLinkClick = 86,
    SetFormAutoFillOption = 87,
    AnswerElementRequest = 88,
    ClearFormAutoFill = 89,
    UnloadIfMemoryLow = 90,
    LoadWndPage = 92,
    ScrollToPoint = 93,
    FocusFirstElement = 94,
    SetFormControlImages = 95,
    SetMagnifierImages = 96,
    SetLocatorImage = 97,
    SetWaitingAnimationValues = 98,
    StepImageForward = 100,
    StepImageBackward = 101,
    SetSmartReaderEnabled = 102,
    ClearHistory = 103,
    SetMenuSize = 104,
    MyNaviCommand = 105,
    ServerData = 106,
    RemoveHomeTabOfPage = 107,
    SelectHomeTab = 108,
    SelectHomeTabKeep = 109,
    IsPrereadPage = 110,
    ReleaseMemory = 111,
    PurgeMemory = 112,
    // The navigation model as the shell reads it (a snapshot, no window).
    MyNaviSnapshot = 113,
    ComputeInputRect = 115,
    SubmitFormPost = 116,
};

// How senders send a type.
enum class Sent : uint8_t {
    Posted,      // fire and forget
    Synchronous, // the sender waits (re-entrantly) for the operation
    Critical,    // the critical send that destroys a window
    Either,      // each sender chooses
};

struct Info {
    Id id;
    const char* name;
    Sent sent;
};

// The row of a type, or null for a type without a name.
const Info* info(uint32_t type);
// How a row is sent, as logs and traces print it.
const char* sentName(Sent sent);
} // namespace ecmd
