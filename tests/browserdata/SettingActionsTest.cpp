/*
 * Checks that setting changes reach the stored defaults or setting.ini, the shell, the cleaner and
 * the controllers on the bus. The bus controllers are recorders that turn a message into one line
 * of text in a shared log. A test calls SettingActions and compares the lines from delivered(),
 * which fires pending messages first and empties the log afterwards, so a second call returns only
 * what came since. Options are chosen by a tag and a row number, clearing actions by row alone.
 */
#include "browserdata/settings/ISettingPages.h"
#include "tests/browserdata/SettingRecorders.h"
#include "browserdata/settings/IUserDataCleaner.h"
#include "browserdata/settings/SettingActions.h"
#include "browserdata/settings/SettingAgent.h"
#include "browserdata/settings/UserDataClearing.h"
#include "browser/root/BrowserBus.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/config/IniFile.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/ui/UserDefaults.h"
#include "tests/browserdata/AgentTest.h"

#include <QStringList>

using namespace browserdatatest;

namespace {

using settingtest::RecordingShell;
using settingtest::RecordingCleaner;

QString s(const char* text) { return QString::fromUtf8(text); }

// Every controller of the table logs what it receives, with its arguments.
class Recorder : public IVqController {
public:
    Recorder(QString name, QStringList& log) : m_name(std::move(name)), m_log(log) { }
    void handleMessage(const CommandMessage& m) override
    {
        // A line reads like "PageTurn:Any.showHidePanel showOrHide=NO". One of the arguments below
        // that was not sent leaves no text, so comparing whole lines also proves its absence.
        QString line = m_name + QLatin1Char(':') + m.command();
        if (m.has(s("enable")))
            line += s(" enable=") + (m.get<bool>(s("enable")) ? s("YES") : s("NO"));
        if (m.has(s("showOrHide")))
            line += s(" showOrHide=") + (m.get<bool>(s("showOrHide")) ? s("YES") : s("NO"));
        // The fallbacks 99 and true differ from what the help test expects, so an argument that
        // was left out shows in the line.
        if (m.has(s("url")))
            line += QStringLiteral(" %1 %2 %3").arg(m.get<QString>(s("url"))).arg(m.get<int>(s("atIndex"), 99))
                        .arg(m.get<bool>(s("inBackground"), true) ? s("YES") : s("NO"));
        m_log << line;
    }

private:
    QString m_name;
    // Refers to the fixture's log, so a recorder must not be used once the fixture is gone.
    QStringList& m_log;
};

class SettingActionsTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        ui::UserDefaults::standard().setFile(dataRoot() + s("/userdefaults.json"));
        for (const char* name : BrowserBus::controllerNames) {
            const QString n = s(name);
            // The name is captured by copy, as the factory can run after the loop has moved on. It
            // also captures the fixture for its log, which is why TearDown unregisters the
            // factories.
            GlobalController::registerControllerClass(n, [this, n] { return platform::RefPtr<IVqController>(new Recorder(n, log)); });
        }
        root = platform::makeRef<ui::View>(ui::Rect(0, 0, 768, 1024));
        bus = BrowserBus::start(root.get());
        for (const char* name : {"PageTurn", "QuickPanel", "PageManager"})
            bus->acquireController(s(name));
        // Fires what starting the bus left pending and drops those lines, so a test begins with an
        // empty log.
        fire();
        log.clear();
        SettingActions::setShell(&shell);
        UserDataClearing::setCleaner(&cleaner);
    }
    void TearDown() override
    {
        // The cleaner and the shell are members of the fixture, so the plain pointers to them are
        // cleared before anything else is taken down.
        UserDataClearing::setCleaner(nullptr);
        SettingActions::setShell(nullptr);
        bus = nullptr;
        GlobalController::destroyInstance();
        for (const char* name : BrowserBus::controllerNames)
            GlobalController::unregisterControllerClass(s(name));
        root = nullptr;
        CSettingManager::destroyInstance();
        ui::UserDefaults::standard().reset();
        AgentTest::TearDown();
    }
    // The messages delivered so far, for the three targets and broadcasts.
    QStringList delivered()
    {
        fire();
        QStringList out;
        for (const QString& line : log) {
            if (line.startsWith(s("PageTurn:")) || line.startsWith(s("QuickPanel:")) || line.startsWith(s("PageManager:"))
                || line.contains(s("Global.NoFootmark")))
                out << line;
        }
        // The same line logged twice is kept once, so the tests say nothing about how often a
        // message arrived.
        out.removeDuplicates();
        log.clear();
        return out;
    }
    QString written(const char* section, const char* key)
    {
        // Flushed first and then read through a separate IniFile, so the value comes from the file
        // and not from the agent's memory.
        EXPECT_TRUE(SettingAgent::standardSettingAgent()->flush());
        IniFile ini;
        EXPECT_TRUE(ini.loadFromFile(configDirectory() + s("setting.ini")));
        QString value;
        ini.readValue(s(section), s(key), value);
        return value;
    }
    static ui::UserDefaults& defaults() { return ui::UserDefaults::standard(); }

    QStringList log;
    platform::RefPtr<ui::View> root;
    platform::RefPtr<GlobalController> bus;
    RecordingShell shell;
    RecordingCleaner cleaner;
};

