#include "features/reader/SmartReader.h"

#include "engine/page/LocalizedStrings.h"
#include "features/preread/PrereadManager.h"
#include "features/reader/ReaderControls.h"
#include "hooks/EngineHooks.h"
#include "hooks/rendering/PageRenderingHooks.h"
#include "port/window/PictureImageOwnerVq.h"
#include "foundation/thread/EngineEvents.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"
#include "tests/support/TempDir.h"

#include <QWebElement>
#include <QWebFrame>
#include <gtest/gtest.h>

namespace {

using namespace porttest;
using testsupport::PeerRequest;

// A tab over the article peer, reader and read-ahead installed as the
// browser's start installs them, its view 768 x 600.
class SmartReaderTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_TRUE(peer.start(log.path() + "/peer.log", {}, { "--with", "article_behaviours" })) << peer.error();
        onEngine([] {
            installEngineHooks();
            PageRenderingHooks::install();
            PrereadManager::install();
            SmartReader::install();
        });
        window = open();
        onEngine([&] {
            // As the tab's wrapper gives it: the view's rectangle, then its
            // layout size.
            window->storeViewRect(QRect(0, 0, 768, 600));
            window->view().setFrameAndZoom(QRect(0, 0, 768, 600), 1.0f);
            window->setActive(true);
            SmartReader::of(*window);
            PrereadManager::of(*window->page())->setOptions(1);
        });
    }

    QString at(const std::string& path) const { return QString::fromStdString(peer.url(path)); }
    SmartReader* reader() const { return SmartReader::of(*window, false); }
    // The reader's page records, read on the engine thread.
    int records()
    {
        int n = 0;
        onEngine([&] { n = int(reader()->pages().size()); });
        return n;
    }
    int requestsFor(const QString& path) const
    {
        int n = 0;
        for (const std::string& line : peer.requests())
            n += PeerRequest::fromLine(line).path == path;
        return n;
    }
    // Loads an address and serves the engine until its next page is read.
    void openArticle(const std::string& path)
    {
        ASSERT_TRUE(loadAndWait(window, [&] { window->loading().loadURL(at(path)); }));
        onEngine([&] { ASSERT_TRUE(serveEngineUntil([&] { return PrereadManager::of(*window->page())->isLoaded(); })); });
        settle();
    }
    int count(const QString& selector)
    {
        int n = 0;
        onEngine([&] { n = window->page()->mainFrame()->findAllElements(selector).count(); });
        return n;
    }
    // Serves the engine until the reader has nothing left to do.
    bool serveUntilIdle()
    {
        bool ok = false;
        onEngine([&] { ok = serveEngineUntil([&] { return reader()->isIdle(); }); });
        settle();
        return ok;
    }
    void scrollTo(int y)
    {
        onEngine([&] { window->view().setScrollPosition(QPoint(0, y)); });
    }
    // The top of an element of the shown document, laid out first (boxes
    // are those of the last layout).
    int topOf(const QString& selector)
    {
        int y = 0;
        onEngine([&] {
            QWebFrame* frame = window->page()->mainFrame();
            frame->documentElement().evaluateJavaScript(QStringLiteral("document.documentElement.offsetHeight"));
            y = frame->findFirstElement(selector).geometry().top();
        });
        return y;
    }
    // The same from the visible top.
    int fromVisibleTop(const QString& selector)
    {
        const int top = topOf(selector);
        int scroll = 0;
        onEngine([&] { scroll = window->pictureOwner().scrollPosition().y(); });
        return top - scroll;
    }
    // A tap through the engine window's touch command (contents units); the
    // engine is served until `done` holds: the click handler reports on a
    // later engine turn, later still on a busy machine.
    void tap(QPoint at, const std::function<bool()>& done)
    {
        for (const int type : { int(EngineEventRecord::TouchDown), int(EngineEventRecord::TouchUp) }) {
            EngineCommandQueue::instance().post(command(window, 6, new EngineEventRecord(type, EnginePoint { at.x(), at.y() }, 0, 1, 0)));
            settle();
        }
        onEngine([&] { serveEngineUntil(done); });
    }
    void scrollToEnd()
    {
        onEngine([&] {
            const int height = window->page()->mainFrame()->contentsSize().height();
            window->view().setScrollPosition(QPoint(0, height));
        });
    }
    // Reads down from the top of each page until `n` records exist; with
    // `ahead` pages loaded beyond the one read, each page read adds one.
    // `k` is the last page read from its top.
    void readDown(int n, int ahead, int& k)
    {
        k = 0;
        while (records() < n) {
            ++k;
            scrollTo(topOf(QStringLiteral("#vq_page_%1").arg(k)));
            ASSERT_TRUE(serveUntilIdle());
            ASSERT_EQ(records(), k + 1 + ahead);
        }
    }
    // The heights of the top box and the delimiter below it, laid out.
    int topBoxAndDelimiter()
    {
        int height = 0;
        onEngine([&] {
            QWebFrame* frame = window->page()->mainFrame();
            frame->documentElement().evaluateJavaScript(QStringLiteral("document.documentElement.offsetHeight"));
            const QWebElement box = frame->findFirstElement(QStringLiteral("#vq_reader_top"));
            ASSERT_FALSE(box.isNull());
            height = box.geometry().height() + box.nextSibling().geometry().height();
        });
        return height;
    }
    ReaderControls::Row shownRow(bool top)
    {
        ReaderControls::Row row {};
        onEngine([&] { row = ReaderControls::shownRow(window->page()->mainFrame()->findFirstElement(QLatin1Char('#') + ReaderControls::boxId(top))); });
        return row;
    }
    SmartReader::State stateOf(int record)
    {
        SmartReader::State state {};
        onEngine([&] { state = reader()->pages().at(record)->state; });
        return state;
    }
    bool serveUntilPages(int n)
    {
        bool ok = false;
        onEngine([&] {
            ok = serveEngineUntil([&] {
                return !window->page()->mainFrame()->findFirstElement(QStringLiteral("#vq_page_%1").arg(n - 1)).isNull()
                    && reader()->isIdle();
            });
        });
        settle();
        return ok;
    }

    testsupport::TempDir log;
    testsupport::HttpPeer peer;
    CWebView* window = nullptr;
};

} // namespace

