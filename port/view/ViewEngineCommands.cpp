/*
 * Connects numbered engine commands to calls on the target window's WindowView. At start-up
 * registerViewEngineCommands hands the rows of a static table to the port's command table. A run
 * function later gets the EngineCommand, unpacks its payload as a struct or as a small number, and
 * forwards it to the view. Keys and touches first pass dropsInput, which reads the core context's
 * activity flags. For a struct payload, the type the run function casts to and the type its row
 * deletes have to be the same.
 */
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/EngineEvents.h"
#include "port/view/ViewCommands.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"
#include "port/window/PortEngineCommands.h"
#include "port/window/WindowCommands.h"

namespace {

// The cast is not checked: T must be the type the sender allocated for this command number.
template<typename T>
T& payloadOf(EngineCommand& c)
{
    return *static_cast<T*>(c.payload);
}

// For commands that carry a number in the payload field itself. Nothing is allocated, so their
// rows have no delete function.
int value(const EngineCommand& c)
{
    return int(valueOfPayload(c.payload));
}

// While the shell scrolls, input belongs to the scroll and is dropped. While a
// tile paints or the shell waits for an answer only moves are dropped, as the
// next move follows: a dropped key, tap end or keyboard hide was lost for good.
bool dropsInput(EngineCommand& c)
{
    // Read once, so both tests below judge the same state.
    const uint32_t flags = CoreThreadContext::instance().flags();
    if (flags & CoreThreadContext::ScrollingFlag)
        return true;
    if (!(flags & (CoreThreadContext::PaintingFlag | CoreThreadContext::SyncCommandFlag)))
        return false;
    // 6 is the touch command. The type is tested before the cast because a key command holds an
    // EngineKeyEvent instead.
    if (c.type != 6)
        return false;
    const EngineEventRecord& r = payloadOf<EngineEventRecord>(c);
    // A LongPress without its flag is a drag to handleTouchEvent, so it counts as a move; with the
    // flag it goes through.
    return r.type == EngineEventRecord::Move || (r.type == EngineEventRecord::LongPress && !(r.flags & EngineEventRecord::LongPressFlag));
}

int runKey(EngineCommand& c)
{
    // A dropped key returns 1 like a handled one, so the result does not tell the sender of the
    // drop. Touches do the same.
    if (!dropsInput(c))
        c.window->view().handleKeyEvent(payloadOf<EngineKeyEvent>(c));
    return 1;
}

int runTouch(EngineCommand& c)
{
    if (!dropsInput(c))
        c.window->view().handleTouchEvent(payloadOf<EngineEventRecord>(c));
    return 1;
}

int runCompanion(EngineCommand& c)
{
    c.window->view().passToCompanionFrameView(value(c));
    return 1;
}

int runViewRect(EngineCommand& c)
{
    c.window->view().setViewRect(payloadOf<ViewRectRequest>(c).rect);
    return 1;
}

int runRenderPicture(EngineCommand& c)
{
    // The one result here that depends on the view: 0 without a page, in an inactive window or
    // without the one-pixel context.
    return c.window->view().renderPicture(payloadOf<ViewRectRequest>(c).rect, c.sync) ? 1 : 0;
}

int runResetPosition(EngineCommand& c)
{
    c.window->view().resetViewPosition(value(c) != 0);
    return 1;
}

int runZoomStep(EngineCommand& c)
{
    c.window->view().zoomStep(value(c));
    return 1;
}

int runSetZoom(EngineCommand& c)
{
    const ZoomRequest& z = payloadOf<ZoomRequest>(c);
    c.window->view().setZoom(z.zoom, z.flag);
    return 1;
}

int runReplaceText(EngineCommand& c)
{
    c.window->view().replaceFocusedText(payloadOf<FocusedTextRequest>(c).text);
    return 1;
}

int runClearFocus(EngineCommand& c)
{
    c.window->view().clearFocus();
    return 1;
}

int runReevaluate(EngineCommand& c)
{
    c.window->view().reevaluateSelection();
    return 1;
}

int runFrameViewRects(EngineCommand& c)
{
    c.window->view().updateFrameViewRects();
    return 1;
}

int runScrollToPoint(EngineCommand& c)
{
    c.window->view().scrollToPoint(payloadOf<ScrollRequest>(c).delta);
    return 1;
}

int runFocusFirst(EngineCommand& c)
{
    c.window->view().focusFirstElement();
    return 1;
}

int runInputRect(EngineCommand& c)
{
    // The code 100 makes computeInputRect also raise the checkInputRect event after it has
    // measured.
    c.window->view().computeInputRect(true, 100);
    return 1;
}

struct Row {
    uint32_t type;
    EngineCommandEntry entry;
};

const Row kRows[] = {
    { ecmd::KeyEvent, { "keyEvent", true, true, PayloadRule::Freed, runKey, deletePayload<EngineKeyEvent> } },
    { ecmd::TouchEvent, { "touchEvent", true, true, PayloadRule::Freed, runTouch, deletePayload<EngineEventRecord> } },
    { ecmd::CompanionFrameView, { "companionFrameView", true, false, PayloadRule::Value, runCompanion, nullptr } },
    { ecmd::SetViewRect, { "setViewRect", true, true, PayloadRule::Freed, runViewRect, deletePayload<ViewRectRequest> } },
    { ecmd::RenderPicture, { "renderPicture", true, true, PayloadRule::Freed, runRenderPicture, deletePayload<ViewRectRequest> } },
    { ecmd::ResetViewPosition, { "resetViewPosition", true, false, PayloadRule::Value, runResetPosition, nullptr } },
    { ecmd::ZoomStep, { "zoomStep", true, false, PayloadRule::Value, runZoomStep, nullptr } },
    { ecmd::SetZoom, { "setZoom", true, true, PayloadRule::Freed, runSetZoom, deletePayload<ZoomRequest> } },
    { ecmd::ReplaceFocusedText, { "replaceFocusedText", true, true, PayloadRule::Freed, runReplaceText, deletePayload<FocusedTextRequest> } },
    { ecmd::ClearFocus, { "clearFocus", true, false, PayloadRule::Value, runClearFocus, nullptr } },
    { ecmd::ReevaluateSelection, { "reevaluateSelection", true, false, PayloadRule::Value, runReevaluate, nullptr } },
    { ecmd::UpdateFrameViewRects, { "updateFrameViewRects", true, false, PayloadRule::Value, runFrameViewRects, nullptr } },
    { ecmd::ScrollToPoint, { "scrollToPoint", true, true, PayloadRule::Freed, runScrollToPoint, deletePayload<ScrollRequest> } },
    { ecmd::FocusFirstElement, { "focusFirstElement", true, false, PayloadRule::Value, runFocusFirst, nullptr } },
    { ecmd::ComputeInputRect, { "computeInputRect", true, false, PayloadRule::Value, runInputRect, nullptr } },
};

} // namespace

void registerViewEngineCommands()
{
    // Passes the address of the entry; kRows has static storage, so that address holds as long as
    // the program runs.
    for (const Row& row : kRows)
        registerPortCommand(row.type, &row.entry);
}
