/*
 * Feeds hand-made records to the shared context menu controller and checks the sheet that comes
 * up: its buttons, heading, place on screen, dismissal and the delegate call behind a tap. The
 * fixture hands the controller a recording delegate, show() fills the record and lets the driver
 * run for half a second, and tapButton() touches a button, whose effect comes back as a string in
 * calls. The controller is a singleton that outlives each fixture, so a test must leave it cleared
 * and without a delegate.
 */
#include "tests/browser/menus/MenuTestSupport.h"
#include "tests/browser/menus/QuietNaviDelegate.h"

#include "browser/menus/VqContextMenuController.h"
#include "platform/ui/GraphicsContext.h"

#include <QStringList>

namespace {

// Turns a delegate call into one string, so that a single list comparison checks which calls were
// made, with what arguments and in what order.
class RecordingActions : public QuietNaviDelegate {
public:
    void openUrlInBackgroundWindow(const QString& url) override { calls << QStringLiteral("background ") + show(url); }
    void openUrlInNewWindow(const QString& url) override { calls << QStringLiteral("new ") + show(url); }
    void onContextMenuViewImage() override { calls << QStringLiteral("viewImage"); }
    void onContextMenuSaveImage() override { calls << QStringLiteral("saveImage"); }
    void onContextMenuViewProperty() override { calls << QStringLiteral("viewProperty"); }
    void onContextMenuEngineItem(int tag) override { calls << QStringLiteral("engine %1").arg(tag); }
    void onContextMenuEditNavi(const QString& type, const QString& title, const QString& url, int pos) override
    {
        // The three-string arg() fills %1 to %3 in one pass and leaves %4 as the marker for pos,
        // giving for example "navi lock_navi [nil] [nil] 3".
        calls << QStringLiteral("navi %1 [%2] [%3] %4").arg(type, show(title), show(url)).arg(pos);
    }
    // Keeps a null string apart from an empty one, which would otherwise print alike: null gives
    // "nil", empty gives nothing between the brackets.
    static QString show(const QString& s) { return s.isNull() ? QStringLiteral("nil") : s; }
    QStringList calls;
};

// Leaving out data gives an item with no strings at all, which is a different case from an item
// whose first string is null.
ContextMenuItemCopy item(int tag, std::vector<QString> data = {})
{
    ContextMenuItemCopy copy;
    copy.tag = tag;
    copy.data = std::move(data);
    return copy;
}

class ContextMenu : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        menus().setDelegate(&actions);
    }
    void TearDown() override
    {
        // The sheet goes first, then the delegate pointer: actions is a member of this fixture,
        // and the singleton would otherwise keep its address after it is destroyed.
        menus().clear();
        menus().setDelegate(nullptr);
        MenuTest::TearDown();
    }
    static VqContextMenuController& menus() { return VqContextMenuController::sharedController(); }
    // Replaces only the record's items; fields such as naviSlot keep what the test set, so one
    // setup can serve many shows. The wait lets the sheet finish appearing before anything is read
    // or tapped.
    void show(std::vector<ContextMenuItemCopy> items, bool home = false, ui::Point at = ui::Point(300, 400))
    {
        record.items = std::move(items);
        menus().showContextMenuAtPoint(at, record, root.get(), home);
        driver->wait(0.5);
    }
    QStringList titles() const
    {
        QStringList out;
        // Testing menu() in the loop condition makes a missing sheet give an empty list, so the
        // comparison fails instead of a null pointer being followed.
        for (int i = 0; menus().menu() && i < menus().menu()->numberOfButtons(); ++i)
            out << menus().menu()->buttonTitleAtIndex(i);
        return out;
    }
    // Needs a sheet on show and an index below its button count; callers check titles() first
    // where that is in doubt.
    void tapButton(int index) { tapOn(*menus().menu()->buttonAtIndex(index)); }

    ContextMenuRecord record;
    RecordingActions actions;
};

} // namespace