// Entering over page 1 read ahead shows page 2 at once; scrolling to the end
// appends the next pages (the one in view and one ahead), with one delimiter
// between pages; the page read is
// the address; leaving shows it again from its bytes at the same place, its
// text laid out as the page wants (the page's mobile mark comes at its load
// end: a place taken before it would stand in text laid out wider).
TEST_F(SmartReaderTest, ScrolledPagesAreAppendedAndLeavingKeepsThePlace)
{
    openArticle("/long/1");
    const std::vector<Received> modes = wrapper.receivedOf(wcmd::PageMode);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back().value, 1) << "reader mode is available";

    onEngine([&] { window->setSmartReaderEnabled(true); });
    EXPECT_TRUE(serveUntilPages(2));
    onEngine([&] { EXPECT_TRUE(window->isInSmartReader()); });
    EXPECT_EQ(requestsFor(QStringLiteral("/long/2")), 1) << "the page read ahead is not asked again";
    EXPECT_EQ(count(QStringLiteral("a#next")), 0) << "each page is cut at its next-page link";
    EXPECT_EQ(count(QStringLiteral("div[id^=vq_page_]")), 2) << "one page ahead of what the user sees";

    // At the end the user sees the next page's place: it comes, and one more
    // ahead of it; the shell hears of each grown document (else its view
    // stops at the first page's end).
    const size_t sizes = wrapper.receivedOf(wcmd::ContentSizeChanged).size();
    scrollToEnd();
    ASSERT_TRUE(serveUntilPages(4));
    EXPECT_EQ(count(QStringLiteral("div[id^=vq_page_]")), 4);
    // At least one for each page; the document's own size changes tell it too.
    EXPECT_GE(wrapper.receivedOf(wcmd::ContentSizeChanged).size(), sizes + 2);
    EXPECT_EQ(count(QStringLiteral("img.vq_reader_delim")), 4) << "one delimiter below each page";
    // The current page follows the scrolling: 84 with the new and the old page.
    const std::vector<Received> history = wrapper.receivedOf(wcmd::ReaderHistory);
    ASSERT_GE(history.size(), 2u);

    // Reading the end of page 3, its last line 550 below the visible top
    // (laid out wider the page would not reach this far).
    int markTop = 0;
    onEngine([&] { markTop = window->page()->mainFrame()->findFirstElement(QStringLiteral("#vq_page_2 .mark")).geometry().top(); });
    scrollTo(markTop - 550);
    ASSERT_TRUE(serveUntilIdle());
    QString current;
    onEngine([&] { current = window->currentURL(); });
    EXPECT_EQ(current, at("/long/3"));
    const int asked = requestsFor(QStringLiteral("/long/3"));

    ASSERT_TRUE(loadAndWait(window, [&] { window->setSmartReaderEnabled(false); }));
    onEngine([&] { ASSERT_TRUE(serveEngineUntil([&] { return reader()->isIdle(); })); });
    settle();
    onEngine([&] {
        EXPECT_FALSE(window->isInSmartReader());
        EXPECT_EQ(window->page()->mainFrame()->url().toString(), current);
        EXPECT_EQ(window->page()->mainFrame()->findAllElements(QStringLiteral(".mark")).count(), 1);
    });
    EXPECT_EQ(fromVisibleTop(QStringLiteral(".mark")), 550) << "the same line at the same place";
    EXPECT_EQ(requestsFor(QStringLiteral("/long/3")), asked) << "left without asking the site";
}

