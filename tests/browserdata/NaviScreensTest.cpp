/*
 * Checks how the ten-slot grid picks the slot for an addition and labels its rows, first on plain
 * snapshots, then through the add form opened by a bus message. The form test needs the real
 * controller, so its fixture names it before the shared set-up runs.
 */
#include "tests/browserdata/PanelTest.h"

#include "browserdata/mynavi/EditMyNaviController.h"
#include "browserdata/mynavi/MyNaviAgent.h"
#include "browserdata/mynavi/MyNaviController.h"
#include "browserdata/mynavi/PickNaviPositionController.h"
#include "foundation/languages/LanguageImpl.h"

using namespace paneltest;

namespace {

NaviSnapshot filled(int count)
{
    NaviSnapshot snapshot;
    for (int slot = 0; slot < count; ++slot)
        snapshot.entries[slot] = { QStringLiteral("site%1.org").arg(slot), QStringLiteral("Site %1").arg(slot), 1 };
    return snapshot;
}

TEST(NaviScreens, AnAddGoesToTheFirstEmptySlotElseTheLast)
{
    EXPECT_EQ(MyNaviAgent::defaultPosToAddNavi(filled(0)), 0);
    EXPECT_EQ(MyNaviAgent::defaultPosToAddNavi(filled(4)), 4);
    EXPECT_EQ(MyNaviAgent::defaultPosToAddNavi(filled(10)), 9);
    NaviSnapshot gap = filled(10);
    // The type alone marks a slot as empty; its url and title stay filled in.
    gap.entries[6].type = -1;
    EXPECT_EQ(MyNaviAgent::defaultPosToAddNavi(gap), 6);
}

TEST(NaviScreens, PickerRowsNumberTheSlots)
{
    const auto items = MyNaviAgent::myNaviItems(filled(1));
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0]->url(), QLatin1String("site0.org"));
    EXPECT_TRUE(items[1]->title().isNull());
    EXPECT_EQ(PickNaviPositionController::rowText(0, items[0].get()), QLatin1String(" 1  Site 0"));
    // Row numbers are padded to two characters, so index 0 gives " 1" and index 9 gives "10". An
    // empty slot shows the localized text instead of a title.
    EXPECT_EQ(PickNaviPositionController::rowText(9, items[9].get()), QStringLiteral("10  ") + LanguageImpl::localizedString(QStringLiteral("NaviIsNull")));
}

class NaviForms : public PanelTest {
protected:
    void SetUp() override
    {
        realControllers << s("MyNavi");
        PanelTest::SetUp();
    }
    // The cast relies on SetUp having asked for the real controller under this name.
    MyNaviController* controller() { return static_cast<MyNaviController*>(bus->getController(s("MyNavi")).get()); }
};

TEST_F(NaviForms, TheAddFormChecksItsAddressAndCancellingDropsTheController)
{
    send("MyNavi.add", "MyNavi");
    // Without a view to point at nothing opens.
    ASSERT_TRUE(controller());
    EXPECT_FALSE(controller()->popover());
    // The cast to ui::View* matters: std::any is read back by exact type, and a ui::Button* would
    // not match.
    send("MyNavi.add", "MyNavi", { { s("view"), static_cast<ui::View*>(anchor.get()) } });
    ASSERT_TRUE(controller()->popover());
    EditMyNaviController* form = controller()->form();
    ASSERT_TRUE(form && form->urlTextField());
    // A dot at the very end is not enough, so "aorg." keeps the button disabled.
    const struct {
        const char* title;
        const char* url;
        bool save;
    } cases[] = { { "T", "a.org", true }, { "T", "aorg.", false }, { "", "a.org", false }, { "T", "", false } };
    for (const auto& c : cases) {
        form->titleTextField()->setText(s(c.title));
        form->urlTextField()->setText(s(c.url));
        form->updateSaveState();
        EXPECT_EQ(form->saveButton()->isEnabled(), c.save) << c.title << " " << c.url;
    }
    form->cancelClick();
    // The form came from the controller that goes away here, so it is not used after this.
    settle();
    EXPECT_FALSE(bus->getController(s("MyNavi")));
}

} // namespace
