/*
 * Keeps one read-only table that ties each named command type to a printable name and the way
 * senders send it, and answers lookups from it. info() searches the table by numeric type, and
 * sentName() turns the sent column of a row into words. Nothing here sends or runs a command; the
 * rows only describe. It is all constant data, so both functions can be called from any thread
 * without a lock.
 */
#include "foundation/thread/EngineCommandIds.h"

namespace ecmd {

namespace {

// Short aliases keep the rows below narrow. Sent::Critical has none because a single row uses it.
constexpr Sent P = Sent::Posted;
constexpr Sent S = Sent::Synchronous;
constexpr Sent E = Sent::Either;

// The rows stand in ascending id order, but the lookup compares ids, so a row's position carries
// no meaning. The ids have gaps, so a type must not be used as an index here: PageInfo is type 13
// and sits in the eleventh row.
const Info kTable[] = {
    { EngineStart, "engineStart", S },
    { Shutdown, "shutdown", E },
    { PictureCommand, "pictureCommand", E },
    { DestroyWindow, "destroyWindow", Sent::Critical },
    { KeyEvent, "keyEvent", P },
    { TouchEvent, "touchEvent", P },
    { GoBack, "goBack", P },
    { GoForward, "goForward", P },
    { Reload, "reload", P },
    { LoadUrl, "loadUrl", P },
    { PageInfo, "pageInfo", S },
    { SetLayoutStyle, "setLayoutStyle", E },
    { CompanionFrameView, "companionFrameView", E },
    { StopLoading, "stopLoading", P },
    { SetViewRect, "setViewRect", S },
    { RenderPicture, "renderPicture", E },
    { ResetViewPosition, "resetViewPosition", E },
    { InitPage, "initPage", S },
    { ZoomStep, "zoomStep", E },
    { SetZoom, "setZoom", E },
    { SavePage, "savePage", E },
    { SaveImage, "saveImage", E },
    { ClearCookies, "clearCookies", P },
    { ClearCaches, "clearCaches", P },
    { ClearPluginData, "clearPluginData", E },
    { ClearIcons, "clearIcons", P },
    { InsertText, "insertText", E },
    { SetMarkedText, "setMarkedText", E },
    { SetFieldText, "setFieldText", S },
    { ApplySettings, "applySettings", P },
    { SaveSettings, "saveSettings", E },
    { ChoosePopupRow, "choosePopupRow", P },
    { PostSelectedText, "postSelectedText", E },
    { PostTrimmedSelection, "postTrimmedSelection", E },
    { OpenSelectionAsUrl, "openSelectionAsUrl", P },
    { SearchSelection, "searchSelection", P },
    { CopySelectedText, "copySelectedText", P },
    { CopyFocusedAddress, "copyFocusedAddress", E },
    { CopyFocusedLinkText, "copyFocusedLinkText", E },
    { CopyCurrentUrl, "copyCurrentUrl", E },
    { ReplaceFocusedText, "replaceFocusedText", E },
    { ContextMenuItem, "contextMenuItem", P },
    { HttpStart, "httpStart", E },
    { HttpCancel, "httpCancel", E },
    { FindInPage, "findInPage", E },
    { ClearFindHighlight, "clearFindHighlight", E },
    { LoadData, "loadData", E },
    { ExtAnswer, "extAnswer", E },
    { ClearFocus, "clearFocus", E },
    { ReevaluateSelection, "reevaluateSelection", E },
    { SetSelectionHandleImages, "setSelectionHandleImages", E },
    { SetContentImages, "setContentImages", E },
    { ApplyActiveColours, "applyActiveColours", P },
    { SetVisible, "setVisible", P },
    { LoadLocalPage, "loadLocalPage", E },
    { ApplyThemeColours, "applyThemeColours", E },
    { FileChosen, "fileChosen", P },
    { UpdateFrameViewRects, "updateFrameViewRects", E },
    { SetActive, "setActive", P },
    { HandleAdDiv, "handleAdDiv", E },
    { HandleLinkClick, "handleLinkClick", E },
    { SetFormAutoFillOption, "setFormAutoFillOption", P },
    { AnswerElementRequest, "answerElementRequest", E },
    { ClearFormAutoFill, "clearFormAutoFill", P },
    { UnloadIfMemoryLow, "unloadIfMemoryLow", E },
    { LoadWndPage, "loadWndPage", E },
    { ScrollToPoint, "scrollToPoint", E },
    { FocusFirstElement, "focusFirstElement", E },
    { SetFormControlImages, "setFormControlImages", E },
    { SetMagnifierImages, "setMagnifierImages", E },
    { SetLocatorImage, "setLocatorImage", E },
    { SetWaitingAnimationValues, "setWaitingAnimationValues", E },
    { StepImageForward, "stepImageForward", E },
    { StepImageBackward, "stepImageBackward", E },
    { SetSmartReaderEnabled, "setSmartReaderEnabled", P },
    { ClearHistory, "clearHistory", E },
    { SetMenuSize, "setMenuSize", P },
    { MyNaviCommand, "myNaviCommand", S },
    { ServerData, "serverData", P },
    { RemoveHomeTabOfPage, "removeHomeTabOfPage", P },
    { SelectHomeTab, "selectHomeTab", E },
    { SelectHomeTabKeep, "selectHomeTabKeep", E },
    { IsPrereadPage, "isPrereadPage", E },
    { ReleaseMemory, "releaseMemory", E },
    { PurgeMemory, "purgeMemory", P },
    { MyNaviSnapshot, "myNaviSnapshot", S },
    { ComputeInputRect, "computeInputRect", P },
    { SubmitFormPost, "submitFormPost", E },
};

} // namespace

// A linear scan in which the first matching row wins, so a second row with the same id would never
// be found. The result points into static storage: callers may keep it and must not free it.
const Info* info(uint32_t type)
{
    for (const Info& row : kTable) {
        if (row.id == type)
            return &row;
    }
    // Reached for gaps between the ids as well as for numbers past the last one. info(7), for
    // example, passes the rows for 6 and 8 without a match, so callers must test for null.
    return nullptr;
}

const char* sentName(Sent sent)
{
    // There is no default label, so a compiler that checks enum switches can warn when a Sent
    // value is added without a text here.
    switch (sent) {
    case Sent::Posted: return "posted";
    case Sent::Synchronous: return "synchronous";
    case Sent::Critical: return "critical";
    case Sent::Either: return "posted or synchronous";
    }
    // Only a value outside the four enumerators gets here; the result is still a valid string, so
    // callers can print it without a null test.
    return "";
}

} // namespace ecmd