// Leaving while a page loads: that page is failed, the hidden load stops,
// and page 1 is shown again without a request.
TEST_F(SmartReaderTest, LeavingWhileAPageLoadsStopsItsLoad)
{
    ASSERT_TRUE(loadAndWait(window, [&] { window->loading().loadURL(at("/hold/1")); }));
    onEngine([&] { ASSERT_TRUE(serveEngineUntil([&] { return PrereadManager::of(*window->page())->documentNextLink().has_value(); })); });
    onEngine([&] {
        window->setSmartReaderEnabled(true);
        ASSERT_TRUE(serveEngineUntil([&] { return reader()->loading() != nullptr; }));
    });
    const int asked = requestsFor(QStringLiteral("/hold/1"));
    ASSERT_TRUE(loadAndWait(window, [&] { window->setSmartReaderEnabled(false); }));
    onEngine([&] {
        EXPECT_FALSE(window->isInSmartReader());
        EXPECT_EQ(window->page()->mainFrame()->url(), QUrl(at("/hold/1")));
        EXPECT_EQ(window->page()->mainFrame()->findAllElements(QStringLiteral("div[id^=vq_page_]")).count(), 0);
    });
    EXPECT_EQ(requestsFor(QStringLiteral("/hold/1")), asked);
}

// The rows' cancel and refresh buttons, tapped as the user taps: with the
// page's scripts on their click handlers call the document's methods, with
// scripts off the tap itself is seen.
TEST_F(SmartReaderTest, TheRowsButtonsCancelAndLoadAgain)
{
    for (const bool scripts : { true, false }) {
        set("EnableJavaScript", scripts ? QStringLiteral("1") : QStringLiteral("0"));
        settle();
        ASSERT_TRUE(loadAndWait(window, [&] { window->loading().loadURL(at("/hold/1")); }));
        onEngine([&] {
            ASSERT_EQ(window->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled), scripts);
            ASSERT_TRUE(serveEngineUntil([&] { return PrereadManager::of(*window->page())->documentNextLink().has_value(); }));
            window->setSmartReaderEnabled(true);
            ASSERT_TRUE(serveEngineUntil([&] { return reader()->loading() != nullptr; }));
        });
        const auto box = [&] { return window->page()->mainFrame()->findFirstElement(QStringLiteral("#vq_reader_bottom")); };
        const auto centre = [&](const char* selector) {
            QPoint p;
            onEngine([&] {
                // The row goes in on the reader's next turn and its pictures
                // above it decode later still, moving it down: wait until
                // every picture is in and the button is what its centre hits.
                const QWebFrame* frame = window->page()->mainFrame();
                EXPECT_TRUE(serveEngineUntil([&] {
                    const QWebElement button = box().findFirst(QLatin1String(selector));
                    const bool pictures = frame->documentElement()
                                              .evaluateJavaScript(QStringLiteral("Array.prototype.every.call(document.images, function (i) { return i.complete; })"))
                                              .toBool();
                    return pictures && !button.geometry().isEmpty() && frame->hitTestContent(button.geometry().center()).element() == button;
                })) << selector;
                p = box().findFirst(QLatin1String(selector)).geometry().center();
            });
            return p;
        };
        tap(centre("img.vq_reader_cancel"), [&] { return !reader()->loading(); });
        onEngine([&] {
            EXPECT_FALSE(reader()->loading()) << scripts;
            EXPECT_EQ(ReaderControls::shownRow(box()), ReaderControls::Row::Failed) << scripts;
            EXPECT_TRUE(box().toPlainText().contains(LocalizedStrings::smartReaderCanceledText())) << scripts;
        });
        tap(centre("img.vq_reader_refresh"), [&] { return reader()->loading() != nullptr; });
        onEngine([&] {
            ASSERT_TRUE(reader()->loading()) << scripts;
            EXPECT_EQ(reader()->loading()->url, QUrl(at("/hold/2"))) << scripts;
            EXPECT_EQ(ReaderControls::shownRow(box()), ReaderControls::Row::Loading) << scripts;
        });
        ASSERT_TRUE(loadAndWait(window, [&] { window->setSmartReaderEnabled(false); }));
    }
}

