/*
 * Loads pages holding a made-up element into the real engine and compares what its controllers
 * record with what page scripts and rendered pixels show. The fixture registers the tag before a
 * test and takes it back afterwards, and the probe controllers it creates write into the fixture's
 * Seen. Test bodies run on the engine thread: they load a page through show(), then click, run
 * scripts or render, and read the results from there. Waiting is done by serving the engine until
 * a condition holds.
 */
#include "engine/page/WebPageVq.h"
#include "features/elements/ElementHost.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/features/PageFeatureTestSupport.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWebElement>
#include <QWebFrame>
#include <gtest/gtest.h>

// The element host on the real engine: own tags bind only in store-served
// frames, their painting comes back as the element's background, and the
// relay carries events and changes to the controllers.
namespace {

// One record shared by every probe controller of a test. The counts are totals over all elements,
// and an entry in events does not tell which element it came from.
struct Seen {
    QStringList events;
    QStringList attributes;
    int made = 0;
    int gone = 0;
};

// Paints its box in one colour; handles clicks when its "handles" attribute is set.
class ProbeController : public ElementController {
public:
    // Counts bindings by construction, so made goes up once for each controller the factory
    // creates.
    ProbeController(ElementHost& host, const QWebElement& element, Seen& seen)
        : ElementController(host, element)
        , m_seen(seen)
    {
        ++m_seen.made;
    }
    // Together with made this gives the number still alive: made 3 and gone 1 leave 2.
    ~ProbeController() override { ++m_seen.gone; }
    void layout(const ElementLayoutContext&) override
    {
        // An unknown tag is inline by default, and width and height have no effect on inline
        // boxes. Without this line the element would not take the 60 by 40 size that the click
        // points and pixel checks depend on.
        setStyle(QStringLiteral("display"), QStringLiteral("inline-block"));
        setStyle(QStringLiteral("width"), QStringLiteral("60px"));
        setStyle(QStringLiteral("height"), QStringLiteral("40px"));
    }
    bool handleEvent(const ElementEvent& event) override
    {
        // Logs type and origin in one string, such as "click:user", so a test can compare the
        // order and the trust of events in a single list.
        m_seen.events << QStringLiteral("%1:%2").arg(event.type, event.trusted ? QStringLiteral("user") : QStringLiteral("script"));
        // Only the presence of the attribute counts, so handles="" is enough. Presses and releases
        // are reported as not handled even on such an element.
        return event.type == QLatin1String("click") && element().hasAttribute(QStringLiteral("handles"));
    }
    void attributeChanged(const QString& name) override { m_seen.attributes << name; }
    bool paints() const override { return true; }
    // The box is filled from the origin, so the painter is taken to work in the element's own
    // coordinates, not the page's.
    void paint(QPainter& painter, const QSize& box) override { painter.fillRect(QRect(QPoint(), box), QColor(0xd0, 0x20, 0x30)); }

private:
    // Refers to the fixture's record and does not own it. The pages live inside the test bodies,
    // so their controllers are gone before the fixture is.
    Seen& m_seen;
};

class ElementHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        transtest::onEngineThread([] { ElementHost::install(); });
    }
    void SetUp() override
    {
        // The factory captures the fixture, which ties the registration to a single test:
        // controllers made through it write into that test's own record.
        ElementHost::registerTag(QStringLiteral("vqprobe"), [this](ElementHost& host, const QWebElement& element) {
            return std::make_unique<ProbeController>(host, element, seen);
        });
    }
    // Replaces the factory that holds this fixture's address before the fixture is destroyed, so a
    // later page cannot call into it.
    void TearDown() override { ElementHost::registerTag(QStringLiteral("vqprobe"), nullptr); }

    // A page shown as the engine window shows a store page, or as a web page.
    bool show(WebPageVq& page, const QString& markup, bool local)
    {
        bool finished = false;
        QObject::connect(&page, &QWebPage::loadFinished, [&] { finished = true; });
        // Set before loading, so layout and the images made by rendered() use the same 400 by 300
        // area.
        page.setViewportSize(QSize(400, 300));
        // The page is parsed as XML: the namespace is what makes its elements HTML, and the markup
        // passed in must be well formed, with quoted attributes and closed tags. The zero margin
        // puts the first element at 0,0.
        const QByteArray page_ = QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body style=\"margin:0\">%1</body></html>").arg(markup).toUtf8();
        // The address and the flag both follow from local, so a case cannot mix a store address
        // with a web page's treatment.
        featurestest::showOwnPage(page.mainFrame(), page_, QStringLiteral("application/xhtml+xml"),
            QUrl(local ? QStringLiteral("ext:lp:lp_probe") : QStringLiteral("http://web.invalid/probe")), local);
        return transtest::serveUntil([&] { return finished; });
    }
    static QImage rendered(WebPageVq& page)
    {
        QImage image(page.viewportSize(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. White gives the areas the page leaves unpainted a
        // known value to compare with.
        image.fill(Qt::white);
        QPainter painter(&image);
        page.mainFrame()->render(&painter);
        return image;
    }
    static void click(WebPageVq& page, QPoint at)
    {
        // The buttons argument is the state after the event: left is down after the press and
        // nothing is down after the release. The engine makes the click itself from the pair.
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        page.event(&press);
        page.event(&release);
    }

    Seen seen;
};

TEST_F(ElementHostTest, OwnTagsBindOnlyInLocalPages)
{
    transtest::onEngineThread([this] {
        const struct {
            const char* what;
            bool local;
            const char* markup;
            int bound;
        } cases[] = {
            { "local page", true, "<vqprobe id=\"a\"></vqprobe><vqprobe id=\"b\"></vqprobe>", 2 },
            { "a longer tag name", true, "<vqprobex></vqprobex>", 0 },
            { "web page", false, "<vqprobe id=\"a\"></vqprobe>", 0 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // A new page for each case keeps controllers from an earlier case out of the count.
            WebPageVq page;
            ASSERT_TRUE(show(page, QString::fromLatin1(c.markup), c.local));
            // A host is expected for the web page too, so its count of 0 shows that binding was
            // refused and not that the host was absent.
            ElementHost* host = ElementHost::of(&page);
            ASSERT_TRUE(host);
            EXPECT_EQ(host->controllerCount(), c.bound);
            // Neither kind of page's scripts reach the bridge.
            EXPECT_EQ(page.mainFrame()->evaluateJavaScript(QStringLiteral("typeof window.vqHost")).toString(), QLatin1String("undefined"));
        }
    });
}

TEST_F(ElementHostTest, PaintingIsShownAsTheElementsBackground)
{
    transtest::onEngineThread([this] {
        WebPageVq page;
        ASSERT_TRUE(show(page, QStringLiteral("<vqprobe id=\"a\"></vqprobe>"), true));
        const QWebElement element = page.mainFrame()->findFirstElement(QStringLiteral("#a"));
        EXPECT_EQ(element.geometry().size(), QSize(60, 40));
        EXPECT_TRUE(element.styleProperty(QStringLiteral("background-image"), QWebElement::InlineStyle).contains(QLatin1String("vqimg:")));
        // The image arrives through the page's own loads.
        EXPECT_TRUE(transtest::serveUntil([&] { return rendered(page).pixel(30, 20) == qRgb(0xd0, 0x20, 0x30); }, 5000));
        // x 80 lies 20 pixels past the right edge of the 60 wide box, so this shows that the
        // background stays inside the element.
        EXPECT_EQ(rendered(page).pixel(80, 20), qRgb(0xff, 0xff, 0xff));
    });
}

TEST_F(ElementHostTest, WebPagesCannotLoadElementImages)
{
    transtest::onEngineThread([this] {
        WebPageVq local;
        ASSERT_TRUE(show(local, QStringLiteral("<vqprobe id=\"a\"></vqprobe>"), true));
        // Takes the address out of the style text: "url(vqimg:...)" loses everything up to the
        // bracket, then everything from the closing one, leaving "vqimg:...".
        const QString address = local.mainFrame()->findFirstElement(QStringLiteral("#a"))
            .styleProperty(QStringLiteral("background-image"), QWebElement::InlineStyle)
            .section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        ASSERT_TRUE(address.startsWith(QLatin1String("vqimg:")));
        WebPageVq web;
        ASSERT_TRUE(show(web, QStringLiteral("<img id=\"i\" src=\"%1\"/>").arg(address), false));
        // An image that did not load has a natural width of 0. The page's load has finished by
        // now, so the image is not merely pending.
        EXPECT_EQ(web.mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('i').naturalWidth")).toInt(), 0);
        // The same address still gives PNG bytes from the host that made it, so the empty image
        // above comes from the asking page and not from a stale address. The first page has to
        // stay alive for this.
        EXPECT_TRUE(ElementHost::of(&local)->imageBytes(QUrl(address)).startsWith("\x89PNG"));
    });
}

TEST_F(ElementHostTest, TheRelayCarriesEventsAndChanges)
{
    transtest::onEngineThread([this] {
        WebPageVq page;
        ASSERT_TRUE(show(page, QStringLiteral("<vqprobe id=\"a\" handles=\"\"></vqprobe><vqprobe id=\"b\"></vqprobe>"
            "<script>var clicks = 0; document.addEventListener('click', function () { ++clicks; });</script>"), true));
        ElementHost* host = ElementHost::of(&page);
        // A handled click stays away from the page's own listeners.
        click(page, QPoint(30, 20));
        EXPECT_EQ(page.mainFrame()->evaluateJavaScript(QStringLiteral("clicks")).toInt(), 0);
        EXPECT_EQ(seen.events, (QStringList { "mousedown:user", "mouseup:user", "click:user" }));
        // Drops the first click's entries, so the check on the last one below can only see the
        // second click.
        seen.events.clear();
        // The two boxes touch, so b covers x 60 to 119 and 90 is its middle. It has no handles
        // attribute, so the page's listener counts this click.
        click(page, QPoint(90, 20));
        EXPECT_EQ(page.mainFrame()->evaluateJavaScript(QStringLiteral("clicks")).toInt(), 1);
        EXPECT_EQ(seen.events.last(), QLatin1String("click:user"));

        // Attribute names come lower-cased; elements coming and going bind and unbind.
        page.mainFrame()->evaluateJavaScript(QStringLiteral(
            "document.getElementById('a').setAttribute('Index', '3');"
            "document.body.appendChild(document.createElementNS('http://www.w3.org/1999/xhtml', 'vqprobe'));"
            "document.body.removeChild(document.getElementById('b'));"));
        // Three made are the two from the markup and the appended one; the one gone is b. The
        // counts are polled because the changes need not have reached the controllers when the
        // script returns.
        EXPECT_TRUE(transtest::serveUntil([&] { return seen.made == 3 && seen.gone == 1; }, 5000));
        EXPECT_EQ(seen.attributes, QStringList { "index" });
        EXPECT_EQ(host->controllerCount(), 2);
    });
}

} // namespace
