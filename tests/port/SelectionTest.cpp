/*
 * Checks text selection in a web view, from the placement arithmetic of its copy menu up to
 * painted handles, lens and touch drags. The first two tests call static functions; the rest open
 * a fixed page, select text, drive the selection controller by direct calls or posted commands,
 * and judge it by its state, the page's selection, painted pixels and counts of numbered wrapper
 * messages. Clock, scale, built-in pictures and reported menu size are shared state, which the
 * fixture sets before each of those tests. Timers depend on advance, and a test settles or
 * advances before it counts messages.
 */
#include "engine/page/DocumentScript.h"
#include "port/fieldinput/WindowFieldInput.h"
#include "port/pagefeatures/WindowPageFeatures.h"
#include "engine/style/BuiltinImageStore.h"
#include "foundation/thread/CoreThreadContext.h"
#include "platform/core/Clock.h"
#include "port/selection/CopyMenuPlacement.h"
#include "port/window/PortEngineCommands.h"
#include "port/selection/SelectionUtils.h"
#include "port/selection/TouchSelection.h"
#include "foundation/thread/EngineEvents.h"
#include "tests/port/PortTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace porttest;

// Visible area 0,0 768×1000: g = 50; menu 300×100 unless given.
TEST(CopyMenuPlacement, Table)
{
    // The text in what labels a failure. The offset is the arrow's distance from the menu's left
    // edge, or -1 where the menu needs no shift. Only the two rows that expect no menu set posted
    // to false.
    struct Case {
        const char* what;
        bool reported;
        QRect start, end;
        int top, bottom;
        int x, y, offset, below;
        bool posted = true;
    };
    const QRect v(0, 0, 768, 1000);
    // With the gap of 50, room above gives y = 400 - 50 = 350, and room only below gives 140 + 50
    // = 190. The middle of the carets gives x: (100 + 200) / 2 = 150, where a menu 300 wide just
    // fits. At x = 30 it would start at -120; held at 0, its arrow sits at 30. At x = 734 it is
    // held at 768 - 300 = 468, and 734 - 468 = 266. A start caret at -200 counts as 0, so the
    // middle is 50.
    const Case cases[] = {
        { "no size: centred", false, QRect(100, 400, 1, 20), QRect(200, 400, 1, 20), 400, 420, 384, 350, -1, 0 },
        { "room above", true, QRect(100, 400, 1, 20), QRect(200, 400, 1, 20), 400, 420, 150, 350, -1, 0 },
        { "only below", true, QRect(100, 100, 1, 20), QRect(200, 120, 1, 20), 100, 140, 150, 190, -1, 1 },
        { "neither", true, QRect(100, 100, 1, 20), QRect(200, 880, 1, 20), 100, 900, 150, 500, -1, 0 },
        { "above the view", true, QRect(100, -80, 1, 20), QRect(200, -60, 1, 20), -80, -40, 0, 0, 0, 0, false },
        { "below the view", true, QRect(100, 1001, 1, 20), QRect(200, 1010, 1, 20), 1001, 1030, 0, 0, 0, 0, false },
        { "left edge arrow", true, QRect(0, 400, 1, 20), QRect(60, 400, 1, 20), 400, 420, 30, 350, 30, 0 },
        { "right edge arrow", true, QRect(700, 400, 1, 20), QRect(767, 400, 1, 20), 400, 420, 734, 350, 266, 0 },
        { "clipped to the view", true, QRect(-200, 400, 1, 20), QRect(100, 400, 1, 20), 400, 420, 50, 350, 50, 0 },
    };
    for (const Case& c : cases) {
        CopyMenuInputs in;
        in.visible = v;
        in.menu = QSize(300, 100);
        in.sizeReported = c.reported;
        in.range = true;
        in.startCaret = c.start;
        in.endCaret = c.end;
        in.firstLineTop = c.top;
        in.lastLineBottom = c.bottom;
        const auto placed = placeCopyMenu(in);
        // A wrong presence ends the whole table, because the checks below dereference the result;
        // a row that rightly yields no menu is done after this check.
        ASSERT_EQ(placed.has_value(), c.posted) << c.what;
        if (!placed)
            continue;
        EXPECT_EQ(placed->x, c.x) << c.what;
        EXPECT_EQ(placed->y, c.y) << c.what;
        EXPECT_EQ(placed->offset, c.offset) << c.what;
        EXPECT_EQ(placed->arrowFlag, c.below) << c.what;
        EXPECT_EQ(placed->show, 1) << c.what;
    }
}