// Each tag alone: its button and the call a tap makes.
TEST_F(ContextMenu, ItemsBecomeButtonsThatCallTheTabView)
{
    // Set once before the loop, since show() leaves these fields alone. Their values appear only
    // in the expected call for tag 232; the slot 3 appears in all four navi calls.
    record.naviSlot = 3;
    record.naviTitle = QStringLiteral("Slot title");
    record.naviUrl = QStringLiteral("http://slot.test/");
    const QString link = QStringLiteral("http://a.test/link");
    // The expected strings also fix which arguments are null: tags 228 and 229 pass null title and
    // address, while 233 passes empty ones. Tag 218 alone passes a null address although its item
    // carries one, so its own string does not count as the link.
    const struct {
        ContextMenuItemCopy item;
        const char16_t* title;
        const char* call;
    } cases[] = {
        { item(1, { link }), u"后台打开", "background http://a.test/link" },
        { item(227, { link }), u"后台打开", "background http://a.test/link" },
        { item(218, { link }), u"新窗口打开", "new nil" },
        { item(211), u"查看原图", "viewImage" },
        { item(209, { QStringLiteral("http://a.test/i.png") }), u"保存到相册", "saveImage" },
        { item(204), u"查看属性", "viewProperty" },
        { item(228), u"固定", "navi lock_navi [nil] [nil] 3" },
        { item(229), u"解除固定", "navi unlock_navi [nil] [nil] 3" },
        { item(232), u"编辑", "navi edit_navi_from_icon [Slot title] [http://slot.test/] 3" },
        { item(233), u"删除", "navi del_navi_from_icon [] [] 3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.tag);
        show({ c.item });
        // An ASSERT, because the tap below needs button 0 to exist.
        ASSERT_EQ(titles(), QStringList { QString::fromUtf16(c.title) });
        actions.calls.clear();
        tapButton(0);
        EXPECT_EQ(actions.calls, QStringList { QLatin1String(c.call) });
        // The sheet is hidden by the tap but still held by the controller, so menu() can be
        // followed here.
        EXPECT_FALSE(menus().menu()->isVisible());
    }
}

TEST_F(ContextMenu, OtherTagsGiveNoButtonAndOrderIsKept)
{
    // Eleven items go in and five buttons come out: 100, 211, 1, 101 and 204, in that order. The
    // other six leave no gap or blank button, and tag 222 gives none even though it has a string.
    show({ item(100), item(211), item(105), item(1, { QStringLiteral("http://x.test/") }), item(101), item(230), item(231),
           item(234), item(222, { QStringLiteral("http://x.test/i") }), item(204), item(0) });
    EXPECT_EQ(titles(), (QStringList { QString::fromUtf16(u"粘贴"), QString::fromUtf16(u"查看原图"), QString::fromUtf16(u"后台打开"),
                                      QString::fromUtf16(u"自由复制"), QString::fromUtf16(u"查看属性") }));
}

// The items whose whole action is the engine's hand their tag back to it.
TEST_F(ContextMenu, EngineItemsSendTheirTag)
{
    // calls is not cleared between rounds, so the final list also shows that each tap sent exactly
    // one call.
    for (int tag : { 100, 225, 101 }) {
        show({ item(tag) });
        tapButton(0);
    }
    EXPECT_EQ(actions.calls, (QStringList { QStringLiteral("engine 100"), QStringLiteral("engine 225"), QStringLiteral("engine 101") }));
}

TEST_F(ContextMenu, AddressesFromTheItems)
{
    // A null first string is the empty address; no strings leave it unset.
    show({ item(1, { QString() }), item(209) });
    EXPECT_EQ(menus().linkUrl(), QLatin1String(""));
    // Needed beside the comparison above, because QString's == treats a null string and an empty
    // one as equal.
    EXPECT_FALSE(menus().linkUrl().isNull());
    EXPECT_TRUE(menus().imageUrl().isNull());
    // The earlier show left an empty address, so a null one here proves that a new show resets it
    // rather than keeping the old value.
    show({ item(1) });
    EXPECT_TRUE(menus().linkUrl().isNull());
    tapButton(0);
    EXPECT_EQ(actions.calls, QStringList { QStringLiteral("background nil") });
}

TEST_F(ContextMenu, SheetTitle)
{
    // Lengths on either side of the limit: 7 + 51 = 58 characters stay whole, 7 + 33 + 19 = 59 are
    // cut. The b and c runs make it visible which part is dropped.
    const QString exact = QStringLiteral("http://") + QString(51, QLatin1Char('a'));
    const QString longer = QStringLiteral("http://") + QString(33, QLatin1Char('b')) + QString(19, QLatin1Char('c'));
    ASSERT_EQ(exact.size(), 58);
    ASSERT_EQ(longer.size(), 59);
    EXPECT_EQ(VqContextMenuController::truncateLongUrl(exact), exact);
    const QString cut = VqContextMenuController::truncateLongUrl(longer);
    EXPECT_EQ(cut, longer.left(37) + QStringLiteral("...") + QString(19, QLatin1Char('c')));
    EXPECT_EQ(cut.size(), 59);

    const QString image = QStringLiteral("http://a.test/i.png");
    const QString link = QStringLiteral("http://a.test/l");
    // A link wins over an image even when the image item comes first; without a link the image
    // address is used; the home flag leaves the title empty despite both.
    const struct {
        std::vector<ContextMenuItemCopy> items;
        bool home;
        QString title;
    } cases[] = {
        { { item(211), item(209, { image }), item(1, { link }), item(218, { link }) }, false, link },
        { { item(211), item(209, { image }), item(204) }, false, image },
        { { item(1, { longer }) }, false, cut },
        { { item(1, { link }), item(209, { image }) }, true, QString() },
        { { item(204) }, false, QString() },
    };
    for (const auto& c : cases) {
        show(c.items, c.home);
        EXPECT_EQ(menus().menu()->title(), c.title);
    }
}

TEST_F(ContextMenu, ShownFromTheSquareAroundThePoint)
{
    // The sheet's popover points at (x - 16, y - 16, 32, 32): its arrow tip
    // lies on that square's edge, within the square's width of the point.
    show({ item(204) }, false, ui::Point(200, 500));
    ui::View* panel = menus().menu()->superview();
    // Climbs to the ancestor that sits directly in the window, whose frame is therefore in window
    // coordinates like the square. If the sheet is not in the window, the climb ends at null and
    // the assertion stops the test.
    while (panel && panel->superview() != window.get())
        panel = panel->superview();
    ASSERT_TRUE(panel);
    const ui::Rect frame = panel->frame();
    const ui::Rect square(184, 484, 32, 32);
    // The square is shrunk by one point on each side, so a panel that merely touches its edge does
    // not count as covering it.
    EXPECT_FALSE(frame.intersects(square.adjusted(1, 1, -1, -1)));
    // The popover may open on any side, so the smallest of the four edge gaps is taken; a panel
    // below the point, for instance, has its top near 516.
    EXPECT_LT(std::min({ std::abs(frame.top() - square.bottom()), std::abs(frame.bottom() - square.top()),
                         std::abs(frame.left() - square.right()), std::abs(frame.right() - square.left()) }),
              ui::PopoverController::ArrowSize + 1);
}

TEST_F(ContextMenu, OutsideTouchDismissalAndANewShow)
{
    show({ item(1, { QStringLiteral("http://l.test/") }), item(209, { QStringLiteral("http://i.test/") }) });
    driver->tap(ui::Point(700, 1000));
    driver->wait(0.5);
    EXPECT_TRUE(actions.calls.isEmpty());
    EXPECT_TRUE(menus().linkUrl().isNull());
    EXPECT_TRUE(menus().imageUrl().isNull());

    show({ item(1, { QStringLiteral("http://l.test/") }) });
    // Holding a reference keeps the first sheet alive after it is replaced, so it can still be
    // asked whether it is visible and its address cannot be reused by the second sheet.
    platform::RefPtr<ui::ActionSheet> first(menus().menu());
    show({ item(204) });
    EXPECT_NE(menus().menu(), first.get());
    EXPECT_FALSE(first->isVisible());
    // The second record has no link item, so the first sheet's address must not carry over.
    EXPECT_TRUE(menus().linkUrl().isNull());
    EXPECT_TRUE(menus().menu()->isVisible());

    // dismissContextMenu closes with -1: nothing is called, all is cleared.
    menus().dismissContextMenu();
    driver->wait(0.5);
    EXPECT_FALSE(menus().menu());
    EXPECT_TRUE(actions.calls.isEmpty());
}

// Missing glyphs would draw equal boxes.
TEST_F(ContextMenu, ChineseTitlesDrawRealGlyphs)
{
    // Draws one title off screen on a white 200 by 44 canvas. Size, colours and state are the same
    // for each call, so any difference between two images comes from the text.
    auto draw = [](const QString& title) {
        ui::Button button(ui::ButtonType::Custom, ui::Rect(0, 0, 200, 44));
        button.setTitle(title, ui::ControlStateNormal);
        button.setTitleColor(ui::blackColor(), ui::ControlStateNormal);
        QImage image(200, 44, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ui::GraphicsContext context(image);
        button.drawRect(context, button.bounds());
        return image;
    };
    show({ item(1, { QStringLiteral("http://l.test/") }), item(211) });
    const QImage background = draw(menus().menu()->buttonTitleAtIndex(0));
    const QImage view = draw(menus().menu()->buttonTitleAtIndex(1));
    const QImage empty = draw(QString());
    // Both titles have four characters, so boxes in place of glyphs would make these two images
    // equal. The comparisons with the empty title rule out that nothing was drawn at all.
    EXPECT_NE(background, view);
    EXPECT_NE(background, empty);
    EXPECT_NE(view, empty);
}
