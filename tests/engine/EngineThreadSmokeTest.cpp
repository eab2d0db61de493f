/*
 * Sends one command through the engine queue and checks that the web engine can load, script and
 * paint a page on its own thread. The test registers a probe entry, lends its PageProbe as payload
 * and blocks in sendSync(); runProbe() fills the probe on the engine thread, and the test reads it
 * afterwards, so the two threads use it in turn.
 */
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/ThreadUtil.h"

#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <gtest/gtest.h>

namespace {

struct PageProbe {
    QString html;
    QString scriptValue;
    QRgb pixel = 0;
    bool loaded = false;
    bool onEngineThread = false;
};

// Loads the HTML into a fresh page on the engine thread, reads what its script
// wrote and paints one pixel.
int runProbe(EngineCommand& command)
{
    auto* probe = command.payloadAs<PageProbe>();
    probe->onEngineThread = WebCoreWorkerThread::globalWebCoreThread()->isCurrentThread();
    QWebPage page;
    page.setViewportSize(QSize(64, 64));
    QEventLoop wait;
    // Needed beside the event loop: a quit() before exec() is lost, and exec() would then sit
    // until the 20 second guard.
    bool finished = false;
    QObject::connect(&page, &QWebPage::loadFinished, [&](bool ok) {
        probe->loaded = ok;
        finished = true;
        wait.quit();
    });
    QTimer::singleShot(20000, &wait, &QEventLoop::quit); // guard only
    page.mainFrame()->setHtml(probe->html);
    if (!finished) // a page from memory may finish inside setHtml
        wait.exec();
    probe->scriptValue = page.mainFrame()->evaluateJavaScript("window.written").toString();
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // White differs from the page's green, so a page that painted nothing fails the colour checks.
    image.fill(Qt::white);
    QPainter painter(&image);
    page.mainFrame()->render(&painter);
    painter.end();
    probe->pixel = image.pixel(32, 32);
    return 1;
}

const EngineCommandEntry probeEntry { "test page probe", false, true, runProbe };

} // namespace

TEST(EngineThreadSmoke, EngineCommandLoadsAPageRunsItsScriptAndPaints)
{
    WebCoreWorkerThread::globalWebCoreThread();
    // The entry that held type 2 is kept and put back after the call, so other tests find the
    // table as it was.
    const EngineCommandEntry* previous = EngineCommandTable::registerType(2, &probeEntry);

    PageProbe probe;
    probe.html = "<html><body style='margin:0;background:#00c000'>"
                 "<script>window.written = 'six times seven is ' + 6 * 7;</script></body></html>";
    auto* record = new EngineCommand;
    record->type = 2;
    // The probe lives on this stack, so the handler must be done with it before sendSync()
    // returns.
    record->payload = Payload::borrow(probe);
    EXPECT_TRUE(EngineCommandQueue::instance().sendSync(record));
    EngineCommandTable::registerType(2, previous);

    EXPECT_TRUE(probe.onEngineThread);
    EXPECT_TRUE(probe.loaded);
    // The script computes the 42, so the text proves that it ran.
    EXPECT_EQ(probe.scriptValue, "six times seven is 42");
    EXPECT_EQ(qRed(probe.pixel), 0);
    EXPECT_EQ(qGreen(probe.pixel), 0xc0);
    EXPECT_EQ(qBlue(probe.pixel), 0);
}