// An appended page's relative addresses lead where they led on that page,
// not under the first page's address; addresses inside the document stay.
TEST_F(SmartReaderTest, AnAppendedPagesAddressesResolveAgainstItsOwn)
{
    openArticle("/rebase/one/p1");
    onEngine([&] { window->setSmartReaderEnabled(true); });
    ASSERT_TRUE(serveUntilPages(2));
    onEngine([&] {
        const QWebElement page = window->page()->mainFrame()->findFirstElement(QStringLiteral("#vq_page_1"));
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.findFirst(QStringLiteral("a#rel")).evaluateJavaScript(QStringLiteral("this.href")).toString(), at("/rebase/two/p3?x=1"));
        EXPECT_EQ(page.findFirst(QStringLiteral("img#pic")).evaluateJavaScript(QStringLiteral("this.src")).toString(), at("/rebase/two/pic.png"));
        EXPECT_EQ(page.findFirst(QStringLiteral("a#frag")).attribute(QStringLiteral("href")), QStringLiteral("#here"));
    });
    EXPECT_EQ(requestsFor(QStringLiteral("/rebase/one/pic.png")), 0) << "the picture is not asked under page 1's folder";
}

// Past 10 records and 10 screens deep the reader keeps 10 pages loaded: the
// page taken out at the top leaves the page read where it was; scrolling
// back up loads it again above, at the same place, under the top box. Read
// from each page's top, a 600 high view has one page ahead loaded, a 1200
// high one two; at the 11th record the first is 10 screens deep (9 pages of
// 1024), the second not (8 of 1024 against 12000): nothing is taken out.
TEST_F(SmartReaderTest, PastTenPagesAndScreensTenStayLoaded)
{
    const struct {
        int viewHeight;
        int ahead;
        int loaded;
    } cases[] = { { 600, 1, 10 }, { 1200, 2, 11 } };
    for (const auto& c : cases) {
        onEngine([&] {
            window->storeViewRect(QRect(0, 0, 768, c.viewHeight));
            window->view().setFrameAndZoom(QRect(0, 0, 768, c.viewHeight), 1.0f);
        });
        openArticle("/tall/1");
        onEngine([&] { window->setSmartReaderEnabled(true); });
        ASSERT_TRUE(serveUntilIdle());
        ASSERT_EQ(records(), 1 + c.ahead) << c.viewHeight;
        int k = 0;
        ASSERT_NO_FATAL_FAILURE(readDown(11, c.ahead, k)) << c.viewHeight;
        EXPECT_EQ(count(QStringLiteral("div[id^=vq_page_]")), c.loaded) << c.viewHeight;
        EXPECT_EQ(count(QStringLiteral("img.vq_reader_delim")), c.loaded) << c.viewHeight;
        EXPECT_EQ(fromVisibleTop(QStringLiteral("#vq_page_%1").arg(k)), 0) << c.viewHeight << ": the page read stays where it was";
        if (c.loaded == 10) {
            EXPECT_EQ(count(QStringLiteral("#vq_page_0")), 0) << "the top page goes";
            EXPECT_EQ(stateOf(0), SmartReader::PageIdle);
            // Back at the top, page 1 comes again above, the place kept:
            // the view shows the new top box, its delimiter, then page 2.
            scrollTo(0);
            ASSERT_TRUE(serveUntilIdle());
            EXPECT_EQ(shownRow(true), ReaderControls::Row::End) << "nothing above page 1";
            EXPECT_EQ(fromVisibleTop(QStringLiteral("#vq_page_1")), topBoxAndDelimiter()) << "page 2 stays where it was in the view";
            EXPECT_EQ(count(QStringLiteral("#vq_page_0")), 1);
            EXPECT_EQ(count(QStringLiteral("div[id^=vq_page_]")), 11) << "not 10 screens deep: nothing goes below";
            EXPECT_EQ(records(), 11);
        }
        ASSERT_TRUE(loadAndWait(window, [&] { window->setSmartReaderEnabled(false); }));
    }
}

