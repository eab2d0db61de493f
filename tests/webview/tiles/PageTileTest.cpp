/*
 * Drives single tiles by hand through their cycle: a rectangle is marked dirty, the pending part
 * is taken, drawn and ended, and the picture is applied. Batch draws go through prepareContext and
 * endPrepareContext on the test's thread, while single draws go through tryDrawContent on a
 * worker. The tests follow the pending rectangle and the state through these steps, then look at
 * pixels to see that a partial draw leaves the rest of the old picture alone. Marks are in canvas
 * units, which are the view's units divided by the tile's scale.
 */
#include "tests/webview/WebviewTestSupport.h"

#include "platform/core/ThreadChecks.h"
#include "webview/tiles/PageTile.h"
#include "webview/tiles/PageTileCache.h"

#include <thread>

using namespace webviewtest;
using ui::Rect;

namespace {

// Fills whatever clip it is given with one colour, whether or not it claims to cover. The flag
// changes only what the tile is told, so both settings must give the same pixels. The draw happens
// on a worker, and the test reads clip after that worker has been joined.
class FillDelegate : public LayerDrawDelegate {
public:
    explicit FillDelegate(bool covering = false) : covering(covering) { }
    bool paintsWholeClip() const override { return covering; }
    void drawLayer(PageTile&, ui::GraphicsContext& context) override
    {
        ++draws;
        clip = context.clipBoundingBox();
        context.setFillColor(color);
        context.fillRect(clip);
    }
    const bool covering;
    QColor color { 255, 0, 0 };
    std::atomic<int> draws { 0 };
    Rect clip;
};

// Runs on a worker in the render thread's place: single draws never run on
// the main thread.
std::optional<TilePicture> drawOffMain(PageTile& tile)
{
    std::optional<TilePicture> answer;
    std::thread worker([&] {
        platform::setCurrentThreadRole(platform::ThreadRole::TileRender);
        answer = tile.tryDrawContent(false);
    });
    // The join orders the worker's writes before the caller's reads, so answer and the delegate's
    // fields need no lock.
    worker.join();
    return answer;
}

// Takes the pending rectangle and ends a draw that had no context: the tile turns Clean while its
// picture stays as it was. The rectangle has to be taken first, since a tile with a part still
// pending at the end of a draw is Dirty again.
void makeClean(PageTile& tile)
{
    tile.getSafeNeedRedrawRectForDrawing();
    tile.endPrepareContext(nullptr, false);
}

// The test clock stands still until a test advances it, so the fade can be read at exact moments.
// The real clock is put back for the tests that follow.
class PageTileTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Clock::useTestClock(); }
    void TearDown() override { platform::Clock::useRealClock(); }
};

} // namespace

TEST_F(PageTileTest, NewTileCoversItsGridRectangleInCanvasSpaceAllDirty)
{
    // At scale 2 the view rectangle is halved for the canvas: 256 / 2 = 128, 128 / 2 = 64.
    auto tile = PageTile::layerWithSrcRect(Rect(256, 128, 128, 128), 2);
    EXPECT_EQ(tile->rcInView(), Rect(256, 128, 128, 128));
    EXPECT_EQ(tile->rcInCanvas(), Rect(128, 64, 64, 64));
    EXPECT_EQ(tile->rcNeedRedrawInCanvas(), Rect(128, 64, 64, 64));
    EXPECT_EQ(tile->frame(), Rect(128, 64, 64, 64));
    EXPECT_EQ(tile->state(), PageTile::Dirty);
    EXPECT_TRUE(tile->isOpaque());
}