TEST(SelectionUtilsStatic, MagnificationAndMenuSize)
{
    // A second argument of zero or below gives the neutral factor 1. So does 80 against 90, while
    // 10 gives about 4.
    EXPECT_DOUBLE_EQ(SelectionUtils::magnification(90, 0), 1.0);
    EXPECT_DOUBLE_EQ(SelectionUtils::magnification(90, -3), 1.0);
    EXPECT_NEAR(SelectionUtils::magnification(90, 10), 4.0005, 1e-9);
    EXPECT_DOUBLE_EQ(SelectionUtils::magnification(90, 80), 1.0);
    // A width of 0 does not count as a reported size, so the fallback of 300 by 100 holds. A
    // usable size grows by 20 each way: 200 by 40 becomes 220 by 60.
    CWebView::setFreeCopyMenuSize(QSize(0, 40));
    EXPECT_EQ(SelectionUtils::copyMenuSize(), QSize(300, 100));
    CWebView::setFreeCopyMenuSize(QSize(200, 40));
    EXPECT_EQ(SelectionUtils::copyMenuSize(), QSize(220, 60));
    // The size is static state, so the empty QSize brings back the unreported case for whichever
    // test runs next.
    CWebView::setFreeCopyMenuSize(QSize());
}

// A new QImage has undefined pixels until it is filled. The format has an alpha channel, which the
// transparent lens picture needs.
QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Geometry the tests lean on: the paragraph starts 100 from the left and 300 from the top, with
// "hello" at offsets 0 to 5 and "world" at 6 to 11. The div is 100 high around 1000 of content, so
// it can scroll, and the point 600,600 lies on empty page.
const char kPage[] =
    "<body style='margin:0;font:20px monospace'>"
    "<p id=p style='margin:300px 0 0 100px'>hello world here</p>"
    "<div id=d style='overflow:auto;height:100px;width:300px;margin-top:100px'>"
    "<div style='height:1000px'><span id=s>scrolled text</span></div></div>"
    "<input id=f value='field text' style='font:20px monospace'></body>";

