/*
 * Shows pages with "vqf" elements in a window and checks what each element's type and value make
 * it do: jump after a delay, label a folder button, insert a stored page, ask for a site bar or
 * show an ad. Pages go in through show(), which returns once loading has finished and the engine
 * has settled; results are read from the DOM, the controllers, the messages the wrapper received
 * and the peer's log. DOM and controllers are touched only inside onEngine. Page store, ad manager
 * and navigation model are shared by the process, so the tests use names of their own.
 */
#include "engine/page/LocalizedStrings.h"
#include "engine/page/WebPageVq.h"
#include "features/PageFeatureTags.h"
#include "features/ads/AdManager.h"
#include "features/ads/AdSlotController.h"
#include "features/elements/ElementHost.h"
#include "features/localpages/LocalPageStore.h"
#include "features/mynavi/MyNaviModel.h"
#include "features/mynavi/NavigationPage.h"
#include "port/pagefeatures/FeatureCommands.h"
#include "port/pagefeatures/WindowPageFeatures.h"
#include "features/pagecommands/PageCommandController.h"
#include "features/pagecommands/TimedJump.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "platform/core/Clock.h"
#include "services/proto/ResourceMessages.h"
#include "tests/features/PageFeatureTestSupport.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"
#include "tests/support/TempDir.h"

#include <QWebElement>
#include <QWebFrame>
#include <gtest/gtest.h>

using namespace porttest;
using testsupport::PeerRequest;

namespace {

// A local page as the store holds it once the user-data service sent it.
void storePage(const char* name, const QByteArray& markup, const QByteArray& title)
{
    // The page is stored under "ext:lp:" plus the name, while the elements in the markup give the
    // bare name.
    Xhtml2 message;
    message.ptext.assign(markup);
    message.ptitle.assign(title);
    LocalPageStore::instance().addPage(QStringLiteral("ext:lp:") + QLatin1String(name), message);
}

// Every test gets its own peer and log folder, so a count of requests covers that test alone.
class PageCommandElementTest : public PortTest {
protected:
    // The base class is set up first, as onEngine and open() come from the port fixture. The
    // element tags are installed before the window opens, so its pages know them from the start.
    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_TRUE(peer.start(log.path() + "/peer.log", {}, { "--with", "article_behaviours" })) << peer.error();
        onEngine([] {
            featurestest::installPageFeatureTagsOnce();
        });
        window = open();
    }
    // The real clock is put back only if a test left the test clock in place.
    void TearDown() override
    {
        PortTest::TearDown();
        if (platform::Clock::isTestClock())
            platform::Clock::useRealClock();
    }

    // Shows markup as a page of the local page store (or, local false, as
    // a web page) and waits until its command elements are bound.
    void show(const QString& markup, bool local = true, const QString& address = QStringLiteral("ext:lp:lp_vqf_test"))
    {
        onEngine([&] {
            bool finished = false;
            QWebPage* page = window->page();
            // The handler writes to a local variable while the page lives on in the window, so it
            // is disconnected before the variable goes out of scope.
            auto connection = QObject::connect(page, &QWebPage::loadFinished, [&](bool) { finished = true; });
            // The markup is parsed as XML and must be well formed. That is also what lets an
            // element close itself with "/>": an HTML parser would ignore the slash and nest the
            // following elements inside it.
            featurestest::showOwnPage(page->mainFrame(), markup.toUtf8(), QStringLiteral("application/xhtml+xml"), QUrl(address), local);
            serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
        });
        settle();
    }
    // Callers are already inside onEngine when they use this. It gives a null element when no
    // element has the id.
    QWebElement byId(const QString& id) const { return window->page()->mainFrame()->findFirstElement(QLatin1Char('#') + id); }
    QString textOf(const QString& id)
    {
        QString out;
        onEngine([&] { out = byId(id).toPlainText(); });
        return out;
    }
    // Null means that the page has no host or that the element has no controller of this kind.
    template <class T> T* controller(const QString& id) const
    {
        ElementHost* host = ElementHost::of(window->page());
        return host ? host->controllerById<T>(id) : nullptr;
    }
    // Hands a click straight to the element's controller, with no hit test, so it works on an
    // element that is hidden or has no size. The result is the controller's own answer; it is also
    // false when there is no controller.
    bool click(const QString& id)
    {
        bool handled = false;
        onEngine([&] {
            ElementHost* host = ElementHost::of(window->page());
            ElementController* c = host ? host->controllerOf(byId(id)) : nullptr;
            ElementEvent event;
            event.type = QStringLiteral("click");
            event.trusted = true;
            handled = c && c->handleEvent(event);
        });
        settle();
        return handled;
    }
    // The path must match exactly. The requests keep the order of the log.
    std::vector<PeerRequest> requestsFor(const QString& path) const
    {
        std::vector<PeerRequest> out;
        for (const std::string& line : peer.requests()) {
            PeerRequest r = PeerRequest::fromLine(line);
            if (r.path == path)
                out.push_back(r);
        }
        return out;
    }
    QString at(const std::string& path) const { return QString::fromStdString(peer.url(path)); }