TEST_F(SettingActionsTest, PopoverControls)
{
    struct Slider {
        float value;
        double stored;
    } sliders[] = {{0.3f, 0.7}, {1.0f, 0.0}};
    // The stored brightness is 1 minus the slider: 0.3 gives 0.7 and 1.0 gives 0. The slider value
    // is a float, hence the small tolerance.
    for (const Slider& c : sliders) {
        SettingActions::brightnessChanged(c.value);
        EXPECT_NEAR(defaults().doubleForKey(s("Brightness")), c.stored, 1e-6);
    }
    EXPECT_EQ(shell.calls, (QStringList {s("brightness 0.7"), s("brightness 0")}));

    SettingActions::noFootmarkChanged(true);
    // Not an exact list, because a broadcast can leave a line for other controllers too.
    EXPECT_TRUE(delivered().contains(s("PageTurn:Global.NoFootmark enable=YES"))) << "a broadcast";
    EXPECT_TRUE(defaults().boolForKey(s("NoFootmark")));

    SettingActions::pageTurnChanged(false);
    EXPECT_EQ(delivered(), QStringList {s("PageTurn:Any.showHidePanel showOrHide=NO")});
    EXPECT_FALSE(defaults().boolForKey(s("ShowPageTurnBtn")));
    // Tells a stored NO from a key that was never written.
    EXPECT_TRUE(defaults().contains(s("ShowPageTurnBtn")));

    shell.calls.clear();
    SettingActions::screenLockedChanged(true);
    EXPECT_EQ(shell.calls, QStringList {s("locked")});
    EXPECT_TRUE(defaults().boolForKey(s("ScreenLocked")));
}

TEST_F(SettingActionsTest, OptionTables)
{
    ASSERT_TRUE(SettingActions::chooseOption(103, 1));
    EXPECT_EQ(delivered(), QStringList {s("QuickPanel:QuickPanel.Left")});
    EXPECT_EQ(defaults().integerForKey(s("QuickPanelLayoutLeft")), 1);
    EXPECT_EQ(SettingActions::optionValueKey(103), s("LeftSide")) << "the root row reads it at once";

    // Rows count from 0 and the task number from 1, so row 3 is stored as 4.
    ASSERT_TRUE(SettingActions::chooseOption(109, 3));
    EXPECT_EQ(SettingActions::optionValueKey(109), s("4"));
    EXPECT_EQ(written("Download", "ConcurrentTaskNum"), s("4"));

    ASSERT_TRUE(SettingActions::chooseOption(100, 3));
    EXPECT_EQ(SettingActions::optionValueKey(100), s("OpenInBackWin"));
    ASSERT_TRUE(SettingActions::chooseOption(105, 2));
    EXPECT_EQ(SettingActions::optionValueKey(105), s("DoNotSave"));
    // Rows past the end and a negative row are refused, and so is tag 101 even with row 0. The
    // earlier choice for 105 has to survive its failed call.
    for (auto [tag, row] : {std::pair {100, 4}, {103, 2}, {105, -1}, {109, 6}, {101, 0}})
        EXPECT_FALSE(SettingActions::chooseOption(tag, row)) << tag << " " << row;
    EXPECT_EQ(SettingActions::optionValueKey(105), s("DoNotSave")) << "nothing changed";
}

TEST_F(SettingActionsTest, ClearingRowsRunTheirOwnActionAndDefaultsApplyAtOnce)
{
    // The row's own index decides, not a text search of the alert.
    ASSERT_TRUE(SettingActions::runClearingRow(2));
    EXPECT_EQ(cleaner.calls, QStringList {s("cleanUserData 4")});
    cleaner.calls.clear();
    // One row can run several cleaners, and comparing the whole list fixes their order.
    ASSERT_TRUE(SettingActions::runClearingRow(3));
    EXPECT_EQ(cleaner.calls, (QStringList {s("cleanHomePage"), s("cleanUserData 15"), s("cleanMyNavi")}));
    EXPECT_FALSE(SettingActions::runClearingRow(5));

    // Moves the settings away from their defaults, so that the reset has something to change, and
    // then drops the messages and shell calls this caused.
    SettingActions::pageTurnChanged(true);
    SettingActions::screenLockedChanged(true);
    SettingActions::chooseOption(103, 1);
    delivered();
    shell.calls.clear();
    int screens = 0;
    ASSERT_TRUE(SettingActions::runClearingRow(4, [&] { ++screens; }));
    EXPECT_EQ(screens, 1);
    const QStringList messages = delivered();
    EXPECT_TRUE(messages.contains(s("QuickPanel:QuickPanel.Right")));
    EXPECT_TRUE(messages.contains(s("PageTurn:Any.showHidePanel showOrHide=NO")));
    EXPECT_TRUE(shell.calls.contains(s("rotate")));
    EXPECT_FALSE(defaults().boolForKey(s("ShowPageTurnBtn")));
}

TEST_F(SettingActionsTest, HelpOpensTheHelpPage)
{
    SettingActions::openHelp();
    // Index -1 and NO for the background were really sent, as the recorder's fallbacks would have
    // printed 99 and YES.
    EXPECT_EQ(delivered(), QStringList {s("PageManager:PageManager.addNewPage ext:lp:lp_help -1 NO")});
}

} // namespace