// Makes selection measurable: timers follow a clock the test moves, and the built-in pictures are
// plain colours of known size. Pictures and scale are saved in SetUp and put back in TearDown.
class Selection : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        platform::Clock::useTestClock();
        onEngine([&] {
            // Scale 1 lets script rectangles, touch points and image pixels be compared without
            // conversion.
            m_scale = CoreThreadContext::instance().scale();
            CoreThreadContext::instance().setScale(1);
            BuiltinImageStore& store = BuiltinImageStore::instance();
            // TearDown reads the saved pictures back by index, so its slot list must keep this
            // order, and saving must come before the first setImage.
            for (int slot : { int(BuiltinImageStore::SelectionHandleStart), int(BuiltinImageStore::SelectionHandleEnd),
                     int(BuiltinImageStore::Magnifier), int(BuiltinImageStore::Locator) })
                m_saved.push_back(store.image(slot));
            store.setImage(BuiltinImageStore::SelectionHandleStart, solid(QSize(20, 30), Qt::red));
            store.setImage(BuiltinImageStore::SelectionHandleEnd, solid(QSize(20, 30), Qt::green));
            // A frame only: the lens content shows through.
            QImage lens = solid(QSize(167, 91), Qt::transparent);
            store.setImage(BuiltinImageStore::Magnifier, lens);
            store.setImage(BuiltinImageStore::Locator, solid(QSize(10, 10), Qt::magenta));
        });
        // A size left by an earlier test would keep the controller from asking for one.
        CWebView::setFreeCopyMenuSize(QSize());
    }
    void TearDown() override
    {
        onEngine([&] {
            BuiltinImageStore& store = BuiltinImageStore::instance();
            int i = 0;
            for (int slot : { int(BuiltinImageStore::SelectionHandleStart), int(BuiltinImageStore::SelectionHandleEnd),
                     int(BuiltinImageStore::Magnifier), int(BuiltinImageStore::Locator) })
                store.setImage(slot, m_saved[size_t(i++)]);
            CoreThreadContext::instance().setScale(m_scale);
        });
        // The base teardown still runs on the test clock; the real one returns last.
        PortTest::TearDown();
        platform::Clock::useRealClock();
    }
    // The window's selection controller, in selection mode with its menu
    // shown over the current selection, and that selection's geometry.
    SelectionUtils* showMenuOnSelection(CWebView* window, SelectionGeometry& geometry)
    {
        // The caller must have selected the text already. The geometry is read in the same engine
        // call that shows the menu, so both describe the same selection.
        SelectionUtils* su = nullptr;
        onEngine([&] {
            su = window->selectionUtils();
            su->selectRangeAndShowMenu();
            geometry = su->selectionGeometry();
        });
        return su;
    }
    CWebView* openPage()
    {
        CWebView* window = open();
        // Command 82 with 1 makes the tab active; an inactive one postpones its page timers.
        send(window, 82, 1);
        onEngine([&] { window->storeViewRect(QRect(0, 0, 768, 1024)); });
        // This is EXPECT because a fatal gtest assertion can only stand in a function that returns
        // void.
        EXPECT_TRUE(load(window, QString::fromLatin1(kPage)));
        return window;
    }
    // The offsets count characters in the element's first child, which must be a text node. The
    // end is exclusive: 0 and 5 on the paragraph select "hello". Any earlier selection is dropped,
    // which leaves one range.
    static void selectText(CWebView* window, const char* id, int from, int to)
    {
        evaluate(window, QStringLiteral("(function () { var t = document.getElementById('%1').firstChild, r = document.createRange();"
                                        " r.setStart(t, %2); r.setEnd(t, %3); var s = window.getSelection();"
                                        " s.removeAllRanges(); s.addRange(r); })()")
                             .arg(id).arg(from).arg(to));
    }
    // White goes down first, so whatever the view leaves unpainted reads as blank page. The tests
    // also render before they read handle rectangles; keep that order.
    static QImage render(CWebView* window, QSize size = QSize(768, 700))
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        onEngine([&] {
            QPainter painter(&image);
            window->view().paint(painter, QRect(QPoint(), size));
        });
        return image;
    }
    // Timers fire as from the engine's loop, with no synchronous command running.
    // Touches as the wrapper sends them (engine command 6).
    static void touch(CWebView* window, int type, QPoint at)
    {
        // The record is not deleted here; it leaves with the posted command. Settling afterwards
        // lets the caller check the effects as soon as touch returns.
        auto* record = new EngineEventRecord(type, EnginePoint { at.x(), at.y() }, 0, 1, 0);
        EngineCommandQueue::instance().post(command(window, 6, record));
        settle();
    }
    static void advance(double seconds)
    {
        // The sync variable holds the flag only if it was set, so the last step restores the
        // earlier state either way. The clock moves while the flag is down, and processEvents then
        // runs the timers that fell due. With 0 seconds, those already due still run.
        onEngine([seconds] {
            CoreThreadContext& context = CoreThreadContext::instance();
            const uint32_t sync = context.flags() & CoreThreadContext::SyncCommandFlag;
            context.clearFlags(sync);
            platform::Clock::advance(seconds);
            QCoreApplication::processEvents();
            context.setFlags(sync);
        });
        settle();
    }

private:
    float m_scale = 1;
    std::vector<QImage> m_saved;
};

// Message 76 asks the wrapper for the menu size and 51 reports a mode change. Creating the
// controller sends 76 once; switching the mode on twice sends 51 once, as the repeat changes
// nothing.
TEST_F(Selection, ModeChangesAreReportedOnceAndTheMenuSizeIsAskedFor)
{
    CWebView* window = openPage();
    wrapper.clear();
    SelectionUtils* su = nullptr;
    onEngine([&] { su = window->selectionUtils(); });
    settle();
    EXPECT_EQ(wrapper.count(76), 1);
    onEngine([&] {
        su->setSelectionMode(true);
        su->setSelectionMode(true);
    });
    settle();
    EXPECT_EQ(wrapper.count(51), 1);
    // Engine command 104 reports the size: a later controller does not ask.
    auto* size = new MenuSizeRecord { 200, 40 };
    // The pointer travels as the command's integer argument, and the record is not deleted here.
    post(window, 104, reinterpret_cast<intptr_t>(size));
    settle();
    EXPECT_TRUE(SelectionUtils::copyMenuSizeReported());
    CWebView* second = openPage();
    wrapper.clear();
    onEngine([&] { second->selectionUtils(); });
    settle();
    EXPECT_EQ(wrapper.count(76), 0);
    onEngine([] { CWebView::setFreeCopyMenuSize(QSize()); });
}