    testsupport::TempDir log;
    testsupport::HttpPeer peer;
    CWebView* window = nullptr;
};

// The namespace makes the XML parser build HTML elements. Without it, body and div would be plain
// XML elements with no layout or behaviour of their own.
const char kHead[] = "<html xmlns='http://www.w3.org/1999/xhtml'><body>";
const char kTail[] = "</body></html>";

QString page(const QString& body)
{
    return QLatin1String(kHead) + body + QLatin1String(kTail);
}

} // namespace

// A jump value: "seconds|target", with the target's "ext:" wrappers peeled
// and command links resolved by the settings.
TEST_F(PageCommandElementTest, AJumpValueNamesItsDelayAndTarget)
{
    settings->addCommandUrl(QStringLiteral("news"), QStringLiteral("http://news.example/n"), QString(), QString());
    const QString portal = settings->bundleValue(QStringLiteral("Deployment"), QStringLiteral("PortalUrl"));
    const QUrl document(QStringLiteral("ext:lp:lp_vqf_test"));
    // Taken after the command was added so that it contains it, and held here because jumpOf gets
    // only a bare pointer.
    const std::shared_ptr<const SettingsSnapshot> snapshot = settings->snapshot();
    const struct {
        const char* value;
        bool jumps;
        double delay;
        QString target;
    } cases[] = {
        { "5|ext:a:h.example", true, 5, "http://h.example" },
        { "1.5|ext:E:h.example/p", true, 1.5, "http://h.example/p" },
        { "2|EXT:h.example", true, 2, "http://h.example" },
        { "0|EXT:REFRESH", true, 0, "ext:lp:lp_vqf_test" },
        { "0|https://s.example/", true, 0, "https://s.example/" },
        { "3|http://command?command=news?a=1", true, 3, "http://news.example/n?a=1" },
        { "3|http://command?command=none", true, 3, portal },
        { "2|ftp", false, 0, "" },
        { "2|ext:a:abc", false, 0, "" },
        { "soon|http://h.example", false, 0, "" },
        { "http://h.example", false, 0, "" },
    };
    for (const auto& c : cases) {
        double delay = -1;
        QUrl target;
        onEngine([&] {
            EXPECT_EQ(PageCommandController::jumpOf(QString::fromUtf8(c.value), document, snapshot.get(), delay, target), c.jumps) << c.value;
        });
        // Delay and target are compared only for values that jump; for the others nothing is
        // claimed about them.
        if (c.jumps) {
            EXPECT_EQ(delay, c.delay) << c.value;
            // The expected text also goes through QUrl, so both sides are written in the same
            // normal form.
            EXPECT_EQ(target.toString(), QUrl(c.target).toString()) << c.value;
        }
    }
}

