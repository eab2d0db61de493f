#include "tests/services/upgrade/UpgradeTestSupport.h"

#include "browser/services/ServiceControllers.h"
#include "browser/services/UpgradeController.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

using namespace upgradetest;

namespace {

// "PageManager" as the bus sees it: it records what it is asked to open.
class RecordingPageManager : public IVqController {
public:
    void handleMessage(const CommandMessage& message) override
    {
        // Other commands sent to the page manager are ignored, so an unexpected one does not fail
        // a test.
        if (message.command() == QLatin1String("PageManager.openUrl"))
            opened << message.get<QString>(QStringLiteral("url"));
    }
    QStringList opened;
};

// The bus with the services' controllers and a recording page manager, a
// headless key window for the alerts, and the bundle's language.
class UpgradeDialogTest : public UpgradeFixture {
protected:
    void SetUp() override
    {
        UpgradeFixture::SetUp();
        if (HasFatalFailure())
            return;
        createLanguageService();
        registerServiceControllers();
        pageManager = platform::makeRef<RecordingPageManager>();
        // The factory hands out the fixture's own object, so a test can read from pageManager what
        // the bus delivered. It captures this, so the registration must not outlive the fixture.
        GlobalController::registerControllerClass(QStringLiteral("PageManager"),
            [this] { return platform::RefPtr<IVqController>(pageManager); });
        window = platform::makeRef<ui::Window>(ui::Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        root = platform::makeRef<ui::View>(ui::Rect(0, 0, 768, 1024));
        bus = GlobalController::initWithRootView(root.get());
        // With a cycle of 0 an automatic check is due at once, although the stored time equals the
        // test clock. A longer cycle would keep "Upgrade.Auto" from sending anything.
        ASSERT_TRUE(writeFile(dataFile(), dataText("1.7e+09", url("/upgrade"), "UpgradeCycle=0\r\n")));
    }
    void TearDown() override
    {
        // A failed assertion can leave an alert open. Button 1 is Cancel on an offer, so closing
        // it this way opens no address.
        if (UpgradeController* c = controller(); c && c->alert())
            c->alert()->dismissWithClickedButtonIndex(1, false);
        // The fixture's reference goes first; held any longer it would keep the bus object alive
        // past destroyInstance().
        bus = nullptr;
        GlobalController::destroyInstance();
        // Registrations are kept by name apart from the bus instance, so each one is taken back
        // here, including those made by registerServiceControllers().
        GlobalController::unregisterControllerClass(QStringLiteral("PageManager"));
        GlobalController::unregisterControllerClass(QStringLiteral("Upgrade"));
        GlobalController::unregisterControllerClass(QStringLiteral("Stats"));
        window = nullptr;
        destroyLanguageService();
        UpgradeFixture::TearDown();
    }
    void command(const char* name)
    {
        GlobalController::instance()->sendMessage(CommandMessage::make(QString::fromLatin1(name)), QStringLiteral("Upgrade"));
    }
    UpgradeController* controller() const
    {
        GlobalController* b = GlobalController::instance();
        // Null without a bus or when the controller has another type. TearDown also runs after a
        // SetUp that failed early, and so depends on this check.
        return b ? dynamic_cast<UpgradeController*>(b->getController(QStringLiteral("Upgrade")).get()) : nullptr;
    }
    ui::AlertView* alert() const { return controller() ? controller()->alert() : nullptr; }
    // Runs one check to its end (its reply or failure heard by the service).
    void check(const char* name, const QJsonObject& reply)
    {
        ASSERT_TRUE(script({ { "/upgrade", QJsonArray { reply } } }));
        // The log grows over the checks of one test, so a new request is recognised by the count
        // rising above this value.
        const int before = upgradeRequests().size();
        command(name);
        ASSERT_TRUE(runUntil([&] { return upgradeRequests().size() > before; }));
        // Until the service has heard the outcome (an alert then shows, or nothing).
        ASSERT_TRUE(pumpUntil([] {
            // A task that is not taken leaves the list, so an empty list also counts as finished.
            for (const auto& task : UpgradeService::instance()->tasks()) {
                if (task->isSending())
                    return false;
            }
            return true;
        }));
    }
    static QString text(const char* key) { return LanguageImpl::localizedString(QString::fromLatin1(key)); }

    platform::RefPtr<RecordingPageManager> pageManager;
    platform::RefPtr<ui::Window> window;
    platform::RefPtr<ui::View> root;
    platform::RefPtr<GlobalController> bus;
};

QJsonObject offer(const QJsonObject& fields)
{
    // insert() replaces an existing key, so a caller can override the default upd_rst of 1 through
    // its fields.
    QJsonObject all { { "upd_rst", 1 } };
    for (auto it = fields.begin(); it != fields.end(); ++it)
        all.insert(it.key(), it.value());
    return QJsonObject { { "upgrade", all } };
}

} // namespace

TEST_F(UpgradeDialogTest, ChecksWithoutAnOfferSpeakOnlyWhenTheUserAsked)
{
    // upd_rst 0 means that there is no offer. The automatic check says nothing about it, nor about
    // the failure that follows, while the manual check reports both.
    check("Upgrade.Auto", QJsonObject { { "upgrade", QJsonObject { { "upd_rst", 0 } } } });
    EXPECT_EQ(alert(), nullptr);
    check("Upgrade.Auto", QJsonObject { { "status", 500 }, { "body", "down" } });
    EXPECT_EQ(alert(), nullptr);

    check("Upgrade.Manual", QJsonObject { { "upgrade", QJsonObject { { "upd_rst", 0 } } } });
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), text("VerUpgrade"));
    EXPECT_EQ(alert()->message(), text("NeedNotUpgrade"));
    EXPECT_EQ(alert()->numberOfButtons(), 1);
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), text("OK"));
    alert()->dismissWithClickedButtonIndex(0, false);
    // The controller lets go of a dismissed alert, so the next non-null alert() must be a new one.
    EXPECT_EQ(alert(), nullptr);

    check("Upgrade.Manual", QJsonObject { { "status", 500 }, { "body", "down" } });
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), text("UpgradeFail"));
    alert()->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(pageManager->opened.isEmpty());
}

