/*
 * Operates the settings popover and the detail sheet by tapping and sliding their controls, then
 * checks what reached the agent, the message bus, the recording shell and cleaner, and
 * "setting.ini". A test opens the popover with a bus message; its row (2, 0) leads on to the
 * sheet, which pushes option tables and raises confirmation alerts. Every test starts from the
 * default settings, and many expected values, such as the checked option rows, depend on that.
 * Messages and recorded calls pile up until cleared, so tests clear them just before the step they
 * examine.
 */
#include "tests/browserdata/PanelTest.h"
#include "tests/browserdata/SettingRecorders.h"

#include "browserdata/panels/SettingController.h"
#include "browserdata/panels/SettingDetailController.h"
#include "browserdata/settings/SettingActions.h"
#include "browserdata/settings/SettingAgent.h"
#include "browserdata/settings/UserDataClearing.h"
#include "browserdata/settings/IUserDataCleaner.h"
#include "foundation/config/IniFile.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/Switch.h"

using namespace paneltest;

namespace {

using settingtest::RecordingShell;
using settingtest::RecordingCleaner;

class SettingScreens : public PanelTest {
protected:
    // The recorders are registered before the defaults are loaded, so whatever loading asks of the
    // shell or the cleaner lands in them.
    void SetUp() override
    {
        PanelTest::SetUp();
        SettingActions::setShell(&shell);
        UserDataClearing::setCleaner(&cleaner);
        agent = SettingAgent::standardSettingAgent();
        loadDefaultSettings();
    }
    // The bus stops while the recorders are still registered; after that the static pointers are
    // cleared, before the members they point to are destroyed.
    void TearDown() override
    {
        agent = nullptr;
        stopBus();
        UserDataClearing::setCleaner(nullptr);
        SettingActions::setShell(nullptr);
        CSettingManager::destroyInstance();
        PanelTest::TearDown();
    }
    // The cast is unchecked: the controller registered as "Setting" has to be a SettingController.
    SettingController* setting() { return static_cast<SettingController*>(bus->getController(s("Setting")).get()); }
    void show()
    {
        send("Any.showHidePanel", "Setting", { { s("showOrHide"), true }, { s("para"), static_cast<ui::View*>(anchor.get()) } });
    }
    // Returns the control in a popover row's accessory view, or null when the table has no cell
    // for that row. Nothing checks the type, so the caller must know which control the row holds.
    ui::Control* control(int section, int row)
    {
        ui::TableViewCell* cell = setting()->table()->cellForRowAtIndexPath(ui::IndexPath { section, row });
        return cell ? static_cast<ui::Control*>(cell->accessoryView()) : nullptr;
    }
    // The messages the three seats and the broadcasts got, then forgotten.
    QStringList delivered()
    {
        // Messages still queued have to arrive before the list is read. One becomes a line such as
        // "Any.showHidePanel NO" or "Global.NoFootmark enable". Reading empties the list, so a
        // test that needs two checks keeps the result.
        drain();
        QStringList out;
        for (const auto& m : messages) {
            QString line = m->command();
            if (m->has(s("showOrHide")))
                line += m->get<bool>(s("showOrHide")) ? s(" YES") : s(" NO");
            if (m->has(s("enable")))
                line += m->get<bool>(s("enable")) ? s(" enable") : s(" disable");
            out << line;
        }
        messages.clear();
        return out;
    }
    // Only reads the file and never flushes, so it shows what the screens or an explicit flush()
    // have written. "(no file)" and "(absent)" tell a missing file from a missing key.
    QString written(const char* section, const char* key)
    {
        IniFile ini;
        if (!ini.loadFromFile(configDirectory() + s("setting.ini")))
            return s("(no file)");
        QString value;
        return ini.readValue(s(section), s(key), value) ? value : s("(absent)");
    }
    // The detail controller is the first on the sheet's navigation stack, so it's found even while
    // an option table lies on top. Null when no sheet is up.
    SettingDetailController* detail()
    {
        auto* sheet = dynamic_cast<ui::NavigationController*>(root->modalViewController());
        return sheet ? dynamic_cast<SettingDetailController*>(sheet->viewControllers().front().get()) : nullptr;
    }
    ui::NavigationController* sheet() { return dynamic_cast<ui::NavigationController*>(root->modalViewController()); }
    // Reads the value a root row of the sheet displays. The row is scrolled into view and laid out
    // first so that its cell exists; without a cell or label the result is a null string. The
    // sheet must already be open.
    QString rootValue(int section, int row)
    {
        ui::TableView* table = detail()->tableView();
        table->scrollToRowAtIndexPath(ui::IndexPath { section, row }, ui::TableViewScrollPosition::Middle, false);
        window->layoutIfNeeded();
        ui::TableViewCell* cell = table->cellForRowAtIndexPath(ui::IndexPath { section, row });
        return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : QString();
    }
    // Goes through the popover, as a user would. A failed ASSERT ends only this helper, not the
    // test that called it. Messages sent on the way are dropped.
    void openDetail()
    {
        show();
        tapRow(setting()->table(), 2, 0);
        ASSERT_TRUE(detail());
        messages.clear();
    }
    // What the slider reports at the end of a drag to that value.
    static void slideTo(ui::Slider* slider, double value)
    {
        slider->setValue(value);
        slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
    }

