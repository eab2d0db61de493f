// One tab view in a headless 768 × 1024 window over a page served on
// loopback: what the window shows equals a direct paint of the same area.
#include "tests/webview/view/FixturePeerTabTest.h"

#include "tests/webview/WebviewTestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "webview/view/VqWebContentView.h"
#include "webview/view/VqWebContentViewDrawHelper.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include "webview/tiles/PageTile.h"
#include "webview/view/TileBackdropScrollView.h"

using namespace tabtest;

namespace {

int differingPixels(const QImage& a, const QImage& b, int tolerance = 8)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            count += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    }
    return count;
}

class TabEndToEnd : public FixturePeerTabTest {
protected:
    void SetUp() override
    {
        FixturePeerTabTest::SetUp();
        platform::Clock::useTestClock();
        ui::Screen::mainScreen().reset();
        ui::GestureDispatcher::install();
        window = ui::makeRef<ui::Window>(ui::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        view = makeView();
        window->addSubview(views.back());
    }
    void TearDown() override
    {
        for (auto& v : views)
            v->removeFromSuperview();
        window = nullptr;
        ui::Application::shared().reset();
        TabViewTest::TearDown();
        platform::Clock::useRealClock();
    }
    // Loads a fixture into the tab's engine page and waits until the tab has
    // painted its screen and the tiles have faded in.
    void loadAndShow(const std::string& file)
    {
        // The tab's own geometry is under test: laid out at the screen's width.
        ASSERT_TRUE(loadIntoTab(view, file, true));
        settle();
        settleTiles();
    }
    void settleTiles()
    {
        for (int pass = 0; pass < 3; ++pass) {
            settle();
            platform::Clock::advance(0.21);
            settle();
            ASSERT_TRUE(webviewtest::waitForIdle(*view->tiledLayer()));
            settle();
            platform::Clock::advance(PageTile::fadeDuration + 0.01);
            settle();
        }
    }
    // The window's pixels and a direct engine paint of the area in view.
    std::pair<QImage, QImage> composedAndDirect()
    {
        const double zoom = view->scrollView()->zoomScale();
        const ui::Point offset = view->scrollView()->contentOffset();
        const QImage composed = ui::Compositor::compose(*window);
        QImage direct(768, 1024, QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::white);
        CWebView* engineWindow = view->coreWebView();
        const QRectF canvas(offset.x() / zoom, offset.y() / zoom, 768 / zoom, 1024 / zoom);
        porttest::onEngine([&] {
            QPainter painter(&direct);
            painter.scale(zoom, zoom);
            painter.translate(-canvas.topLeft());
            engineWindow->view().paint(painter, canvas.toAlignedRect());
        });
        const ui::Size content = view->scrollView()->contentSize();
        const int w = std::min(768, int(content.width() - offset.x()));
        const int h = std::min(1024, int(content.height() - offset.y()));
        return { composed.copy(0, 0, w, h), direct.copy(0, 0, w, h) };
    }

    ui::RefPtr<ui::Window> window;
    VqWebView* view = nullptr;
};


} // namespace

TEST_F(TabEndToEnd, ThePageShowsAsItsDirectPaint)
{
    loadAndShow("long.html");
    EXPECT_EQ(view->scrollView()->contentSize(), ui::Size(768, 3000));
    const auto [composed, direct] = composedAndDirect();
    EXPECT_LE(differingPixels(composed, direct), composed.width() * composed.height() / 500);
}

// A pinch from 1 to 2 zooms the tab, the engine learns the zoom, and the
// re-tiled page matches a paint at 2.
TEST_F(TabEndToEnd, APinchZoomsTheTabAndTheEngine)
{
    loadAndShow("long.html");
    ui::InputDriver driver(*window);
    driver.pinch(ui::Point(384, 300), 200, 400, 0.3, 10);
    driver.wait(0.5);
    EXPECT_NEAR(view->scrollView()->zoomScale(), 2.0, 0.02);
    settle();
    float engineZoom = 0;
    CWebView* engineWindow = view->coreWebView();
    porttest::onEngine([&] { engineZoom = engineWindow->view().zoom(); });
    EXPECT_NEAR(engineZoom, view->scrollView()->zoomScale(), 1e-4);
    settleTiles();
    const auto [composed, direct] = composedAndDirect();
    EXPECT_LE(differingPixels(composed, direct), composed.width() * composed.height() / 500);
}

// With the screen and the rows ahead painted, scrolling one tile height
// paints exactly one new row and nothing that was clean.
TEST_F(TabEndToEnd, ScrollingOneRowPaintsOneNewRow)
{
    loadAndShow("long.html");
    ASSERT_EQ(view->tiledLayer()->tileSize(), ui::Size(768, 160));
    DrawSpy spy(view->contentView()->drawHelper());
    view->tiledLayer()->setContentDrawDelegate(&spy);
    int lastRow = -1;
    for (const auto& [row, col] : view->tiledLayer()->tilePositions())
        lastRow = std::max(lastRow, row);
    ASSERT_GE(lastRow, 6); // the screen's seven rows at least
    view->scrollView()->setContentOffset(ui::Point(0, 160));
    settleTiles();
    const std::vector<QRectF> clips = spy.clips();
    ASSERT_FALSE(clips.empty());
    for (const QRectF& clip : clips) {
        EXPECT_GE(clip.top(), (lastRow + 1) * 160.0) << clip.top();
        EXPECT_LE(clip.bottom(), (lastRow + 2) * 160.0) << clip.bottom();
    }
    const auto [composed, direct] = composedAndDirect();
    EXPECT_LE(differingPixels(composed, direct), composed.width() * composed.height() / 500);
    view->tiledLayer()->setContentDrawDelegate(view->contentView()->drawHelper());
}

// The page's new-window round trip builds a second tab inside it: that tab's
// own synchronous commands and queries run while the engine waits.
TEST_F(TabEndToEnd, ANewWindowIsBuiltInsideTheRoundTrip)
{
    RecordingDelegate delegate;
    delegate.onCreateWindow = [&](const QString&) {
        views.push_back(VqWebView::create(ui::Rect(0, 0, 768, 1024))); // the pool is empty: built here
        VqWebView* second = views.back().get();
        second->canGoBack();
        second->isInHomePage();
        return second;
    };
    view->setDelegate(&delegate);
    ASSERT_EQ(WebViewWrapperPool::instance().count(), 0);
    CWebView* opener = view->coreWebView();
    CWebView* opened = nullptr;
    porttest::onEngine([&] {
        NewWindowRequest request;
        request.url = QStringLiteral("http://opened.test/");
        request.flag = 1;
        ASSERT_EQ(opener->sendCommandSync(wcmd::NewWindow, &request), CWebView::RoundTrip::Answered);
        opened = request.result;
    });
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(opened, views.back()->coreWebView());
    EXPECT_TRUE(CWebView::isLive(opened));
    EXPECT_EQ(delegate.calls, QStringList { QStringLiteral("createWindow http://opened.test/") });
    view->setDelegate(nullptr);
}