TEST_F(UpgradeDialogTest, AnOfferShowsItsVersionAndFiveLinesOfNews)
{
    struct Case {
        const char* name;
        const char* description;
        QString news;
    };
    const QString dot = QStringLiteral(" \u25CF ");
    // Of seven lines a to e are shown, while f and g are dropped. A trailing line break splits
    // into "one" and an empty line, which gets a dot of its own; an empty description gives no
    // dot.
    const std::vector<Case> cases {
        { "seven lines", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng",
          dot + "a\r\n" + dot + "b\r\n" + dot + "c\r\n" + dot + "d\r\n" + dot + "e\r\n" },
        { "a trailing line break", "one\r\n", dot + "one\r\n" + dot + "\r\n" },
        { "a format in the news", "50%2 off %1", dot + "50%2 off %1\r\n" },
        { "none", "", QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check("Upgrade.Manual", offer({ { "version", "2.0 %2" }, { "description", c.description }, { "url1", "http://get.test/" } }));
        ASSERT_NE(alert(), nullptr);
        // The two-argument arg() fills both places in one pass, so a "%2" in the version or a "%1"
        // in the news stays as text. Two chained calls would replace markers inside the inserted
        // text.
        EXPECT_EQ(alert()->message(), text("DetectNewVer").arg(QStringLiteral("2.0 %2"), c.news));
        EXPECT_EQ(alert()->tag(), 0);
        EXPECT_EQ(alert()->buttonTitleAtIndex(0), text("UpgradeNow"));
        EXPECT_EQ(alert()->buttonTitleAtIndex(1), text("Cancel"));
        EXPECT_EQ(alert()->messageLabel()->textAlignment(), ui::TextAlignment::Left);
        // Button 1 is Cancel, so the list of opened addresses must still be empty after the loop.
        alert()->dismissWithClickedButtonIndex(1, false);
    }
    EXPECT_TRUE(pageManager->opened.isEmpty());
}

TEST_F(UpgradeDialogTest, UpgradeNowOpensTheOfferedWebAddress)
{
    struct Case {
        const char* name;
        QJsonObject fields;
        QStringList opened;
    };
    // Type 1 takes url2 and type 0 takes url1; the first two cases fill both, so a wrong choice
    // shows. An "ext:" address or another type still brings up the alert, but opens nothing.
    const std::vector<Case> cases {
        { "url type 1", { { "url_type", 1 }, { "url1", "http://one.test/" }, { "url2", "https://two.test/get" } }, { "https://two.test/get" } },
        { "url type 0", { { "url_type", 0 }, { "url1", "http://one.test/get" }, { "url2", "https://two.test/" } }, { "http://one.test/get" } },
        { "an ext: offer", { { "url_type", 1 }, { "url2", "ext:quit" } }, {} },
        { "another type", { { "url_type", 5 }, { "url1", "http://one.test/" } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the cases, and an address left from the last one would end the
        // wait below at once.
        pageManager->opened.clear();
        check("Upgrade.Manual", offer(c.fields));
        ASSERT_NE(alert(), nullptr);
        alert()->dismissWithClickedButtonIndex(0, false);
        // Posted: it comes on a later turn of the loop.
        pumpUntil([&] { return !pageManager->opened.isEmpty(); }, c.opened.isEmpty() ? 0.2 : 20);
        // Where nothing should open, the wait runs its full 0.2 seconds; otherwise it ends with
        // the first address and allows up to 20 seconds.
        EXPECT_EQ(pageManager->opened, c.opened);
    }
}

// A manual check while the automatic one waits for its reply sends anew; the
// automatic reply is never heard.
TEST_F(UpgradeDialogTest, AManualCheckDuringAPendingAutomaticOneSendsAnew)
{
    // The first request gets an offer after 1.5 seconds, the second an immediate answer without
    // one. If the late reply were heard, an offer would appear.
    ASSERT_TRUE(script({ { "/upgrade", QJsonArray { QJsonObject { { "delay", 1.5 }, { "upgrade", QJsonObject { { "upd_rst", 1 }, { "url1", "http://late.test/" } } } },
        QJsonObject { { "upgrade", QJsonObject { { "upd_rst", 0 } } } } } } }));
    command("Upgrade.Auto");
    // The automatic request must have arrived before the manual one is sent, or it might not be
    // the one to get the delayed reply.
    ASSERT_TRUE(runUntil([&] { return upgradeRequests().size() == 1; }));
    command("Upgrade.Manual");
    ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
    const QList<QJsonObject> requests = upgradeRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].value("upgparam").toObject().value("upd_type").toInt(), 1);
    EXPECT_EQ(requests[1].value("upgparam").toObject().value("upd_type").toInt(), 0);
    EXPECT_EQ(alert()->message(), text("NeedNotUpgrade"));
    alert()->dismissWithClickedButtonIndex(0, false);
    // 1.8 seconds outlast the delay of 1.5, so the late reply has had its chance to raise an
    // alert.
    pumpFor(1.8);
    EXPECT_EQ(alert(), nullptr);
}