TEST_F(Selection, LocatorHidesAfterThreeSecondsAndIsHitAroundItsPicture)
{
    CWebView* window = openPage();
    evaluate(window, "var f = document.getElementById('f'); f.focus(); f.setSelectionRange(3, 3);");
    SelectionUtils* su = nullptr;
    QRect locator;
    QRect caret;
    onEngine([&] {
        su = window->selectionUtils();
        caret = su->caretRect();
        su->showLocator();
        su->restartLocatorTimer();
        locator = su->locatorRect();
    });
    ASSERT_FALSE(caret.isEmpty());
    ASSERT_EQ(locator.size(), QSize(10, 10));
    // Centred under the caret.
    EXPECT_EQ(locator.y(), caret.y() + caret.height());
    // The 10 is the picture's width. For a caret 1 wide the shift is (1 - 10) / 2 = -4, as integer
    // division drops the fraction.
    EXPECT_EQ(locator.x(), caret.x() + (std::max(1, caret.width()) - 10) / 2);
    render(window);
    bool hits[4] = {};
    const int h = caret.height();
    onEngine([&] {
        // The hit area reaches a caret height above and below the picture: a point h above its top
        // still hits, one 2 pixels further does not. At the left, half a caret height is tried.
        hits[0] = su->hitLocator(QPoint(locator.center().x(), locator.top() - h));
        hits[1] = su->hitLocator(QPoint(locator.center().x(), locator.bottom() + h));
        hits[2] = su->hitLocator(QPoint(locator.left() - h / 2, locator.center().y()));
        hits[3] = su->hitLocator(QPoint(locator.center().x(), locator.top() - h - 2));
    });
    EXPECT_TRUE(hits[0]);
    EXPECT_TRUE(hits[1]);
    EXPECT_TRUE(hits[2]);
    EXPECT_FALSE(hits[3]);
    // The checks bracket the three seconds: 2.9 falls short of them, and 2.9 + 0.2 = 3.1 is past
    // them.
    advance(2.9);
    EXPECT_TRUE(su->isLocatorShown());
    advance(0.2);
    EXPECT_FALSE(su->isLocatorShown());
}

TEST_F(Selection, TapIntoAFieldWithTextShowsTheLocator)
{
    CWebView* window = openPage();
    const QPoint field(evaluate(window, "Math.round(document.getElementById('f').getBoundingClientRect().left + 30)").toInt(),
        evaluate(window, "Math.round(document.getElementById('f').getBoundingClientRect().top + 8)").toInt());
    touch(window, EngineEventRecord::TouchDown, field);
    touch(window, EngineEventRecord::TouchUp, field);
    SelectionUtils* su = nullptr;
    // With false, the call does not create a controller, so a non-null result shows that the tap
    // did.
    onEngine([&] { su = window->selectionUtils(false); });
    ASSERT_NE(su, nullptr);
    EXPECT_TRUE(su->isLocatorShown());
    advance(3.0);
    EXPECT_FALSE(su->isLocatorShown());
}

TEST_F(Selection, MenuWaitsInQuarterSecondStepsWhileTheFlagWordIsSet)
{
    CWebView* window = openPage();
    selectText(window, "p", 0, 5);
    SelectionUtils* su = nullptr;
    onEngine([&] {
        su = window->selectionUtils();
        su->setSelectionMode(true);
        CoreThreadContext::instance().setFlags(CoreThreadContext::PageCommandPendingFlag);
        su->startMenuTimer();
    });
    wrapper.clear();
    // The timer is due at once but finds the flag set and waits another 0.25; the check at 0.25
    // does the same, so the next is due at 0.5. Clearing the flag shows nothing by itself: at 0.25
    // + 0.2 = 0.45 there is still no message 75, and 0.05 later the menu appears.
    advance(0);
    EXPECT_EQ(wrapper.count(75), 0);
    EXPECT_TRUE(su->isMenuTimerActive());
    advance(0.25);
    EXPECT_EQ(wrapper.count(75), 0);
    onEngine([] { CoreThreadContext::instance().clearFlags(CoreThreadContext::PageCommandPendingFlag); });
    advance(0.2);
    EXPECT_EQ(wrapper.count(75), 0);
    advance(0.05);
    EXPECT_EQ(wrapper.count(75), 1);
    EXPECT_TRUE(su->isCopyMenuShown());
    // Leaving the mode hides the menu.
    wrapper.clear();
    onEngine([&] { su->setSelectionMode(false); });
    settle();
    // Message 75 serves for showing and hiding alike; after the clear, this one is the hide.
    EXPECT_EQ(wrapper.count(75), 1);
    EXPECT_EQ(wrapper.count(51), 1);
    EXPECT_FALSE(su->isCopyMenuShown());
}

