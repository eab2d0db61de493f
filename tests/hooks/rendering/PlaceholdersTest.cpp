/*
 * Renders real pages and counts coloured pixels to check what is painted for images and plug-ins
 * that are loading, failed, held back or not running, and how decoded images look at night. The
 * fixture starts a loopback peer and fills the image store with flat pictures of different
 * colours, so a colour tells which picture was drawn and a count tells how much of it. Each test
 * builds its pages on the engine thread and reads the rendered result. The image store and the
 * plug-in host are shared between pages, so SetUp refills the store and the plug-in test clears
 * its host at the end.
 */
#include "engine/page/PluginFactoryVq.h"
#include "engine/style/BuiltinImageStore.h"
#include "foundation/files/AppFolders.h"
#include "hooks/rendering/PageRenderingHooks.h"
#include "hooks/rendering/UserStyleSheet.h"
#include "tests/engine/network/PageRun.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QWebElement>
#include <QWebSettings>
#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// The colours used are opaque, so the premultiplied format keeps them unchanged and the tests can
// compare them exactly.
QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Compares each colour channel on its own and ignores alpha.
bool near(QRgb a, QRgb b, int levels)
{
    return std::abs(qRed(a) - qRed(b)) <= levels && std::abs(qGreen(a) - qGreen(b)) <= levels
        && std::abs(qBlue(a) - qBlue(b)) <= levels;
}

// QRect's bottom() and right() are the last row and column inside the box, hence "<=": a 60 by 40
// box is 2400 pixels. The box must lie within the image, because QImage::pixel has no valid answer
// outside it.
int countIn(const QImage& image, const QRect& box, const std::function<bool(QRgb)>& match)
{
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            count += match(image.pixel(x, y));
    return count;
}

// The colours must stay distinct, since an exact match is what identifies a picture. Comparisons
// go through QColor(QRgb), which ignores alpha.
const QColor kLoading(10, 200, 30);
const QColor kFailed(200, 30, 180);
const QColor kNone(30, 60, 220);
const QColor kPlugin(250, 120, 10);
const QColor kNoPlugin(120, 250, 10);
const QColor kStarted(10, 120, 250);
const QColor kPluginState6(250, 10, 120);

class Placeholders : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(QString::fromStdString(m_root.path()));
        ASSERT_TRUE(m_peer.start(m_root.file("log.json"), m_root.path())) << m_peer.error();
        // Filled again for each test, because the store outlives the fixture and a test may have
        // replaced a picture in it.
        transtest::onEngineThread([] {
            BuiltinImageStore& store = BuiltinImageStore::instance();
            store.setImage(BuiltinImageStore::ImageLoading, solid(10, 10, kLoading));
            store.setImage(BuiltinImageStore::ImageFailed, solid(10, 10, kFailed));
            store.setImage(BuiltinImageStore::ImagePlaceholder, solid(12, 12, kNone));
            // The offsets follow the plug-in's situation: 0 when plug-ins are switched off, 1 for
            // a type the host does not run, 2 once start has returned state 3, and 3 for state 6.
            store.setImage(BuiltinImageStore::PluginPlaceholder0, solid(20, 20, kPlugin));
            store.setImage(BuiltinImageStore::PluginPlaceholder0 + 1, solid(20, 20, kNoPlugin));
            store.setImage(BuiltinImageStore::PluginPlaceholder0 + 2, solid(20, 20, kStarted));
            store.setImage(BuiltinImageStore::PluginPlaceholder0 + 3, solid(20, 20, kPluginState6));
        });
    }
    void TearDown() override { setDataRoot(QString()); }
    QUrl base() const { return QUrl(QString::fromStdString(m_peer.url("/"))); }

    // Members are destroyed in reverse order, so the peer, which was given this directory for its
    // log and files, goes first.
    testsupport::TempDir m_root;
    testsupport::HttpPeer m_peer;
};

// Pictures given as data addresses decode on the engine's own timer after the
// style that names them: served until the picture shows (or a guard ends).
QImage renderWhen(const PageRun& run, const std::function<bool(const QImage&)>& shows)
{
    // The last shot is returned even when the guard ends the wait, so callers must check the
    // picture again and cannot take the return as success. The condition runs on every new shot
    // and may ask for boxes afresh.
    QImage shot = run.render();
    transtest::serveUntil([&] {
        shot = run.render();
        return shows(shot);
    }, 3000);
    return shot;
}