// A local page's jump loads the main frame by the test clock after its
// delay; a later, longer one does not replace it; a web page's does nothing.
TEST_F(PageCommandElementTest, ALocalPageJumpsAfterItsDelay)
{
    const QString target = at("/article/2").mid(7);
    // The test clock takes over at the present time, so timers already running see no leap.
    platform::Clock::useTestClock(platform::Clock::monotonic(), platform::Clock::now());
    show(page(QStringLiteral("<vqf type='sleep_and_jump' value='5|ext:a:%1'/><vqf type='sleep_and_jump' value='9|ext:a:h.invalid'/>").arg(target)));
    onEngine([&] {
        // There may be no jump object for the frame, so the pointer is tested before it is used. A
        // failed ASSERT leaves only this lambda; the rest of the test still runs.
        TimedJump* jump = TimedJump::of(window->page()->mainFrame(), false);
        ASSERT_TRUE(jump && jump->isScheduled());
        EXPECT_EQ(jump->delay(), 5);
        EXPECT_EQ(jump->target().toString(), at("/article/2"));
    });
    // The clock stands at 4.5 seconds here and at 5.5 after the next step, one on each side of the
    // 5 second delay. The second element's 9 seconds are never reached.
    platform::Clock::advance(4.5);
    settle();
    EXPECT_TRUE(requestsFor(QStringLiteral("/article/2")).empty());
    platform::Clock::advance(1.0);
    settle();
    // The load runs on the network stack's own timers.
    platform::Clock::useRealClock();
    onEngine([&] {
        EXPECT_TRUE(serveEngineUntil([&] { return window->page()->mainFrame()->url() == QUrl(at("/article/2")); }));
    });
    // Exactly one request shows that the jump fired once and was not repeated.
    EXPECT_EQ(requestsFor(QStringLiteral("/article/2")).size(), 1u);

    // The delay is 0, so nothing but the page being a web page can keep this jump from being
    // scheduled.
    show(page(QStringLiteral("<vqf type='sleep_and_jump' value='0|ext:a:%1'/>").arg(target)), false, at("/article/3"));
    onEngine([&] {
        TimedJump* jump = TimedJump::of(window->page()->mainFrame(), false);
        EXPECT_FALSE(jump && jump->isScheduled()) << "a web page's element is plain";
    });
}

// Folder buttons: a label before ":", a local page's title, the placeholder
// for a page without one; a type after the value does nothing; a missing
// page's button asks the shell for the pages on a click.
TEST_F(PageCommandElementTest, FolderButtonsAreLabelledFromLocalPages)
{
    // One page has a title and one has none. A third name, lp_vqf_missing, is deliberately not
    // stored.
    storePage("lp_vqf_titled", "<p>x</p>", "Sport news");
    storePage("lp_vqf_untitled", "<p>y</p>", "");
    // The order of the attributes counts, so type stands before value in every element but "late".
    // Both "News" without a colon and a name with "../" in front give the placeholder, while a
    // "$name(" that is never closed gives an empty label. The capitals in "bare" show that the
    // type is matched in any case.
    show(page(QStringLiteral(
        "<vqf id='plain' type='folder_button' value='News:1'>old</vqf>"
        "<vqf id='bare' type='FOLDER_BUTTON' value='News'>old</vqf>"
        "<vqf id='titled' type='folder_button' value='$name(lp_vqf_titled)'>old</vqf>"
        "<vqf id='untitled' type='folder_button' value='$name(lp_vqf_untitled)'>old</vqf>"
        "<vqf id='missing' type='folder_button' value='$name(lp_vqf_missing)'>old</vqf>"
        "<vqf id='escape' type='folder_button' value='$name(../lp_vqf_titled)'>old</vqf>"
        "<vqf id='open' type='folder_button' value='$name(x'>old</vqf>"
        "<vqf id='late' value='News:1' type='folder_button'>old</vqf>")));
    const QString placeholder = LocalizedStrings::recommendWebsiteText();
    EXPECT_EQ(textOf("plain"), "News");
    EXPECT_EQ(textOf("bare"), placeholder);
    EXPECT_EQ(textOf("titled"), "Sport news");
    EXPECT_EQ(textOf("untitled"), placeholder);
    EXPECT_EQ(textOf("missing"), placeholder);
    EXPECT_EQ(textOf("escape"), placeholder);
    EXPECT_EQ(textOf("open"), "");
    EXPECT_EQ(textOf("late"), "old") << "a value before the type does nothing";
    // Both buttons carry the same placeholder, so only pagePresent() tells a page without a title
    // from one that is not in the store.
    onEngine([&] {
        EXPECT_TRUE(controller<PageCommandController>("untitled")->pagePresent());
        EXPECT_FALSE(controller<PageCommandController>("missing")->pagePresent());
    });

    // The page is there, so the click is left unhandled and the shell is asked for nothing.
    EXPECT_FALSE(click("titled"));
    EXPECT_TRUE(wrapper.receivedOf(wcmd::ShellRequest).empty());
    // The click is reported as unhandled here too, although it does send the request, so the
    // message has to be checked and not the return value.
    EXPECT_FALSE(click("missing"));
    const std::vector<Received> asked = wrapper.receivedOf(wcmd::ShellRequest);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "ext:fresh_us_data");
}

