// Full-screen repaint through the tiles against one direct paint of the same
// area, interleaved in one run. Each iteration: the visible area invalidated
// as one region until the whole-screen notice (one engine crossing for the
// batch, pictures applied on the main thread), then one direct paint of that
// area into a fresh image over the same kind of crossing.
// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/ScrollView.h"
#include "port/RectRegion.h"
#include "tests/webview/EnginePage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

class Notices : public RenderNotifyDelegate {
public:
    void didEndWholeScreenRender(TiledPageLayer&) override { ++whole; }
    int whole = 0;
};

// The layer under a scroll view as the content view puts it there.
struct Scene : ui::ScrollViewDelegate {
    ui::RefPtr<TiledPageLayer> layer;
    ui::RefPtr<ui::ScrollView> scroll;
    ui::RefPtr<ui::View> content;
    ui::View* viewForZoomingInScrollView(ui::ScrollView&) override { return content.get(); }
    void scrollViewDidScroll(ui::ScrollView& view) override { layer->scrollViewDidScroll(view); }
};

bool serveUntil(const std::function<bool()>& done, double seconds = 30)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
        if (platform::RunLoop::main().runUntil(done, 0.005))
            return true;
    return done();
}

webviewtest::EnginePage& page()
{
    static webviewtest::EnginePage* p = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* created = new webviewtest::EnginePage(768);
        const QUrl url = QUrl::fromLocalFile(QStringLiteral(BRISENDA_SOURCE_DIR "/tests/fixtures/webview/long.html"));
        if (!created->load(url, [](const std::function<bool()>& done) { return serveUntil(done); }))
            std::abort();
        return created;
    }();
    return *p;
}

void repaint(benchmark::State& state, double zoom, ui::Size tile, ui::Point offset, bool scratch)
{
    webviewtest::EnginePage& enginePage = page();
    const ui::Size pageSize(enginePage.contentsSize());
    webviewtest::EnginePagePainter painter(enginePage, scratch);
    Notices notices;
    Scene scene;
    scene.layer = TiledPageLayer::create();
    serveUntil([&] { return scene.layer->isSuspend(); });
    scene.layer->setContentDrawDelegate(&painter);
    scene.layer->setRenderDelegate(&notices);
    scene.scroll = ui::makeRef<ui::ScrollView>(ui::Rect(0, 0, 768, 1024));
    scene.content = ui::makeRef<ui::View>(ui::Rect(ui::Point(0, 0), pageSize));
    scene.scroll->addSubview(scene.content);
    scene.scroll->setContentSize(pageSize);
    scene.scroll->setMinimumZoomScale(0.1);
    scene.scroll->setMaximumZoomScale(4);
    scene.content->layer()->addSublayer(scene.layer);
    scene.layer->setFrame(ui::Rect(ui::Point(0, 0), pageSize));
    scene.scroll->setDelegate(&scene);
    scene.layer->setTileSize(tile);
    scene.scroll->setZoomScale(zoom);
    scene.scroll->setContentOffset(offset);
    scene.layer->scrollViewDidEndZooming(*scene.scroll, zoom);
    scene.layer->setNeedsDisplay();
    serveUntil([&] { return notices.whole > 0; });
    serveUntil([&] { return scene.layer->isSuspend() && !scene.layer->haveLayerNeedRepaint(); });

    const QRectF canvas(offset.x() / zoom, offset.y() / zoom, 768 / zoom, 1024 / zoom);
    const RectRegion region(canvas.toAlignedRect());
    double tileSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        const int before = notices.whole;
        const auto t0 = Clock::now();
        scene.layer->setNeedsDisplayInRegion(region);
        serveUntil([&] { return notices.whole > before; });
        const auto t1 = Clock::now();
        QImage direct = enginePage.renderDirect(canvas, zoom);
        benchmark::DoNotOptimize(direct.constBits());
        const auto t2 = Clock::now();
        tileSeconds += std::chrono::duration<double>(t1 - t0).count();
        directSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["tile_ms"] = tileSeconds / n * 1000;
    state.counters["direct_ms"] = directSeconds / n * 1000;
    state.counters["speed_vs_direct"] = directSeconds / tileSeconds;
    state.counters["repaints_per_s"] = n / tileSeconds;

    scene.layer->close();
    serveUntil([&] { return !scene.layer->hasThread(); });
    scene.scroll->setDelegate(nullptr);
}

// Argument: 1 paints each batch once through a scratch image, 0 tile by tile.
void BM_FullScreenRepaintZoom1Strips(benchmark::State& state)
{
    repaint(state, 1.0, ui::Size(768, 160), ui::Point(0, 600), state.range(0) != 0);
}
void BM_FullScreenRepaintZoom2Squares(benchmark::State& state)
{
    repaint(state, 2.0, ui::Size(256, 256), ui::Point(100, 1200), state.range(0) != 0);
}

BENCHMARK(BM_FullScreenRepaintZoom1Strips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullScreenRepaintZoom2Squares)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