TEST_F(PageTileTest, MarkingDirtyTakesThePartOnTheTile)
{
    // The tile covers 128..192 by 64..128 on the canvas. A mark of 100..200 by 60..80 meets it in
    // 128..192 by 64..80, which is {128,64,64,16}. A mark that misses the tile or has no width
    // changes neither the pending part nor the state, even with sync set.
    struct Case {
        const char* name;
        bool clean;
        Rect rect;
        bool sync;
        Rect pending;
        int state;
    } cases[] = {
        { "outside the tile", false, Rect(0, 0, 10, 10), false, Rect(128, 64, 64, 64), PageTile::Dirty },
        { "clean, part of it", true, Rect(100, 60, 100, 20), false, Rect(128, 64, 64, 16), PageTile::Dirty },
        { "clean, part of it, sync", true, Rect(100, 60, 100, 20), true, Rect(128, 64, 64, 16), PageTile::DirtySync },
        { "clean, no width", true, Rect(130, 70, 0, 10), false, Rect(), PageTile::Clean },
        { "clean, outside", true, Rect(0, 0, 10, 10), true, Rect(), PageTile::Clean },
    };
    for (const Case& c : cases) {
        auto tile = PageTile::layerWithSrcRect(Rect(256, 128, 128, 128), 2);
        if (c.clean)
            makeClean(*tile);
        tile->addRedrawRect(c.rect, c.sync);
        EXPECT_EQ(tile->rcNeedRedrawInCanvas(), c.pending) << c.name;
        EXPECT_EQ(tile->state(), c.state) << c.name;
    }

    // Two marks give their union; a replacing mark drops the old part.
    auto tile = PageTile::layerWithSrcRect(Rect(0, 0, 128, 128), 1);
    makeClean(*tile);
    tile->addRedrawRect(Rect(10, 10, 10, 10), false);
    tile->addRedrawRect(Rect(50, 40, 10, 10), false);
    // The union is one rectangle, 10..60 by 10..50, so the gap between the two marks is redrawn
    // too.
    EXPECT_EQ(tile->rcNeedRedrawInCanvas(), Rect(10, 10, 50, 40));
    tile->addRedrawRectAndClearOldRect(Rect(100, 100, 50, 50));
    // Cut at the tile's edge: 128 - 100 = 28.
    EXPECT_EQ(tile->rcNeedRedrawInCanvas(), Rect(100, 100, 28, 28));
}