// A local page in place, its own command elements bound in turn; a page
// that names itself is shown once; a site bar posts the address, then 34.
TEST_F(PageCommandElementTest, ALocalPageIsShownInPlaceAndASiteBarIsAskedFor)
{
    // The stored page contains an element that shows this same page. If it were followed, the page
    // would go on inserting itself.
    storePage("lp_vqf_part", "<div id='part'><vqf id='inner' type='folder_button' value='Inner:2'/>"
                             "<vqf type='show_lp' value='lp_vqf_part'/></div>", "");
    show(page(QStringLiteral("<vqf id='box' type='show_lp' value='lp_vqf_part'/>"
                             "<vqf id='none' type='show_lp' value='lp_vqf_nothing'>kept</vqf>"
                             "<vqf type='show_site_bar' value='bar1'/>")));
    // This label comes from an element inside the inserted markup, so it proves that such elements
    // are bound as well. A name that is not in the store leaves the element's content alone.
    EXPECT_EQ(textOf("inner"), "Inner");
    EXPECT_EQ(textOf("none"), "kept");
    onEngine([&] { EXPECT_EQ(window->page()->mainFrame()->findAllElements(QStringLiteral("#part")).count(), 1); });

    // The messages are copied once, because the two searches below compare positions within the
    // same vector.
    const std::vector<Received> all = wrapper.received();
    auto bar = std::find_if(all.begin(), all.end(), [](const Received& r) { return r.id == wcmd::FormUrls; });
    ASSERT_NE(bar, all.end());
    EXPECT_EQ(bar->text, "show_site_bar|bar1");
    // Only the messages before the site bar's are searched, so an address that came after it would
    // fail the test.
    EXPECT_TRUE(std::any_of(all.begin(), bar, [](const Received& r) { return r.id == wcmd::CurrentAddress; }))
        << "the current address comes first";
}

