/*
 * Sends touch and key records to an engine window and checks what the page's scripts saw and what
 * the window's view state remembers. The pages append to a window.log array, which a test clears,
 * fills by sending events and then reads back. A touch goes to the page's touch handlers when the
 * page listens; one that is not consumed turns into mouse events. The listening flag, the touch
 * phase and the consumed-move flag carry over from one event to the next, so gestures are sent as
 * down, moves and up, in that order.
 */
#include "tests/port/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace viewtest;

namespace {

// Records where the page saw touches and mouse events.
const QString kInputPage = QStringLiteral(
    "<body style='margin:0'><div style='height:3000px'></div>"
    "<input id=field style='position:absolute;left:10px;top:10px;width:200px;height:30px;padding:4px;border:2px solid;box-sizing:content-box'>"
    "<div id=low style='position:absolute;left:0;top:2500px;width:300px;height:300px'></div>"
    "<script>"
    "window.log = [];"
    "document.addEventListener('mousedown', function (e) { log.push('down ' + e.pageX + ',' + e.pageY); });"
    "document.addEventListener('mouseup', function (e) { log.push('up ' + e.pageX + ',' + e.pageY); });"
    "document.getElementById('low').addEventListener('touchstart', function (e) {"
    "  log.push('touchstart ' + e.touches[0].pageY); });"
    "document.getElementById('low').addEventListener('touchmove', function (e) {"
    "  log.push('touchmove'); e.preventDefault(); });"
    "</script></body>");

class InputEvents : public ViewTest {
protected:
    QStringList log(CWebView* window) { return eval(window, "window.log").toStringList(); }
    // This also creates the array on a page that has none, such as the "markup without scripts"
    // one, whose handler would otherwise have nothing to push to.
    void clearLog(CWebView* window) { eval(window, "window.log = []"); }
};

TEST_F(InputEvents, ATapUpWithin15PointsSnapsToTheDownPoint)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, kInputPage));
    struct Case {
        int dx;
        const char* up;
    };
    // The limit is inclusive: an up at 415 is reported at the down point, 400, while one at 416
    // keeps its own place.
    const Case cases[] = {
        { 15, "up 400,400" },
        { 16, "up 416,400" },
    };
    for (const Case& c : cases) {
        clearLog(window);
        // The point lies outside both the field and the #low box, so no touch handler takes the
        // tap and it arrives as mouse events.
        touch(window, EngineEventRecord::TouchDown, QPoint(400, 400));
        touch(window, EngineEventRecord::TouchUp, QPoint(400 + c.dx, 400));
        EXPECT_EQ(log(window), QStringList({ "down 400,400", c.up })) << c.dx;
    }
}

TEST_F(InputEvents, DownAtMinusOneClearsTheFocusAndSendsNothing)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, kInputPage));
    eval(window, "document.getElementById('field').focus()");
    // Makes sure the field really had the focus; otherwise the check after the touch would pass
    // without anything being cleared.
    ASSERT_EQ(eval(window, "document.activeElement.id").toString(), "field");
    clearLog(window);
    touch(window, EngineEventRecord::TouchDown, QPoint(-1, -1));
    EXPECT_NE(eval(window, "document.activeElement.id").toString(), "field");
    EXPECT_TRUE(log(window).isEmpty());
}

TEST_F(InputEvents, TouchesReachHandlersFarBelowTheScreen)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, kInputPage));
    clearLog(window);
    // The #low box spans y 2500 to 2800, so this point and the move to 2620 both fall inside it.
    touch(window, EngineEventRecord::TouchDown, QPoint(100, 2600));
    EXPECT_EQ(log(window).value(0), "touchstart 2600");
    // A move the page consumes sets phase 3.
    touch(window, EngineEventRecord::LongPress, QPoint(100, 2620));
    // The LongPress record reaches the page as a touchmove, and the handler's preventDefault() is
    // what marks the move as consumed.
    EXPECT_EQ(window->viewState().touchPhase, 3);
    EXPECT_TRUE(window->viewState().touchMoveConsumed);
    EXPECT_TRUE(log(window).contains("touchmove"));
    // A touch elsewhere is not consumed: its move becomes a pointer move.
    touch(window, EngineEventRecord::TouchUp, QPoint(100, 2620));
    // The up before this ends the consumed gesture. The new point is right of the box, which is
    // 300 wide, and far above it, so no handler prevents the move and the phase is 1 instead of 3.
    touch(window, EngineEventRecord::TouchDown, QPoint(500, 100));
    touch(window, EngineEventRecord::LongPress, QPoint(500, 110));
    EXPECT_EQ(window->viewState().touchPhase, 1);

    // Starts as true so that the false expected below can only come from the call. The point would
    // hit the #low box, so it is the event type 8192 that goes unanswered.
    bool answered = true;
    onEngine([&] { answered = window->view().dispatchTouchEvent(8192, QPoint(100, 2600)); });
    EXPECT_FALSE(answered);
}