TEST_F(PageTileTest, RoundOutAtScaleFallsOnWholePixels)
{
    // Edges are scaled, moved outwards to whole pixels and scaled back. In the first case
    // 128.3..138.3 at scale 2 is 256.6..276.6, which becomes 256..277 and so 128..138.5. Negative
    // edges go down, not towards zero: -1.25 is -2.5 in pixels, becomes -3 and gives -1.5.
    struct Case {
        Rect rect;
        double scale;
        Rect expected;
    } cases[] = {
        { Rect(128.3, 64.2, 10, 10), 2, Rect(128, 64, 10.5, 10.5) },
        { Rect(0, 0, 64, 64), 2, Rect(0, 0, 64, 64) },
        { Rect(1.2, 1.7, 3.1, 0.2), 1, Rect(1, 1, 4, 1) },
        { Rect(-0.5, -1.25, 1, 1), 2, Rect(-0.5, -1.5, 1, 1.5) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundOutAtScale(c.rect, c.scale), c.expected) << c.rect.x() << "," << c.rect.y();
    // A tile edge at a fractional scale does not grow by a pixel.
    const double k = 0.38;
    // 128 / 0.38 has no exact binary value, so scaling it back may land a hair beside 128.
    // Rounding that outwards would add a pixel.
    const Rect canvas(128 / k, 256 / k, 128 / k, 128 / k);
    EXPECT_EQ(roundOutAtScale(canvas, k), canvas);
}

TEST_F(PageTileTest, ARectangleAddedWhileDrawingLeavesTheTileDirty)
{
    auto tile = PageTile::layerWithSrcRect(Rect(0, 0, 128, 128), 1);
    // Taking the pending part resets it before the draw, so whatever is pending at the end must
    // have been added meanwhile.
    auto context = tile->prepareContext(tile->getAndResetInvalidateRect());
    EXPECT_EQ(tile->state(), PageTile::Drawing);
    tile->addRedrawRect(Rect(5, 5, 5, 5), false);
    tile->endPrepareContext(std::move(context), false);
    EXPECT_EQ(tile->state(), PageTile::Dirty);

    auto again = tile->prepareContext(tile->getAndResetInvalidateRect());
    tile->endPrepareContext(std::move(again), false);
    EXPECT_EQ(tile->state(), PageTile::Clean);
}

TEST_F(PageTileTest, BatchContextClipsToThePendingPartOrDrawsTheWholeTile)
{
    auto tile = PageTile::layerWithSrcRect(Rect(256, 128, 128, 128), 2);
    auto whole = tile->prepareContext(tile->getAndResetInvalidateRect());
    EXPECT_EQ(whole->context().clipBoundingBox(), Rect(128, 64, 64, 64));
    tile->endPrepareContext(std::move(whole), false);

    tile->addRedrawRect(Rect(128.3, 64.2, 10, 10), false);
    auto part = tile->prepareContext(tile->getAndResetInvalidateRect());
    EXPECT_EQ(part->context().clipBoundingBox(), Rect(128, 64, 10.5, 10.5));
    tile->endPrepareContext(std::move(part), false);
}

TEST_F(PageTileTest, SingleDrawRepaintsOnlyThePendingPartOverTheOldPicture)
{
    // A covering delegate's clip is not copied from the old picture first:
    // the pixels around it must still be the old ones.
    for (const bool covering : { false, true }) {
        SCOPED_TRACE(covering ? "covering delegate" : "blending delegate");
        FillDelegate delegate(covering);
        auto tile = PageTile::layerWithSrcRect(Rect(256, 128, 128, 128), 2);
        tile->setDrawDelegate(&delegate, nullptr);
        QImage blue(128, 128, QImage::Format_ARGB32_Premultiplied);
        blue.fill(QColor(0, 0, 255));
        // The old picture goes on first, then the tile is made clean; a new tile is dirty all
        // over, and the draw would otherwise repaint everything.
        tile->applyContent(ui::Image::imageWithQImage(blue, 2));
        makeClean(*tile);

        tile->addRedrawRect(Rect(138.3, 74.2, 10, 10), false);
        std::optional<TilePicture> picture = drawOffMain(*tile);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->layer.get(), tile.get());
        EXPECT_EQ(delegate.clip, Rect(138, 74, 10.5, 10.5));
        EXPECT_EQ(tile->state(), PageTile::Clean);
        const QImage& pixels = picture->image->qimage();
        ASSERT_EQ(pixels.size(), QSize(128, 128));
        // The mark rounds out to 138..148.5 by 74..84.5, which is pixels 20..40 of the tile both
        // ways. The points sit on both sides of each edge: 20 and 40 are red, 19 and 41 still
        // blue.
        const struct {
            int x, y;
            QRgb rgb;
        } cases[] = { { 20, 20, 0xff0000 }, { 40, 40, 0xff0000 }, { 19, 20, 0x0000ff }, { 20, 19, 0x0000ff },
                      { 41, 40, 0x0000ff }, { 40, 41, 0x0000ff }, { 0, 0, 0x0000ff }, { 127, 127, 0x0000ff } };
        for (const auto& c : cases)
            EXPECT_EQ(pixels.pixel(c.x, c.y) & 0xffffff, c.rgb) << c.x << "," << c.y;
        EXPECT_EQ(picture->image->size(), ui::Size(64, 64));
        tile->setDrawDelegate(nullptr, nullptr);
    }
}

TEST_F(PageTileTest, ADrawIntoAnEarlierPicturesMemoryBringsItUpToTheShownPicture)
{
    // Red whole, then green in A, then blue in B: the third draw lands in the
    // first picture's memory, which lacks A's green where B does not cover it.
    FillDelegate delegate(true);
    auto tile = PageTile::layerWithSrcRect(Rect(0, 0, 128, 128), 1);
    tile->setDrawDelegate(&delegate, nullptr);
    auto drawAndShow = [&](QColor color, const Rect& part) {
        delegate.color = color;
        // The first call passes an empty rectangle, as a new tile is already dirty all over.
        if (part.width() > 0)
            tile->addRedrawRect(part, false);
        std::optional<TilePicture> picture = drawOffMain(*tile);
        EXPECT_TRUE(picture);
        // constBits does not detach the image, so this is the address of the shared pixels. It
        // serves only to be compared.
        const uchar* memory = picture ? picture->image->qimage().constBits() : nullptr;
        if (picture)
            tile->applyContent(picture->image);
        return memory;
    };
    const uchar* first = drawAndShow(QColor(255, 0, 0), Rect());
    drawAndShow(QColor(0, 255, 0), Rect(10, 10, 40, 40));
    EXPECT_TRUE(tile->keepsBuffer()) << "the first picture's memory came back";
    EXPECT_EQ(drawAndShow(QColor(0, 0, 255), Rect(30, 30, 40, 40)), first);

    const QImage pixels = tile->contents()->qimage();
    // Green covers 10..49 and blue 30..69 both ways. {29,49} and {49,29} lie in the green part
    // that blue misses, and would still be red if the reused memory had not been brought up to
    // date.
    const struct {
        int x, y;
        QRgb rgb;
    } cases[] = { { 10, 10, 0x00ff00 }, { 29, 49, 0x00ff00 }, { 49, 29, 0x00ff00 }, { 30, 30, 0x0000ff }, { 69, 69, 0x0000ff },
                  { 9, 10, 0xff0000 }, { 50, 20, 0xff0000 }, { 70, 70, 0xff0000 }, { 127, 127, 0xff0000 } };
    for (const auto& c : cases)
        EXPECT_EQ(pixels.pixel(c.x, c.y) & 0xffffff, c.rgb) << c.x << "," << c.y;

    EXPECT_TRUE(tile->keepsBuffer());
    tile->dropKeptBuffer();
    EXPECT_FALSE(tile->keepsBuffer()) << "an idle tile keeps no second picture";
    tile->setDrawDelegate(nullptr, nullptr);
}