// The viewport is set before any content, so layout has a known width and the boxes the tests
// measure, at most 200 pixels wide, stay in view.
struct HookedPage : PageRun {
    explicit HookedPage(bool night = false)
    {
        page->setViewportSize(QSize(400, 300));
        PageRenderingHooks::of(*page).setSettings({ 0, night });
    }
    QRect box(const char* selector) const { return page->mainFrame()->findFirstElement(QLatin1String(selector)).geometry(); }
};

TEST_F(Placeholders, LoadingImagesShowTheirPictureCentredUntilTheyArrive)
{
    transtest::onEngineThread([&] {
        HookedPage run;
        bool laidOut = false;
        // The stalled pictures keep the page from finishing its load, so the test waits for the
        // first layout instead. The signal is connected before setHtml so that it cannot be
        // missed.
        QObject::connect(run.page->mainFrame(), &QWebFrame::initialLayoutCompleted, [&] { laidOut = true; });
        run.page->mainFrame()->setHtml("<body style='margin:0'><img id=i style='display:block' width=60 height=40 src='/stall'>"
                                       "<img id=small style='display:block' width=4 height=4 src='/stall?2'></body>", base());
        ASSERT_TRUE(transtest::serveUntil([&] { return laidOut; }));
        const QWebElement image = run.page->mainFrame()->findFirstElement("#i");
        EXPECT_EQ(image.attribute(UserStyleSheet::kImageStateAttribute), UserStyleSheet::kImageLoading);
        const QRect g = run.box("#i");
        const QImage shot = renderWhen(run, [&](const QImage& i) { return QColor(i.pixel(g.center())) == kLoading; });
        EXPECT_EQ(QColor(shot.pixel(g.center())), kLoading);
        // A 10 by 10 picture drawn once at its own size gives exactly 100 pixels; tiling, scaling
        // or clipping would change the count.
        EXPECT_EQ(countIn(shot, g, [](QRgb p) { return QColor(p) == kLoading; }), 100);
        // The picture's size is the least an image takes while loading.
        EXPECT_GE(run.box("#small").width(), 10);
        // Ends the two stalled requests before the page is destroyed.
        run.page->triggerAction(QWebPage::Stop);
    });
}

TEST_F(Placeholders, FailedImagesShowTheFailedPictureOrTheirAltText)
{
    transtest::onEngineThread([&] {
        HookedPage run;
        ASSERT_TRUE(run.setHtml("<body style='margin:0'><img id=i style='display:block' width=60 height=40 src='/status?code=404'>"
                                "<img id=a style='display:block' width=120 height=40 alt='MMMM' src='/status?code=404&x'></body>",
            base()));
        const auto dark = [](QRgb p) { return qGray(p) < 80; };
        // Waits for the alt text of the second image; 20 dark pixels are enough to tell letters
        // from an empty box.
        const QImage shot = renderWhen(run, [&](const QImage& i) { return countIn(i, run.box("#a"), dark) > 20; });
        EXPECT_GT(countIn(shot, run.box("#i"), [](QRgb p) { return QColor(p) == kFailed; }), 50);
        // The image without alt text must show no letters. The failed picture itself does not
        // count as dark: the grey level of (200, 30, 180) is 111, above the limit of 80.
        EXPECT_EQ(countIn(shot, run.box("#i"), dark), 0);
        const QRect failed = run.box("#i");
        // The leftmost column at half height is well clear of the centred picture, which covers
        // only columns 25 to 34 of 60, so this reads the edge of the box.
        EXPECT_EQ(QColor(shot.pixel(failed.left(), failed.center().y())), QColor(0xDD, 0xE9, 0xF9));
        EXPECT_GT(countIn(shot, run.box("#a"), dark), 20);
    });
}

// The shell may give a new failed picture (command 70) after pages have
// shown the old one: the next page shows the new one.
TEST_F(Placeholders, TheFailedPictureFollowsTheShellAfterAPageShowedIt)
{
    const QColor kNewFailed(240, 200, 20);
    // The order matters: the first round makes a page show the old picture, so anything the engine
    // kept of it is in place when the second round swaps it.
    for (const QColor& colour : { kFailed, kNewFailed }) {
        transtest::onEngineThread([&] {
            BuiltinImageStore::instance().setImage(BuiltinImageStore::ImageFailed, solid(10, 10, colour));
            HookedPage run;
            ASSERT_TRUE(run.setHtml("<body style='margin:0'><img id=i style='display:block' width=60 height=40 src='/status?code=404'></body>", base()));
            const auto shown = [&](QRgb p) { return QColor(p) == colour; };
            const QImage shot = renderWhen(run, [&](const QImage& i) { return countIn(i, run.box("#i"), shown) > 0; });
            EXPECT_EQ(countIn(shot, run.box("#i"), shown), 100) << colour.name().toStdString();
        });
    }
}

