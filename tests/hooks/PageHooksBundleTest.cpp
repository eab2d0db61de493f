/*
 * Loads real pages on the engine thread and checks which calls from page script arrive at C++
 * handlers registered with PageHooksBundle. Reports registers a handler and a module, both named
 * "probe"; the module leaves the bridge function on window so that a test can call it later
 * through eval. Loaded owns one page and waits for each load to finish. A test that wants the
 * probe creates Reports before Loaded, because a module reaches only pages made after it was set.
 * A report has been handled by the time eval returns, so its effect is checked at once.
 */
#include "engine/page/FrameRecord.h"
#include "engine/page/PageHooksBundle.h"
#include "engine/page/WebPageVq.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include <QApplication>
#include <QMouseEvent>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>
#include <gtest/gtest.h>

// The page hooks' script and its report bridge on the real engine.
namespace {

struct Loaded {
    std::unique_ptr<WebPageVq> page = std::make_unique<WebPageVq>();
    bool finished = false;
    // The lambda takes no argument, so a failed load also counts as finished. It holds this
    // object's address, so a Loaded must not be copied or moved elsewhere.
    Loaded() { QObject::connect(page.get(), &QWebPage::loadFinished, [this] { finished = true; }); }
    bool setHtml(const QString& html, const char* base = "http://test.invalid/")
    {
        // The connection outlives a single load. Left true by an earlier one, the flag would end
        // the wait below at once.
        finished = false;
        page->setViewportSize(QSize(200, 200));
        page->mainFrame()->setHtml(html, QUrl(QLatin1String(base)));
        return transtest::serveUntil([this] { return finished; });
    }
    QVariant eval(const QString& script) { return page->mainFrame()->evaluateJavaScript(script); }
};

// Handlers and modules are registered statically and outlive a test, so the destructor withdraws
// both; the handler also points into this object.
struct Reports {
    QList<QVariantList> seen;
    Reports()
    {
        // The type list is the signature a call has to match before the handler sees it.
        PageHooksBundle::registerReport(QStringLiteral("probe"), { QMetaType::QString, QMetaType::Bool, QMetaType::Int },
            [this](QWebFrame*, const QVariantList& args) { seen << args; });
        PageHooksBundle::setModule(QStringLiteral("probe"), QStringLiteral("window.probeReport = report;"));
    }
    ~Reports()
    {
        PageHooksBundle::registerReport(QStringLiteral("probe"), {}, nullptr);
        PageHooksBundle::setModule(QStringLiteral("probe"), QString());
    }
};

TEST(PageHooksBundle, ReportsWithOtherArgumentsOrOfAnOldDocumentAreDropped)
{
    transtest::onEngineThread([] {
        Reports reports;
        Loaded run;
        ASSERT_TRUE(run.setHtml(QStringLiteral("<script>document.title = typeof window.__vqPageHooks</script>")));
        // The bridge is taken out of the page's reach before the page runs.
        EXPECT_EQ(run.page->mainFrame()->title(), QLatin1String("undefined"));
        // Only the first call fits. The others each break one thing: a missing argument, a number
        // for the string, a string for the bool, 2.5 for the int, an unregistered name, and a bare
        // string instead of an argument array.
        const char* calls[] = {
            "probeReport('probe', ['a', true, 3])",
            "probeReport('probe', ['b', true])",
            "probeReport('probe', [1, true, 3])",
            "probeReport('probe', ['c', 'true', 3])",
            "probeReport('probe', ['d', false, 2.5])",
            "probeReport('other', ['e', true, 3])",
            "probeReport('probe', 'f')",
        };
        for (const char* call : calls)
            run.eval(QLatin1String(call));
        ASSERT_EQ(reports.seen.size(), 1);
        EXPECT_EQ(reports.seen.at(0).at(0).toString(), QLatin1String("a"));
        EXPECT_EQ(reports.seen.at(0).at(2).toInt(), 3);

        QWebFrame* frame = run.page->mainFrame();
        const uint64_t first = FrameRecords::instance().generation(frame);
        ASSERT_TRUE(run.setHtml(QStringLiteral("<p>next</p>")));
        EXPECT_GT(FrameRecords::instance().generation(frame), first);
        // Stands in for a report from the replaced document: the second load raised the frame's
        // generation, so the older number is refused.
        EXPECT_FALSE(PageHooksBundle::dispatch(frame, first, QStringLiteral("probe"), { "g", true, 1 }));
        EXPECT_TRUE(PageHooksBundle::dispatch(frame, FrameRecords::instance().generation(frame), QStringLiteral("probe"), { "h", true, 1 }));
        // The new document's own bridge answers for it.
        run.eval(QStringLiteral("probeReport('probe', ['i', false, 0])"));
        // The three are "a", "h" and "i"; "g" never reached the handler.
        EXPECT_EQ(reports.seen.size(), 3);
    });
}

// Pages share the built script: a module set or removed reaches every page
// made after it.
TEST(PageHooksBundle, PagesMadeAfterAModuleChangeRunTheChangedScript)
{
    transtest::onEngineThread([] {
        const QString probe = QStringLiteral("typeof window.probeReport");
        Loaded before;
        ASSERT_TRUE(before.setHtml(QStringLiteral("<p>a</p>")));
        EXPECT_EQ(before.eval(probe).toString(), QLatin1String("undefined"));
        {
            // The end of this block removes the module again, before the last page is made.
            Reports reports;
            Loaded with;
            ASSERT_TRUE(with.setHtml(QStringLiteral("<p>b</p>")));
            EXPECT_EQ(with.eval(probe).toString(), QLatin1String("function"));
        }
        Loaded after;
        ASSERT_TRUE(after.setHtml(QStringLiteral("<p>c</p>")));
        EXPECT_EQ(after.eval(probe).toString(), QLatin1String("undefined"));
    });
}

TEST(PageHooksBundle, LinkActivationsSayWhetherTheUserMadeThem)
{
    transtest::onEngineThread([] {
        QList<QVariantList> links;
        PageHooksBundle::registerReport(QStringLiteral("linkActivated"), { QMetaType::QString, QMetaType::Bool },
            [&](QWebFrame*, const QVariantList& args) { links << args; });
        Loaded run;
        ASSERT_TRUE(run.setHtml(QStringLiteral("<body style='margin:0'><a id=l href='#x' style='display:block;height:50px'><span>link</span></a></body>")));
        // A click made by script gives the first report, with false; the press and release below
        // give the second, with true.
        run.eval(QStringLiteral("document.getElementById('l').click()"));
        // Inside the link, which fills the top 50 pixels of a body without margin.
        const QPoint at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        run.page->event(&press);
        run.page->event(&release);
        ASSERT_EQ(links.size(), 2);
        EXPECT_EQ(links.at(0), (QVariantList { QStringLiteral("http://test.invalid/#x"), false }));
        EXPECT_EQ(links.at(1), (QVariantList { QStringLiteral("http://test.invalid/#x"), true }));
        PageHooksBundle::registerReport(QStringLiteral("linkActivated"), {}, nullptr);
    });
}

TEST(PageHooksBundle, NothingRunsWithScriptsOff)
{
    transtest::onEngineThread([] {
        Reports reports;
        Loaded run;
        run.page->settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
        ASSERT_TRUE(run.setHtml(QStringLiteral("<p>quiet</p>")));
        // Switched back on only so that eval can run; the document was loaded while scripts were
        // off.
        run.page->settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
        EXPECT_FALSE(run.eval(QStringLiteral("typeof window.probeReport == 'function'")).toBool());
    });
}

} // namespace