// An ad slot shows its key's list; a tap opens the shown entry's address
// without a referrer and marks the load as no visit. A rotating slot of
// an empty list hides the ad box.
TEST_F(PageCommandElementTest, AnAdSlotOpensItsAdWithoutAReferrer)
{
    // The ad manager outlives the test, so the click flag is cleared first; a value left over from
    // before would spoil the checks on it.
    onEngine([&] {
        sl message;
        AdItem* item = message.items.add();
        item->ad_name.assign("Ad one");
        item->ad_url.assign(at("/article/5").toUtf8());
        item->file_name.assign("f");
        AdManager::instance().setAdMessage(QStringLiteral("sl_ad_vqf"), message);
        AdManager::instance().adClicked = false;
    });
    // Both slots share the box. The empty rotating one hides it, and with it the slot that has an
    // ad; the tap below still works because click() goes to the controller and needs no visible
    // element.
    show(page(QStringLiteral("<div id='appAdRect'><vqf id='slot' style='display:block;height:30px' type='show_ad2' value='sl_ad_vqf'/>"
                             "<vqf id='empty' type='show_ad2' rotate='AUTO' value='sl_ad_vqf_empty'/></div>")));
    onEngine([&] {
        AdSlotController* slot = controller<AdSlotController>("slot");
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->key(), "sl_ad_vqf");
        EXPECT_EQ(byId("appAdRect").attribute(QStringLiteral("style")), "display:none");
        // A list is found under this key although the test never set one, and it carries the
        // rotation asked for in the markup.
        const AdList* list = AdManager::instance().adItem(QStringLiteral("sl_ad_vqf_empty"));
        EXPECT_TRUE(list && list->isRotating());
    });
    // The shell asked to count the next page's visit (105, operation 7).
    onEngine([&] {
        // The request has to be waiting before the tap, since it concerns the next page. Without
        // it no visit would be counted in any case, and the check of the ranking would prove
        // nothing.
        NavigationPage::install();
        NaviRequest pending { 7, 0, QString(), QString(), nullptr, 0 };
        window->pageFeatures().handleMyNaviCommand(pending);
    });
    EXPECT_TRUE(click("slot"));
    onEngine([&] {
        EXPECT_TRUE(AdManager::instance().adClicked);
        EXPECT_TRUE(serveEngineUntil([&] { return window->page()->mainFrame()->url() == QUrl(at("/article/5")); }));
        // The flag drops only when the visit has been dealt with. Looking at the ranking any
        // earlier could pass simply because nothing had been recorded yet.
        EXPECT_TRUE(serveEngineUntil([&] { return !AdManager::instance().adClicked; })) << "the visit took the flag";
        for (const MyNaviItem& item : MyNaviModel::instance().ranked())
            EXPECT_NE(item.url, at("/article/5")) << "an ad's page is no visit";
    });
    const std::vector<PeerRequest> opened = requestsFor(QStringLiteral("/article/5"));
    ASSERT_EQ(opened.size(), 1u);
    // A null string means that there was no such header; an empty one would not be null.
    EXPECT_TRUE(opened[0].header("Referer").isNull());
}

// An ad slot can take the focus; the other command elements never.
TEST_F(PageCommandElementTest, OnlyAnAdSlotTakesTheFocus)
{
    // Both elements are given a block and a height, so the missing focus of the second cannot come
    // from its having no box.
    show(page(QStringLiteral("<vqf id='slot' style='display:block;height:30px' type='show_ad2' value='sl_ad_focus'/>"
                             "<vqf id='jump' style='display:block;height:30px' type='sleep_and_jump' value=''/>")));
    onEngine([&] {
        const struct {
            const char* id;
            bool focusable;
        } cases[] = { { "slot", true }, { "jump", false } };
        for (const auto& c : cases) {
            QWebElement element = byId(QLatin1String(c.id));
            ASSERT_FALSE(element.isNull()) << c.id;
            // After focus() the script reads which element is active. If the element refused the
            // focus, the id that comes back is another one or empty, and so differs from its own.
            element.evaluateJavaScript(QStringLiteral("this.focus()"));
            const QString active = element.evaluateJavaScript(QStringLiteral("document.activeElement ? document.activeElement.id : ''")).toString();
            // One comparison covers both directions: the slot must be the active element, and the
            // jump must not be.
            EXPECT_EQ(active == QLatin1String(c.id), c.focusable) << c.id << " active: " << active.toStdString();
        }
    });
}