TEST_F(Placeholders, HeldBackImagesShowTheNonePicture)
{
    transtest::onEngineThread([&] {
        HookedPage run;
        // Set before the markup goes in, so that the image is held back from the start and not
        // already fetched.
        run.page->settings()->setAttribute(QWebSettings::AutoLoadImages, false);
        ASSERT_TRUE(run.setHtml("<body style='margin:0'><img id=i style='display:block' width=60 height=40 src='/img/1.png'></body>", base()));
        const QImage shot = renderWhen(run, [&](const QImage& i) { return QColor(i.pixel(run.box("#i").center())) == kNone; });
        EXPECT_EQ(QColor(shot.pixel(run.box("#i").center())), kNone);
    });
}

TEST_F(Placeholders, NightVeilsDecodedImages)
{
    transtest::onEngineThread([&] {
        HookedPage run(true);
        ASSERT_TRUE(run.setHtml("<body style='margin:0'><img id=i style='display:block' width=40 height=40 src='/img/1.png'></body>", base()));
        // One render is enough here: the picture comes from the peer as part of the load, not from
        // a data address that decodes later.
        const QImage shot = run.render();
        // 940B0C10 over red.
        const QRgb veiled = qRgb(255 * 0x6B / 255 + 11 * 0x94 / 255, 12 * 0x94 / 255, 16 * 0x94 / 255);
        // Worked out, veiled is (113, 6, 9): red keeps 255 * 107 / 255 = 107 and gains 11 * 148 /
        // 255 = 6, while green and blue come from the veil alone. The divisions round down, and
        // the 12 levels allowed below leave room for that and for the engine's own blending.
        const QRgb seen = shot.pixel(run.box("#i").center());
        EXPECT_TRUE(near(seen, veiled, 12)) << std::hex << seen << " vs " << veiled;
    });
}

TEST_F(Placeholders, PluginsThatDoNotRunShowTheirPictureAndTextWhenThereIsRoom)
{
    transtest::onEngineThread([&] {
        HookedPage run;
        run.page->settings()->setAttribute(QWebSettings::PluginsEnabled, false);
        ASSERT_TRUE(run.setHtml("<body style='margin:0'>"
                                "<embed id=tall style='display:block' type='application/x-shockwave-flash' width=200 height=100>"
                                "<embed id=low style='display:block' type='application/x-shockwave-flash' width=200 height=30>"
                                "</body>", base()));
        const auto picture = [](QRgb p) { return QColor(p) == kPlugin; };
        const QImage shot = renderWhen(run, [&](const QImage& i) { return countIn(i, run.box("#low"), picture) > 0; });
        // Text is recognised by a red value below 200. The box's background, with red 0xF0, is not
        // counted, but its edge, with red 0x70, would be, so the boxes searched for text leave the
        // edge out.
        const auto text = [](QRgb p) { return qRed(p) < 200 && QColor(p) != kPlugin; };
        const QRect tall = run.box("#tall");
        const QRect low = run.box("#low");
        // The whole 20 by 20 picture must show, in the tall box and also in the low one, where 30
        // rows hold the picture but leave no room for text.
        EXPECT_EQ(countIn(shot, tall, picture), 400);
        EXPECT_EQ(QColor(shot.pixel(tall.left(), tall.center().y())), QColor(0x70, 0x8C, 0x9B));
        EXPECT_EQ(QColor(shot.pixel(tall.center().x(), tall.top() + 5)), QColor(0xF0, 0xF9, 0xFB));
        // Leaves out the upper 50 rows and the edge on the other three sides, so what is found is
        // text in the lower half.
        EXPECT_GT(countIn(shot, tall.adjusted(1, 50, -1, -1), text), 10);
        EXPECT_EQ(countIn(shot, low, picture), 400);
        EXPECT_EQ(countIn(shot, low.adjusted(1, 1, -1, -1), text), 0);
    });
}