// Touches reach the page only while it listens to them, however it added its
// listener; a page that never listened gets only mouse events.
TEST_F(InputEvents, TouchesReachOnlyAPageThatListens)
{
    CWebView* window = openLaidOut();
    // With the body's margin at 0 the box covers 0 to 300 both ways, so the touches at (100, 100)
    // land on it.
    const QString box = "<script>window.log = [];</script><div id=t style='width:300px;height:300px'></div>";
    const QString logTouch = "function () { log.push('touchstart'); }";
    struct Case {
        const char* name;
        QString page;
        bool listens;
    } cases[] = {
        { "none", box + "<script>document.addEventListener('mousedown', function () { log.push('down'); });</script>", false },
        { "element", box + "<script>document.getElementById('t').addEventListener('touchstart', " + logTouch + ");</script>", true },
        { "window", box + "<script>window.addEventListener('touchstart', " + logTouch + ", { capture: true });</script>", true },
        { "property", box + "<script>document.getElementById('t').ontouchstart = " + logTouch + ";</script>", true },
        { "markup", "<script>window.log = [];</script><div ontouchstart=\"log.push('touchstart')\" style='width:300px;height:300px'></div>", true },
        { "markup without scripts", "<div ontouchstart=\"log.push('touchstart')\" style='width:300px;height:300px'></div>", true },
        { "added later", box + "<script>setTimeout(function () { document.getElementById('t').outerHTML ="
                                 " \"<div ontouchstart=\\\"log.push('touchstart')\\\" style='width:300px;height:300px'></div>\"; }, 0);</script>", true },
        { "other types only", box + "<script>document.addEventListener('click', function () {});</script>", false },
    };
    // All cases load into one window, so the flag must follow each new page in both directions:
    // the last case, without touch listeners, comes after several pages that listened.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(window, "<body style='margin:0'>" + c.page + "</body>"));
        // A listener added after the load is told on a later turn.
        onEngine([&] { serveEngineUntil([&] { return window->viewState().needsTouchEvents == c.listens; }, 2000); });
        // Checked again because the wait above may also end by reaching its limit of 2000.
        EXPECT_EQ(window->viewState().needsTouchEvents, c.listens);
        clearLog(window);
        touch(window, EngineEventRecord::TouchDown, QPoint(100, 100));
        touch(window, EngineEventRecord::TouchUp, QPoint(100, 100));
        // Looks for the one entry instead of comparing the whole log, since mouse events may be
        // logged as well: the "none" page records a "down".
        EXPECT_EQ(log(window).contains("touchstart"), c.listens);
    }
}

// A page that takes its last touch listener away stops listening, and the
// consumed move it left behind is forgotten; a frame's listener counts.
TEST_F(InputEvents, ThePageStopsListeningWhenItsLastTouchListenerGoes)
{
    CWebView* window = openLaidOut();
    // Adding the same function twice for one type and capture setting registers it once, so a
    // single removal is enough. The ontouchstart property is a separate, second registration.
    const QString page = "<body style='margin:0'><script>window.log = [];"
        "var f = function (e) { log.push(e.type); e.preventDefault(); };"
        "document.addEventListener('touchmove', f); document.addEventListener('touchmove', f);"
        "document.body.ontouchstart = f;</script></body>";
    // In the last case the removal names the capturing listener, which was never added, so the
    // touchmove listener stays and the page still listens although the property is gone.
    struct Case {
        const char* name;
        const char* removal;
        bool listens;
    } cases[] = {
        { "one of two kinds", "document.removeEventListener('touchmove', f)", true },
        { "both", "document.removeEventListener('touchmove', f); document.body.ontouchstart = null", false },
        { "the other capture", "document.removeEventListener('touchmove', f, true); document.body.ontouchstart = null", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(window, page));
        ASSERT_TRUE(window->viewState().needsTouchEvents);
        touch(window, EngineEventRecord::TouchDown, QPoint(100, 100));
        touch(window, EngineEventRecord::LongPress, QPoint(100, 130));
        // The move has to be consumed before the removal; without that, finding the flag false
        // afterwards would prove nothing.
        ASSERT_TRUE(window->viewState().touchMoveConsumed);
        eval(window, c.removal);
        EXPECT_EQ(window->viewState().needsTouchEvents, c.listens);
        EXPECT_EQ(window->viewState().touchMoveConsumed, c.listens);
        // Ends the gesture so that the next case starts from a fresh down.
        touch(window, EngineEventRecord::TouchUp, QPoint(100, 130));
    }

    // The main document has no touch listener of its own; the flag can only come from the frame,
    // whose document may finish later, hence the wait.
    ASSERT_TRUE(load(window, "<iframe src=\"data:text/html,<script>addEventListener('touchend', function () {});</script>\"></iframe>"));
    EXPECT_TRUE(pumpMainUntil([&] { return window->viewState().needsTouchEvents; }));
    ASSERT_TRUE(load(window, "<p>plain</p>"));
    EXPECT_FALSE(window->viewState().needsTouchEvents);
}