TEST_F(Selection, DraggingTheEndHandleExtendsTheRangeAndShowsTheMenu)
{
    CWebView* window = openPage();
    selectText(window, "p", 0, 5);
    SelectionGeometry g;
    SelectionUtils* su = showMenuOnSelection(window, g);
    render(window);
    const QPoint grip = su->endHandleRect().center();
    // The end of "world", a little under the line: the nearest text is found.
    const int worldEnd = evaluate(window, "(function () { var r = document.createRange(), t = document.getElementById('p').firstChild;"
                                          " r.setStart(t, 10); r.setEnd(t, 11); return Math.round(r.getBoundingClientRect().right); })()")
                             .toInt();
    // The first showing of the menu sends message 75 too. It has to arrive before the clear, or it
    // would add to the count of two below.
    settle();
    wrapper.clear();
    touch(window, EngineEventRecord::TouchDown, grip);
    EXPECT_FALSE(su->isCopyMenuShown());
    EXPECT_TRUE(su->isDragging());
    // The value 2 means the end handle, as it does in the result of hitHandle.
    EXPECT_EQ(su->touch().handleMode(), 2);
    touch(window, EngineEventRecord::Move, QPoint(worldEnd + 2, grip.y() + 5));
    touch(window, EngineEventRecord::TouchUp, QPoint(worldEnd + 2, grip.y() + 5));
    EXPECT_EQ(evaluate(window, "window.getSelection().toString()"), QString("hello world"));
    EXPECT_FALSE(su->isDragging());
    EXPECT_TRUE(su->selectionMode());
    advance(0);
    // Hidden at the press, shown again after the release.
    EXPECT_EQ(wrapper.count(75), 2);
    EXPECT_TRUE(su->isCopyMenuShown());
}