    RecordingShell shell;
    RecordingCleaner cleaner;
    platform::RefPtr<SettingAgent> agent;
};

TEST_F(SettingScreens, PopoverControlsActAndStore)
{
    show();
    ASSERT_TRUE(setting() && setting()->popover());
    EXPECT_TRUE(setting()->popover()->isPopoverVisible());
    EXPECT_EQ(setting()->popover()->popoverContentSize(), ui::Size(320, 400));
    EXPECT_EQ(setting()->popover()->popoverArrowDirection(), unsigned(ui::PopoverArrowDirectionUp));

    auto* slider = static_cast<ui::Slider*>(control(0, 0));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->tag(), 100);
    EXPECT_DOUBLE_EQ(slider->minimumValue(), 0.3);
    EXPECT_DOUBLE_EQ(slider->maximumValue(), 1.0);
    // The stored number is 1 minus the slider's position: 0.3 gives 0.7 and the full 1.0 gives 0.
    // The shell receives that same stored number.
    slideTo(slider, 0.3);
    EXPECT_FLOAT_EQ(agent->floatForkey(s("Brightness")), 0.7f);
    ASSERT_FALSE(shell.calls.isEmpty());
    EXPECT_EQ(shell.calls.back(), s("brightness 0.7"));
    slideTo(slider, 1.0);
    EXPECT_FLOAT_EQ(agent->floatForkey(s("Brightness")), 0.0f);

    messages.clear();
    tapView(control(1, 0)); // private browsing
    EXPECT_TRUE(agent->boolForKey(s("NoFootmark")));
    EXPECT_TRUE(delivered().contains(s("Global.NoFootmark enable")));
    tapView(control(1, 1)); // rotation lock
    EXPECT_TRUE(agent->boolForKey(s("ScreenLocked")));
    // The lock is the inverse of what the shell is told: ScreenLocked true arrives as
    // setCanRotate(false), recorded as "locked".
    EXPECT_EQ(shell.calls.back(), s("locked"));
    agent->setBool(true, s("ShowPageTurnBtn"));
    // The popover was built while the setting was off, so the switch is turned on by hand to match
    // the agent; the tap then turns it off.
    static_cast<ui::Switch*>(control(1, 2))->setOn(true);
    messages.clear();
    tapView(control(1, 2)); // page-turn buttons off
    EXPECT_FALSE(agent->boolForKey(s("ShowPageTurnBtn")));
    // Exactly one hide message to the PageTurn seat, and nothing else may have been delivered.
    EXPECT_EQ(logOf(s("PageTurn:Any.showHidePanel")).size(), 1);
    EXPECT_EQ(delivered(), QStringList { s("Any.showHidePanel NO") });

    // The popover's end writes the settings file.
    driver->tap(ui::Point(20, 500));
    // Nothing here calls flush(), so a value found in the file has been written by the closing
    // itself.
    settle();
    EXPECT_FALSE(setting()->popover());
    EXPECT_EQ(written("Record", "IsNoFootmark"), s("true"));
}

TEST_F(SettingScreens, PopoverRowsCloseItAndGoOn)
{
    show();
    log.clear();
    // The row closes the popover and asks the Download panel to show. Each row below needs a new
    // show() because the previous one closed it.
    tapRow(setting()->table(), 2, 1);
    EXPECT_FALSE(setting()->popover());
    EXPECT_EQ(logOf(s("Download:Any.showHidePanel")).size(), 1);
    EXPECT_EQ(delivered(), QStringList { s("Any.showHidePanel YES") });

    show();
    tapRow(setting()->table(), 3, 0);
    EXPECT_FALSE(setting()->popover());
    EXPECT_EQ(logOf(s("Upgrade:Upgrade.Manual")).size(), 1);

    show();
    tapRow(setting()->table(), 2, 0);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    // Centring leaves equal margins: 114 + 540 + 114 is a width of 768, and 202 + 620 + 202 a
    // height of 1024.
    EXPECT_EQ(sheet()->view()->frame(), ui::Rect(114, 202, 540, 620)) << "centred in the window";
    EXPECT_EQ(detail()->title(), s("SystemSetting"));
    ASSERT_EQ(detail()->tableView()->numberOfSections(), 6);
    const int rows[] = { 4, 3, 3, 3, 2, 2 };
    for (int section = 0; section < 6; ++section)
        EXPECT_EQ(detail()->tableView()->numberOfRowsInSection(section), rows[section]) << section;
    tapView(sheet()->navigationBar()->rightView());
    EXPECT_FALSE(root->modalViewController()) << "Complete closes the sheet";
}