TEST_F(PageTileTest, SingleDrawTakesOnlyDirtyTilesWithADelegate)
{
    FillDelegate delegate;
    auto none = PageTile::layerWithSrcRect(Rect(0, 0, 128, 128), 1);
    EXPECT_FALSE(drawOffMain(*none)) << "no draw delegate";
    // A refused draw must not use up the mark, or the part would never be painted.
    EXPECT_EQ(none->state(), PageTile::Dirty);

    auto sync = PageTile::layerWithSrcRect(Rect(0, 0, 128, 128), 1);
    sync->setDrawDelegate(&delegate, nullptr);
    makeClean(*sync);
    sync->addRedrawRect(Rect(0, 0, 10, 10), true);
    EXPECT_FALSE(drawOffMain(*sync)) << "state 1 is drawn in batches only";
    EXPECT_EQ(sync->state(), PageTile::DirtySync);

    auto clean = PageTile::layerWithSrcRect(Rect(0, 0, 128, 128), 1);
    clean->setDrawDelegate(&delegate, nullptr);
    makeClean(*clean);
    EXPECT_FALSE(drawOffMain(*clean));
    // The sync and the clean tile share this delegate, so zero covers both refusals.
    EXPECT_EQ(delegate.draws.load(), 0);
    sync->setDrawDelegate(nullptr, nullptr);
    clean->setDrawDelegate(nullptr, nullptr);
}

TEST_F(PageTileTest, FirstPictureFadesInAndTheSecondReplacesIt)
{
    auto tile = PageTile::layerWithSrcRect(Rect(0, 0, 128, 128), 1);
    QImage pixels(128, 128, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::green);
    tile->applyContent(ui::Image::imageWithQImage(pixels));
    EXPECT_TRUE(tile->hasAnimation(QStringLiteral("contents")));
    EXPECT_NEAR(tile->presentationOpacity(), 0.0, 1e-9);
    // Half opacity after 0.15 s fits a fade of 0.3 s; another 0.16 s makes 0.31 s, just past its
    // end.
    platform::Clock::advance(0.15);
    EXPECT_NEAR(tile->presentationOpacity(), 0.5, 1e-6);
    platform::Clock::advance(0.16);
    drainMain();
    EXPECT_NEAR(tile->presentationOpacity(), 1.0, 1e-9);

    tile->applyContent(ui::Image::imageWithQImage(pixels));
    EXPECT_FALSE(tile->hasAnimation(QStringLiteral("contents")));
    EXPECT_NEAR(tile->presentationOpacity(), 1.0, 1e-9);
}

TEST_F(PageTileTest, TheTileSourceMakesAFreshTileEachTime)
{
    // Both tiles are held at once, so different addresses really mean different tiles.
    auto a = PageTileCache::layerWithSrcRect(Rect(0, 0, 128, 128), 1);
    auto b = PageTileCache::layerWithSrcRect(Rect(0, 0, 128, 128), 1);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(b->state(), PageTile::Dirty);
    releaseTileCaches();
    // A second release finds the work already done and has to pass quietly, with both tiles still
    // held here.
    releaseTileCaches();
}
