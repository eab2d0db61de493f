/*
 * Checks what the page's script injector puts into frames and when. Parts and bridge objects are
 * registered first, then a document is loaded whose own scripts note what they find in window
 * variables or post it as messages, and the test reads those afterwards. Registration has to come
 * before the load, because what counts is what the page's scripts see while they are parsed.
 */
#include "engine/page/PageScriptInjector.h"
#include "tests/engine/network/PageRun.h"
#include "tests/support/TempDir.h"
#include "foundation/files/AppFolders.h"

#include <QWebSettings>
#include <gtest/gtest.h>

namespace {

using namespace enginetest;

class PageScripts : public ::testing::Test {
protected:
    void SetUp() override { setDataRoot(QString::fromStdString(m_root.path())); }
    void TearDown() override { setDataRoot(QString()); }
    testsupport::TempDir m_root;
};

// Being configurable, the property can be defined a second time in the same window without
// throwing.
const QString kVendorPart = QStringLiteral(
    "Object.defineProperty(navigator, 'vendor', { get: function () { return 'MARLO'; }, configurable: true });");

// What a page and its frame read while they were being parsed.
TEST_F(PageScripts, PartsRunBeforePageScriptsInEveryFrame)
{
    transtest::onEngineThread([&] {
        PageRun run;
        run.page->scripts()->setScriptPart("vendor", kVendorPart);
        // This markup goes inside src='...', so it must hold no single quote.
        const QString frame = "data:text/html,<script>window.seen = navigator.vendor;</script>";
        // Storing the value in window.seen fixes it at parse time. Asking navigator.vendor after
        // the load would also give the right answer if the part had run too late.
        ASSERT_TRUE(run.setHtml("<script>window.seen = navigator.vendor;</script><iframe src='" + frame + "'></iframe>",
            QUrl("http://test.invalid/")));
        QWebFrame* main = run.page->mainFrame();
        EXPECT_EQ(main->evaluateJavaScript("window.seen").toString(), "MARLO");
        ASSERT_EQ(main->childFrames().size(), 1);
        EXPECT_EQ(main->childFrames()[0]->evaluateJavaScript("window.seen").toString(), "MARLO");
        // A second document of the same frame gets the parts again.
        ASSERT_TRUE(run.setHtml("<script>window.again = navigator.vendor;</script>", QUrl("http://test.invalid/2")));
        EXPECT_EQ(main->evaluateJavaScript("window.again").toString(), "MARLO");
    });
}

TEST_F(PageScripts, PagesWithoutScriptsGetThePartsAtTheirFirstLayout)
{
    transtest::onEngineThread([&] {
        PageRun run;
        QList<QWebFrame*> installed;
        // The test listens for the signal instead of evaluating a script, because an evaluation
        // would itself create the frame's window object and could bring about the very
        // installation it is meant to observe.
        QObject::connect(run.page->scripts(), &PageScriptInjector::frameScriptsInstalled,
            [&](QWebFrame* frame) { installed << frame; });
        ASSERT_TRUE(run.setHtml("<p>no scripts here</p>", QUrl("http://test.invalid/")));
        // The result is not needed: if the wait runs out, the check below fails.
        transtest::serveUntil([&] { return !installed.isEmpty(); }, 5000);
        // Nothing of the test evaluated a script before this point.
        EXPECT_TRUE(installed.contains(run.page->mainFrame()));
    });
}

TEST_F(PageScripts, CommandBridgesOnlyInInternalFramesMessageBridgeEverywhere)
{
    transtest::onEngineThread([&] {
        struct Case {
            const char* base;
            const char* bridgeType;
        };
        // The first two rows differ in the case of the scheme alone and must give the same result.
        // A local file is no internal page, so it gets no command bridge.
        const Case cases[] = {
            { "ext:lp:lp_test", "object" },
            { "EXT:lp:lp_test", "object" },
            { "http://test.invalid/", "undefined" },
            { "file:///tmp/x.html", "undefined" },
        };
        for (const Case& c : cases) {
            PageRun run;
            // A bare QObject is enough, since the page asks for nothing but the type of the name.
            QObject command;
            run.page->scripts()->addBridgeObject("commandBridge", &command, PageScriptInjector::Scope::InternalFrames);
            // typeof does not throw for a missing name, so window.m is set even where
            // commandBridge does not exist.
            ASSERT_TRUE(run.setHtml("<script>window.t = typeof commandBridge; window.m = typeof postVqMessage;</script>",
                QUrl(c.base)));
            QWebFrame* main = run.page->mainFrame();
            EXPECT_EQ(main->evaluateJavaScript("window.t").toString(), c.bridgeType) << c.base;
            EXPECT_EQ(main->evaluateJavaScript("window.m").toString(), "function") << c.base;
        }
    });
}

TEST_F(PageScripts, PostVqMessageHandsTheTextToThePageAndNothingElse)
{
    transtest::onEngineThread([&] {
        PageRun run;
        QStringList messages;
        QObject::connect(run.page.get(), &WebPageVq::vqMessagePosted, [&](const QString& m) { messages << m; });
        ASSERT_TRUE(run.setHtml("<script>postVqMessage('mobile_history'); postVqMessage(2);</script>",
            QUrl("http://test.invalid/")));
        // Comparing the whole list checks order and number too; the number 2 arrives as the text
        // "2".
        EXPECT_EQ(messages, QStringList({ "mobile_history", "2" }));
        // The engine lets scripts call the bridge object's deleteLater: a page
        // that does so harms only itself, and its next document has the method again.
        run.page->mainFrame()->evaluateJavaScript("__vqMessageBridge.deleteLater();");
        // deleteLater takes effect when the event loop runs, so the bridge object must be given
        // its turn to go before the next document is loaded.
        transtest::serveTurns();
        ASSERT_TRUE(run.setHtml("<script>postVqMessage('after');</script>", QUrl("http://test.invalid/2")));
        EXPECT_EQ(messages.last(), "after");
    });
}

} // namespace