TEST_F(Selection, WithScriptsOffAWordIsSelectedAndCopied)
{
    set("EnableJavaScript", QStringLiteral("0"));
    // The setting has to be in place before the page is opened; the assertion below confirms that
    // the page has it.
    settle();
    CWebView* window = openPage();
    QPoint word;
    onEngine([&] {
        // A failed ASSERT here leaves only the lambda, not the test.
        ASSERT_FALSE(window->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
        const QRect p = window->page()->mainFrame()->findFirstElement("#p").geometry();
        word = QPoint(p.x() + 20, p.center().y()); // inside "hello"
    });
    SelectionUtils* su = nullptr;
    QString selected;
    SelectionGeometry g;
    onEngine([&] {
        su = window->selectionUtils();
        // Selecting at a point takes in the whole word under it and switches the mode on, so no
        // range has to be set first.
        su->selectAtPoint(word);
        selected = window->page()->selectedText();
        g = su->selectionGeometry();
    });
    EXPECT_EQ(selected, QString("hello"));
    EXPECT_TRUE(su->selectionMode());
    EXPECT_EQ(g.kind, SelectionGeometry::Kind::Range);
    EXPECT_GT(g.endCaret.x(), g.startCaret.x());
    wrapper.clear();
    onEngine([&] { window->pageFeatures().copySelectedText(); });
    settle();
    std::vector<QString> copied;
    for (const auto& seen : wrapper.received()) {
        if (seen.id == wcmd::CopyToPasteboard)
            copied.push_back(seen.text);
    }
    // Comparing the whole list also catches a second copy command, not just a wrong text.
    EXPECT_EQ(copied, std::vector<QString> { QString("hello") });
}

TEST_F(Selection, APanOverTheSelectedFieldScrollsItsText)
{
    for (const bool scripts : { true, false }) {
        set("EnableJavaScript", scripts ? QStringLiteral("1") : QStringLiteral("0"));
        settle();
        CWebView* window = openPage();
        QRect field;
        onEngine([&] {
            QWebElement f = window->page()->mainFrame()->findFirstElement("#f");
            // Sixty characters overflow a field 100 wide, and the selection sits at the start of
            // the text, so there is room to scroll by 30.
            f.setAttribute("value", QString(60, QLatin1Char('x')));
            f.setAttribute("style", "font:20px monospace;width:100px");
            f.evaluateJavaScript("this.offsetWidth"); // laid out again
            field = f.geometry();
            f.setFocus();
            f.evaluateJavaScript("this.setSelectionRange(0, 5)");
        });
        SelectionUtils* su = nullptr;
        onEngine([&] {
            su = window->selectionUtils();
            su->setSelectionMode(true);
        });
        auto scrollLeft = [&] {
            int left = -1;
            onEngine([&] { left = runInDocument(*window->page()->mainFrame(), "document.getElementById('f').scrollLeft").toInt(); });
            return left;
        };
        const int before = scrollLeft();
        bool taken = false;
        onEngine([&] {
            // The handlers are called directly because the move's result is under test: true means
            // the selection code took the pan. A finger going 30 to the left must raise scrollLeft
            // by 30.
            su->touch().handleSelectionPressEvent(field.center());
            taken = su->touch().handleSelectionMoveEvent(field.center() - QPoint(30, 0));
            su->touch().handleSelectionReleaseEvent(field.center() - QPoint(30, 0));
        });
        EXPECT_TRUE(taken) << "scripts " << scripts;
        EXPECT_EQ(scrollLeft(), before + 30) << "scripts " << scripts;
        // Over page text the pan stays the shell's.
        onEngine([&] {
            // This moves the selection out of the field and into the paragraph; the same pan must
            // then be declined, turning taken from true to false.
            su->selectAtPoint(window->page()->mainFrame()->findFirstElement("#p").geometry().topLeft() + QPoint(20, 10));
            const QPoint text = window->page()->mainFrame()->findFirstElement("#p").geometry().topLeft() + QPoint(20, 10);
            su->touch().handleSelectionPressEvent(text);
            taken = su->touch().handleSelectionMoveEvent(text - QPoint(30, 0));
            su->touch().handleSelectionReleaseEvent(text - QPoint(30, 0));
        });
        EXPECT_FALSE(taken) << "scripts " << scripts;
        close(window);
    }
}

TEST_F(Selection, TheFieldsCaretIsHiddenWhileTheModeIsOnAndItsTextStays)
{
    CWebView* window = openPage();
    // Joins the computed text colour, the computed fill colour and the inline fill colour. The
    // inline part is empty at first, so the expected string ends in a bare separator, and the last
    // comparison shows that no inline fill is left behind.
    auto styles = [&] {
        QString out;
        onEngine([&] {
            const QWebElement f = window->page()->mainFrame()->findFirstElement("#f");
            out = f.styleProperty("color", QWebElement::ComputedStyle) + " / "
                + f.styleProperty("-webkit-text-fill-color", QWebElement::ComputedStyle) + " / "
                + f.styleProperty("-webkit-text-fill-color", QWebElement::InlineStyle);
        });
        return out;
    };
    onEngine([&] {
        QWebElement f = window->page()->mainFrame()->findFirstElement("#f");
        // No fill colour is given, so it follows the text colour and the same value appears twice
        // in the string.
        f.setAttribute("style", "font:20px monospace;color:rgb(10, 20, 30)");
        f.setFocus();
    });
    const QString before = styles();
    EXPECT_EQ(before, "rgb(10, 20, 30) / rgb(10, 20, 30) / ");
    SelectionUtils* su = nullptr;
    onEngine([&] {
        su = window->selectionUtils();
        su->setSelectionMode(true);
    });
    // The caret takes the text colour; the text is drawn in the fill colour.
    EXPECT_TRUE(styles().startsWith("rgba(0, 0, 0, 0) / rgb(10, 20, 30) / ")) << styles().toStdString();
    onEngine([&] { su->setSelectionMode(false); });
    EXPECT_EQ(styles(), before);
}

TEST_F(Selection, TapsEndTheModeOutsideAPageRangeAndKeepItInside)
{
    CWebView* window = openPage();
    selectText(window, "p", 0, 5);
    SelectionGeometry g;
    SelectionUtils* su = showMenuOnSelection(window, g);
    // Ten pixels right of the start caret is still inside "hello".
    const QPoint inside(g.startCaret.x() + 10, g.startCaret.center().y());
    touch(window, EngineEventRecord::TouchDown, inside);
    touch(window, EngineEventRecord::TouchUp, inside + QPoint(3, 3)); // within the tolerance
    EXPECT_TRUE(su->selectionMode());
    EXPECT_EQ(evaluate(window, "window.getSelection().toString()"), QString("hello"));
    wrapper.clear();
    // This point is on empty page. The tap must drop the range altogether, not just collapse it,
    // and report one mode change.
    touch(window, EngineEventRecord::TouchDown, QPoint(600, 600));
    touch(window, EngineEventRecord::TouchUp, QPoint(600, 600));
    EXPECT_FALSE(su->selectionMode());
    EXPECT_EQ(evaluate(window, "window.getSelection().rangeCount"), QString("0"));
    EXPECT_EQ(wrapper.count(51), 1);
    // Out of the mode, touches go to the page as before.
    bool taken = true;
    // The flag starts as true, so only the call's own result can make it false.
    onEngine([&] { taken = su->touch().handleSelectionPressEvent(QPoint(600, 600)); });
    EXPECT_FALSE(taken);
}

TEST_F(Selection, TapInsideAnEditableRangeLeavesACaretThere)
{
    CWebView* window = openPage();
    evaluate(window, "var e = document.createElement('div'); e.id = 'ed'; e.contentEditable = 'true';"
                     "e.style.cssText = 'position:absolute;left:400px;top:50px;font:20px monospace';"
                     "e.textContent = 'edit me here'; document.body.appendChild(e); e.focus();");
    selectText(window, "ed", 0, 7);
    SelectionGeometry g;
    SelectionUtils* su = showMenuOnSelection(window, g);
    EXPECT_FALSE(g.editableBox.isEmpty());
    const QPoint inside(g.startCaret.x() + 30, g.startCaret.center().y());
    touch(window, EngineEventRecord::TouchDown, inside);
    touch(window, EngineEventRecord::TouchUp, inside);
    EXPECT_FALSE(su->selectionMode());
    // One collapsed range is a caret, and the parent's id shows that it stayed in the edited box.
    // A tap inside a plain page range keeps both the range and the mode instead.
    EXPECT_EQ(evaluate(window, "var s = window.getSelection(); s.rangeCount + ',' + s.isCollapsed + ',' + s.anchorNode.parentNode.id"),
        QString("1,true,ed"));
}

TEST_F(Selection, TypingEndsTheMode)
{
    CWebView* window = openPage();
    evaluate(window, "var f = document.getElementById('f'); f.focus(); f.select();");
    SelectionUtils* su = nullptr;
    onEngine([&] {
        su = window->selectionUtils();
        su->setSelectionMode(true);
        // Editing is started on the focused field first, so that the text posted below has a field
        // to go to.
        window->fieldInput().startEditingFocusedField();
    });
    // Command 32 brings the typed text in a heap cell, passed as an integer and not deleted here.
    post(window, 32, reinterpret_cast<intptr_t>(new StringCell { QStringLiteral("x") }));
    settle();
    EXPECT_FALSE(su->selectionMode());
}

TEST_F(Selection, NearestTextUnderAFatFinger)
{
    CWebView* window = openPage();
    SelectionUtils* su = nullptr;
    onEngine([&] { su = window->selectionUtils(); });
    // Only the left edge and the vertical extent are used, so the width is a nominal 1.
    const QRect line = QRect(evaluate(window, "Math.round(document.getElementById('p').getBoundingClientRect().left)").toInt(),
        evaluate(window, "Math.round(document.getElementById('p').getBoundingClientRect().top)").toInt(), 1,
        evaluate(window, "Math.round(document.getElementById('p').getBoundingClientRect().height)").toInt());
    struct Case {
        QPoint at;
        bool found;
    };
    const Case cases[] = {
        { QPoint(line.x() + 30, line.bottom() + 15), true }, // under the line, within 20
        { QPoint(line.x() + 30, line.top() - 15), true },    // above it
        { QPoint(line.x() + 30, line.bottom() + 60), false }, // too far
    };
    for (const Case& c : cases) {
        // The call moves its point onto the text it finds, so each row passes a copy. From 15
        // below the line, y must come back inside the line while x stays where the finger was.
        QPoint p = c.at;
        bool found = false;
        onEngine([&] { found = su->touch().findNearestNodeInTouchRect(QSize(20, 20), p); });
        EXPECT_EQ(found, c.found) << c.at.y();
        if (found) {
            EXPECT_GE(p.y(), line.top() + 1);
            EXPECT_LE(p.y(), line.bottom());
            EXPECT_EQ(p.x(), c.at.x());
        }
    }
}

// Each colour channel may be off by up to 7, and alpha is ignored: 15,94,248 matches 8,101,255,
// but 16,101,255 does not.
bool near(QRgb pixel, QColor colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 8 && std::abs(qGreen(pixel) - colour.green()) < 8
        && std::abs(qBlue(pixel) - colour.blue()) < 8;
}

TEST_F(Selection, HandlesLensAndElementScrollsInPixels)
{
    CWebView* window = openPage();
    selectText(window, "p", 0, 5);
    SelectionGeometry g;
    SelectionUtils* su = showMenuOnSelection(window, g);
    ASSERT_EQ(int(g.kind), int(SelectionGeometry::Kind::Range));
    EXPECT_TRUE(su->selectionMode());
    QImage image = render(window);
    const QRect start = su->startHandleRect();
    const QRect end = su->endHandleRect();
    ASSERT_FALSE(start.isEmpty());
    // Bars in the handle colour on the caret lines, pictures above the start and below the end.
    const QColor bar(8, 101, 255);
    EXPECT_TRUE(near(image.pixel(g.startCaret.x(), g.startCaret.y() + g.startCaret.height() / 2), bar));
    EXPECT_TRUE(near(image.pixel(g.endCaret.x(), g.endCaret.y() + g.endCaret.height() / 2), bar));
    // The pictures are 30 high, so a pixel 10 beyond the caret is well inside them. Red and green
    // tell which picture was drawn at which end.
    EXPECT_TRUE(near(image.pixel(g.startCaret.x(), g.startCaret.y() - 10), Qt::red));
    EXPECT_TRUE(near(image.pixel(g.endCaret.x(), g.endCaret.y() + g.endCaret.height() + 10), Qt::green));
    EXPECT_LT(start.top(), g.startCaret.top());
    EXPECT_GT(end.bottom(), g.endCaret.bottom());
    int hit = 0;
    onEngine([&] { hit = su->hitHandle(end.center()); });
    EXPECT_EQ(hit, 2);

    // The lens over the finger: white with the text magnified, where the page is blank.
    const QPoint finger(g.startCaret.x() + 20, g.startCaret.center().y());
    onEngine([&] { su->showMagnifier(finger); });
    const QRect lens = su->magnifierRect();
    ASSERT_EQ(lens.size(), QSize(167, 91));
    EXPECT_NEAR(lens.center().x(), finger.x(), 1);
    EXPECT_LT(lens.bottom(), g.startCaret.top());
    image = render(window);
    // Counts dark pixels in the lens, leaving out a margin of 10 rows and 25 columns. Of 167 by 91
    // pixels that leaves 116 by 70 = 8120, so the 2000 asked for below is about a quarter.
    auto inked = [&](const QImage& picture) {
        int n = 0;
        for (int y = lens.top() + 10; y < lens.bottom() - 10; ++y)
            for (int x = lens.left() + 25; x < lens.right() - 25; ++x)
                n += qGray(picture.pixel(x, y)) < 200;
        return n;
    };
    // The selected text, larger than on the line: more of the lens is inked.
    EXPECT_GT(inked(image), 2000);
    onEngine([&] { su->hideMagnifier(); });
    // The same rectangle holds no dark pixel once the lens is gone, so the ink counted before was
    // the lens's own.
    EXPECT_EQ(inked(render(window)), 0);

    // Scrolling an element moves the handles with its text.
    selectText(window, "s", 0, 8);
    onEngine([&] { su->selectRangeAndShowMenu(); });
    render(window);
    const QRect before = su->startHandleRect();
    ASSERT_FALSE(before.isEmpty());
    // The controller's listener came first; this one tells the test it ran.
    evaluate(window, "document.addEventListener('scroll', function () { window.scrolled = 1; }, true);"
                     "document.getElementById('d').scrollTop = 30;");
    // The scroll event comes after the scripted change, so the engine is served until the flag is
    // set. An element's scroll event does not bubble, which is why the listener is a capturing
    // one.
    onEngine([&] { serveEngineUntil([&] { return window->page()->mainFrame()->evaluateJavaScript("window.scrolled").toInt() == 1; }); });
    render(window);
    // Going from 0 to 30, scrollTop lifts the text by 30, and the handle must follow exactly.
    EXPECT_EQ(su->startHandleRect().top(), before.top() - 30);
}

} // namespace