// A page loaded again that has become a page of frames: above, it is the
// article's top end (its record stays and is not asked for again); below,
// the chain ends at the page above it and its record goes. Pages of 7000 in
// a 600 high view: reading page 2 6500 deep (past 10 screens) loads page 1
// above again and takes the lowest page out, the view not moved.
TEST_F(SmartReaderTest, APageLoadedAgainAsFramesEndsTheArticleThere)
{
    for (const std::string variant : { "top", "bottom" }) {
        const bool top = variant == "top";
        const QString first = QString::fromStdString("/huge/" + variant + "/1");
        openArticle("/huge/" + variant + "/1");
        onEngine([&] { window->setSmartReaderEnabled(true); });
        ASSERT_TRUE(serveUntilIdle());
        int k = 0;
        ASSERT_NO_FATAL_FAILURE(readDown(11, 1, k)) << variant;
        ASSERT_EQ(count(QStringLiteral("#vq_page_0")), 0) << variant;

        scrollTo(topOf(QStringLiteral("#vq_page_1")) + 6500);
        ASSERT_TRUE(serveUntilIdle());
        EXPECT_EQ(requestsFor(first), 2) << variant;
        if (top) {
            EXPECT_EQ(shownRow(true), ReaderControls::Row::End) << "nothing more above";
            EXPECT_EQ(count(QStringLiteral("#vq_page_0")), 0);
            EXPECT_EQ(stateOf(0), SmartReader::PageLast);
            EXPECT_EQ(records(), 11);
            EXPECT_EQ(count(QStringLiteral("div[id^=vq_page_]")), 10);
        } else {
            EXPECT_EQ(count(QStringLiteral("#vq_page_0")), 1);
            EXPECT_EQ(count(QStringLiteral("#vq_page_10")), 0) << "the lowest page goes";
            EXPECT_EQ(fromVisibleTop(QStringLiteral("#vq_page_1")), topBoxAndDelimiter() - 6500) << "the view stays";
            // Down again to page 10: page 11 comes back as frames.
            scrollTo(topOf(QStringLiteral("#vq_page_9")));
            ASSERT_TRUE(serveUntilIdle());
            EXPECT_EQ(requestsFor(QStringLiteral("/huge/bottom/11")), 2);
            EXPECT_EQ(records(), 10);
            EXPECT_EQ(stateOf(9), SmartReader::PageLast);
            EXPECT_EQ(shownRow(false), ReaderControls::Row::End);
            EXPECT_EQ(count(QStringLiteral("#vq_page_10")), 0);
        }
        ASSERT_TRUE(loadAndWait(window, [&] { window->setSmartReaderEnabled(false); }));
    }
}

// A page not marked for phones joins: the whole document is laid out at a
// desktop width, to be fitted to the screen (and stays so while the first
// page's head is in it).
TEST_F(SmartReaderTest, APageNotMarkedForPhonesLaysTheDocumentOutForDesktops)
{
    // Once the desktop page is read ahead: the hidden page's document does
    // not unmark the page shown.
    openArticle("/chain/desktop");
    onEngine([&] {
        EXPECT_TRUE(window->isMobilePage());
        EXPECT_LT(window->page()->mainFrame()->contentsSize().width(), 900);
        window->setSmartReaderEnabled(true);
    });
    ASSERT_TRUE(serveUntilPages(2));
    onEngine([&] {
        EXPECT_FALSE(window->isMobilePage());
        EXPECT_GE(window->page()->mainFrame()->contentsSize().width(), 900);
    });
}

// A chain ends at a page of another site and at a page of frames (whose
// record goes).
TEST_F(SmartReaderTest, AChainEndsAtAnotherSiteAndAtFrames)
{
    const struct {
        const char* first;
        int pages;
    } cases[] = {
        { "/chain/foreign", 1 },
        { "/chain/frames", 1 },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(loadAndWait(window, [&] { window->loading().loadURL(at(c.first)); }));
        onEngine([&] { ASSERT_TRUE(serveEngineUntil([&] { return PrereadManager::of(*window->page())->documentNextLink().has_value(); })); });
        onEngine([&] {
            window->setSmartReaderEnabled(true);
            ASSERT_TRUE(reader()->isActive()) << c.first;
            EXPECT_TRUE(serveEngineUntil([&] { return !reader()->loading() && reader()->pages().back()->state == SmartReader::PageLast; }))
                << c.first;
            EXPECT_EQ(int(reader()->pages().size()), c.pages) << c.first;
        });
        EXPECT_EQ(count(QStringLiteral("div[id^=vq_page_]")), c.pages) << c.first;
        ASSERT_TRUE(loadAndWait(window, [&] { window->setSmartReaderEnabled(false); }));
    }
}