// While the shell scrolls every touch is the scroll's. While it paints or
// waits for an answer only moves are dropped: the ends of a tap still arrive.
TEST_F(InputEvents, BusyShellsDropMovesButKeepTapsUnlessScrolling)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, kInputPage));
    // The page logs no moves by itself. With this listener the Move and the LongPress record each
    // give one "move", which is why the case without a flag expects two.
    eval(window, "document.addEventListener('mousemove', function (e) { log.push('move'); });");
    const QStringList tap { "down 400,400", "up 400,400" };
    // The first case sets no flag and is the yardstick: painting and waiting for an answer lose
    // just the two moves, scrolling loses the whole gesture.
    struct Case {
        uint32_t flag;
        QStringList seen;
    } cases[] = {
        { 0, { "down 400,400", "move", "move", "up 400,400" } },
        { CoreThreadContext::PaintingFlag, tap },
        { CoreThreadContext::SyncCommandFlag, tap },
        { CoreThreadContext::ScrollingFlag, {} },
    };
    for (const Case& c : cases) {
        clearLog(window);
        CoreThreadContext::instance().setFlags(c.flag);
        touch(window, EngineEventRecord::TouchDown, QPoint(400, 400));
        touch(window, EngineEventRecord::Move, QPoint(400, 410));
        touch(window, EngineEventRecord::LongPress, QPoint(400, 420));
        touch(window, EngineEventRecord::TouchUp, QPoint(400, 400));
        // The flags live in a process-wide object and would otherwise carry over into the next
        // case and into later tests.
        CoreThreadContext::instance().clearFlags(c.flag);
        EXPECT_EQ(log(window), c.seen) << c.flag;
    }
}

TEST_F(InputEvents, KeysGoToTheFocusedField)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, kInputPage));
    eval(window, "document.getElementById('field').focus()");
    // Code 8 is backspace: "h" and "i" give "hi", the backspace leaves "h", and "o" makes "ho".
    for (int code : { int('h'), int('i'), 8, int('o') }) {
        for (int type : { int(EngineKeyEvent::KeyDown), int(EngineKeyEvent::KeyUp) })
            EngineCommandQueue::instance().post(command(window, 5, new EngineKeyEvent(type, code, 0, 0, 0)));
    }
    // Posting only queues the commands, so the engine must work through them before the field is
    // read.
    settle();
    EXPECT_EQ(eval(window, "document.getElementById('field').value").toString(), "ho");
    EXPECT_EQ(window->viewState().lastKey.keyCode, 'o');
}

TEST_F(InputEvents, FocusedFieldTextAndRectangle)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, kInputPage));
    eval(window, "document.getElementById('field').focus();"
                 "document.getElementById('field').addEventListener('input', function () { log.push('input'); });");
    // Quotes of both kinds and a line break would spoil the text if it were pasted unescaped into
    // a script. A single-line input drops line breaks from its value, so the two lines are
    // expected joined with nothing between them.
    auto* text = new FocusedTextRequest { QStringLiteral("a \"quoted\" text\n'and' more") };
    EngineCommandQueue::instance().post(command(window, 56, text));
    settle();
    EXPECT_EQ(eval(window, "document.getElementById('field').value").toString(), "a \"quoted\" text'and' more");
    // The input event must fire too, so that page scripts notice the new text as they would notice
    // typing.
    EXPECT_TRUE(log(window).contains("input"));

    // The field's box less padding (4) and border (2) on each side.
    QRect rect;
    onEngine([&] { rect = window->view().inputRect(); });
    // The box starts at 10, and 2 of border plus 4 of padding put the content at 16. The field is
    // content-box, so its 200 by 30 already leaves out both and stays as it is.
    EXPECT_EQ(rect, QRect(16, 16, 200, 30));
    // Empties the shell's record so that the count below covers command 115 alone.
    shell.clear();
    post(window, 115);
    settle();
    EXPECT_EQ(shell.count(wcmd::CheckInputRect), 1);

    // Takes the focus away from the field, which has held it since the start of the test.
    post(window, 67);
    settle();
    EXPECT_NE(eval(window, "document.activeElement.id").toString(), "field");
}

} // namespace