// A plug-in host as the port's plug-in code would be: it runs one type and
// reports its states.
struct TestHost : PluginFactoryVq::IPluginHost {
    QList<QWebPluginFactory::Plugin> plugins() const override
    {
        QWebPluginFactory::Plugin plugin;
        plugin.name = QStringLiteral("test");
        QWebPluginFactory::MimeType type;
        type.name = QStringLiteral("application/x-test-plugin");
        plugin.mimeTypes << type;
        return { plugin };
    }
    PluginFactoryVq::State start(PluginFactoryVq&, const QString&, const QUrl& url) override
    {
        // Kept so that the test can check that the plug-in was started exactly once and with its
        // address resolved against the page.
        started << url;
        // State 3 with no progress, for which the page shows the picture at offset 2.
        return { 3, 0 };
    }
    QList<QUrl> started;
};

TEST_F(Placeholders, PluginPlaceholdersFollowTheStatesThePluginCodeReports)
{
    transtest::onEngineThread([&] {
        // Declared before the page so that it outlives it: the factory holds only a pointer to the
        // host.
        TestHost host;
        PluginFactoryVq::setHost(&host);
        HookedPage run;
        run.page->settings()->setAttribute(QWebSettings::PluginsEnabled, true);
        ASSERT_TRUE(run.setHtml("<body style='margin:0'>"
                                "<embed id=run style='display:block' type='application/x-test-plugin' src='movie.tp' width=200 height=100>"
                                "<embed id=none style='display:block' type='application/x-shockwave-flash' src='a.swf' width=200 height=100>"
                                "</body>", base()));
        const QRect running = run.box("#run");
        const QRect none = run.box("#none");
        const auto is = [](QColor colour) { return [colour](QRgb p) { return QColor(p) == colour; }; };
        // Both pictures come on their own turns: wait for the two.
        QImage shot = renderWhen(run, [&](const QImage& i) {
            // The running plug-in's picture must be whole, 20 * 20 = 400 pixels, while the other
            // is partly covered and so has only a lower bound.
            return countIn(i, running, is(kStarted)) == 400 && countIn(i, none, is(kNoPlugin)) > 100;
        });
        ASSERT_EQ(host.started, QList<QUrl> { base().resolved(QUrl("movie.tp")) });
        EXPECT_EQ(countIn(shot, running, is(kStarted)), 400);
        // The engine draws its missing-plug-in mark over the middle of this one.
        EXPECT_GT(countIn(shot, none, is(kNoPlugin)), 100);

        // States are reported through the page's own factory, which finds the plug-in by its
        // resolved address and type; both must be the ones it was started with.
        auto* factory = qobject_cast<PluginFactoryVq*>(run.page->pluginFactory());
        ASSERT_TRUE(factory);
        // Loading: the bar's track and, over its left half, the fill.
        factory->report(base().resolved(QUrl("movie.tp")), QStringLiteral("application/x-test-plugin"), { 4, 0.5f });
        // The colour of kNoPlugin, (120, 250, 10), would pass as green too, so this is counted
        // only inside the running plug-in's box.
        const auto green = [](QRgb p) { return qGreen(p) > 150 && qRed(p) < 170 && qBlue(p) < 60; };
        shot = renderWhen(run, [&](const QImage& i) { return countIn(i, running, green) > 100; });
        EXPECT_EQ(countIn(shot, running, is(kStarted)), 0);
        // For a box 200 wide this covers columns 12 to 97 and the right half 103 to 186. The gaps
        // keep the bar's ends and the point where a half-full bar stops, near column 100, out of
        // both counts.
        const QRect leftHalf(running.x() + 12, running.y(), running.width() / 2 - 14, running.height());
        const QRect rightHalf(running.center().x() + 4, running.y(), running.width() / 2 - 16, running.height());
        EXPECT_GT(countIn(shot, leftHalf, green), 100);
        EXPECT_EQ(countIn(shot, rightHalf, green), 0);

        factory->report(base().resolved(QUrl("movie.tp")), QStringLiteral("application/x-test-plugin"), { 6, 0 });
        // A full count of 400 also shows that nothing of the progress bar is left over the
        // picture.
        shot = renderWhen(run, [&](const QImage& i) { return countIn(i, running, is(kPluginState6)) == 400; });
        EXPECT_EQ(countIn(shot, running, is(kPluginState6)), 400);
        // The host is a local object, so the shared pointer to it must be cleared before this
        // scope ends.
        PluginFactoryVq::setHost(nullptr);
    });
}

} // namespace