TEST_F(SettingScreens, OptionTablesWriteAndShowAtOnce)
{
    openDetail();
    EXPECT_EQ(rootValue(0, 3), s("RightSide"));
    tapRow(detail()->tableView(), 0, 3);
    ui::TableView* options = detail()->optionTable();
    ASSERT_TRUE(options);
    // The expected tags equal 100 plus the row's position counted through all sections. Row (0, 3)
    // is position 3, hence 103; row (2, 2) comes after 4 + 3 rows, at position 9, hence 109.
    EXPECT_EQ(options->tag(), 103);
    EXPECT_EQ(sheet()->topViewController()->title(), s("QuickPanelPosition"));
    // Row numbers are panel types here: type 0, the default, is "RightSide" and has the check
    // mark; tapping row 1 stores type 1.
    EXPECT_EQ(options->cellForRowAtIndexPath(ui::IndexPath { 0, 0 })->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
    tapRow(options, 0, 1); // "LeftSide"
    EXPECT_EQ(agent->getQuickPanelType(), 1);
    EXPECT_EQ(delivered(), QStringList { s("QuickPanel.Left") });
    EXPECT_EQ(rootValue(0, 3), s("LeftSide")) << "before the option table closes";
    // Choosing an option doesn't pop the table, so the test goes back itself before tapping
    // another root row.
    EXPECT_NE(sheet()->topViewController(), detail());
    EXPECT_EQ(options->cellForRowAtIndexPath(ui::IndexPath { 0, 1 })->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
    tapView(sheet()->navigationBar()->backView());

    tapRow(detail()->tableView(), 2, 2);
    options = detail()->optionTable();
    ASSERT_EQ(options->tag(), 109);
    ASSERT_EQ(options->numberOfRowsInSection(0), 6);
    // The option in row n stands for n + 1 downloads: the default of 3 is checked in row 2, and
    // tapping row 3 stores 4.
    EXPECT_EQ(options->cellForRowAtIndexPath(ui::IndexPath { 0, 2 })->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
    tapRow(options, 0, 3);
    EXPECT_EQ(agent->integerForKey(s("DownloadTaskCount")), 4);
    EXPECT_EQ(rootValue(2, 2), s("4"));
    // The sheet is still open, so the manager is flushed explicitly before the file is read.
    ASSERT_TRUE(agent->flush());
    EXPECT_EQ(written("Download", "ConcurrentTaskNum"), s("4"));
}

TEST_F(SettingScreens, ClearingRowsConfirmFirstAndDefaultsApplyAtOnce)
{
    openDetail();
    // Cancel changes nothing.
    tapRow(detail()->tableView(), 3, 0);
    ui::AlertView* alert = detail()->alert();
    ASSERT_TRUE(alert && alert->isVisible());
    EXPECT_EQ(alert->title(), QString());
    EXPECT_EQ(alert->buttonTitleAtIndex(0), s("Cancel"));
    // Button 1 bears the name of the row to be run, and button 0 cancels.
    EXPECT_EQ(alert->buttonTitleAtIndex(1), s("CleanHistory"));
    tapView(alert->buttonAtIndex(0));
    EXPECT_TRUE(cleaner.calls.isEmpty());

    // "CleanCookie" confirmed runs its own row.
    tapRow(detail()->tableView(), 3, 1);
    tapView(detail()->alert()->buttonAtIndex(1));
    EXPECT_EQ(cleaner.calls, QStringList { s("cleanUserData 1") });

    // Restoring the defaults: page-turn, rotation lock, right-side panel at once.
    agent->setBool(true, s("ShowPageTurnBtn"));
    // All three settings are moved off their defaults, and both records emptied, so the "rotate"
    // call and the two messages below can only come from restoring the defaults.
    agent->setBool(true, s("ScreenLocked"));
    agent->setQuickPanelType(1);
    shell.calls.clear();
    messages.clear();
    tapRow(detail()->tableView(), 4, 1);
    EXPECT_EQ(detail()->alert()->buttonTitleAtIndex(1), s("LoadDefault"));
    tapView(detail()->alert()->buttonAtIndex(1));
    EXPECT_FALSE(agent->boolForKey(s("ShowPageTurnBtn")));
    EXPECT_FALSE(agent->boolForKey(s("ScreenLocked")));
    EXPECT_EQ(agent->getQuickPanelType(), 0);
    EXPECT_TRUE(shell.calls.contains(s("rotate")));
    // Kept in a variable because delivered() empties the list and two checks need it.
    const QStringList sent = delivered();
    EXPECT_TRUE(sent.contains(s("QuickPanel.Right"))) << sent.join(s(", ")).toStdString();
    EXPECT_TRUE(sent.contains(s("Any.showHidePanel NO"))) << sent.join(s(", ")).toStdString();
    // The sheet's own row has to show the restored value without being reopened.
    EXPECT_EQ(rootValue(0, 3), s("RightSide"));
}

TEST_F(SettingScreens, HelpAndFeedbackOpenTheHelpPage)
{
    for (int row : { 0, 1 }) {
        // Reopened in each round, since the tap closes the sheet. Both rows must add one page with
        // the same address.
        openDetail();
        const int before = pages().pageCount();
        tapRow(detail()->tableView(), 5, row);
        EXPECT_FALSE(root->modalViewController()) << row;
        EXPECT_EQ(pages().pageCount(), before + 1) << row;
        EXPECT_EQ(pages().currentPage()->webProperty()->url(), s("ext:lp:lp_help")) << row;
    }
}

} // namespace
