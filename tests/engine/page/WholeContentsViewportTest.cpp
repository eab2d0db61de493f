/*
 * Checks a viewport that is stretched to the full height of the page, so that parts far below the
 * visible screen can be painted and report their changes without scrolling. Each test ties a
 * WholeContentsViewport to a page, sets the layout size and then loads the markup. The viewport
 * can follow the contents on a later turn, so turns are served before sizes or pixels are looked
 * at.
 */
#include "engine/page/WholeContentsViewport.h"
#include "foundation/files/AppFolders.h"
#include "tests/engine/network/PageRun.h"
#include "tests/support/TempDir.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// 3000 px of page: a 64-px yellow square at y = 2100 on blue, a block at
// y = 2500 that scripts recolour.
const char* const kLongPage =
    "<html><body style='margin:0;background:#0000ff'>"
    "<div style='height:2100px;background:#ff0000'></div>"
    "<div style='width:64px;height:64px;background:#ffff00'></div>"
    "<div style='height:336px'></div>"
    "<div id=late style='height:100px;background:#00ff00'></div>"
    "<div style='height:400px'></div></body></html>";

// Paints a 256-pixel tile whose top left corner shows the page point at. Scaling comes before the
// translation, so at stays in page pixels: with at (0, 2100) and scale 2, the page point (50,
// 2150) lands on pixel (100, 100). The clip is in page pixels too, 128 wide at scale 2 and 512 at
// scale 0.5.
QImage tile(QWebFrame* frame, const QPoint& at, float scale)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.translate(-at);
    const QRect clip(at, QSize(int(256 / scale), int(256 / scale)));
    frame->render(&painter, QRegion(clip));
    return image;
}

class WholeContents : public ::testing::Test {
protected:
    void SetUp() override { setDataRoot(QString::fromStdString(m_root.path())); }
    void TearDown() override { setDataRoot(QString()); }
    testsupport::TempDir m_root;
};

TEST_F(WholeContents, TilesFarBelowTheScreenPaintAtAnyScale)
{
    transtest::onEngineThread([&] {
        PageRun run;
        // Declared after run, so it is destroyed before the page it refers to.
        WholeContentsViewport geometry(*run.page);
        geometry.setLayoutSize(QSize(980, 1000));
        ASSERT_TRUE(run.setHtml(kLongPage, QUrl("http://test.invalid/")));
        transtest::serveTurns();
        EXPECT_EQ(geometry.contentsSize(), QSize(980, 3000));
        EXPECT_EQ(run.page->viewportSize(), QSize(980, 3000));
        // The engine itself never scrolls.
        EXPECT_EQ(run.page->mainFrame()->scrollPosition(), QPoint(0, 0));

        // The 64-pixel square fills the tile's corner, so pixel 10 is inside it and pixel 100 is
        // past it. At scale 2 it covers 128 pixels, which puts 100 inside and 140 outside.
        const QImage one = tile(run.page->mainFrame(), QPoint(0, 2100), 1);
        EXPECT_EQ(QColor(one.pixel(10, 10)), QColor(Qt::yellow));
        EXPECT_EQ(QColor(one.pixel(100, 100)), QColor(Qt::blue));
        const QImage two = tile(run.page->mainFrame(), QPoint(0, 2100), 2);
        EXPECT_EQ(QColor(two.pixel(100, 100)), QColor(Qt::yellow));
        EXPECT_EQ(QColor(two.pixel(140, 140)), QColor(Qt::blue));
        // At half scale from y = 2000, pixel row 10 is page row 2020, still red, and row 60 is
        // 2120, inside the square.
        const QImage half = tile(run.page->mainFrame(), QPoint(0, 2000), 0.5f);
        EXPECT_EQ(QColor(half.pixel(10, 10)), QColor(Qt::red));
        EXPECT_EQ(QColor(half.pixel(10, 60)), QColor(Qt::yellow));
    });
}

TEST_F(WholeContents, ChangesBelowTheScreenAreReported)
{
    transtest::onEngineThread([&] {
        PageRun run;
        WholeContentsViewport geometry(*run.page);
        geometry.setLayoutSize(QSize(980, 1000));
        ASSERT_TRUE(run.setHtml(kLongPage, QUrl("http://test.invalid/")));
        transtest::serveTurns();
        QRegion reported;
        // Connected after the load has settled, so that the repaints of the first layout are not
        // taken for the script's change.
        QObject::connect(run.page.get(), &QWebPage::repaintRequested, [&](const QRect& r) { reported += r; });
        run.page->mainFrame()->evaluateJavaScript("document.getElementById('late').style.background = '#00ffff';");
        const QRect late(0, 2500, 980, 100);
        EXPECT_TRUE(transtest::serveUntil([&] { return reported.contains(late); }, 5000)) << reported.boundingRect().y();
        // The tile starts at 2450, so pixel row 100 is page row 2550, in the middle of the
        // recoloured block.
        EXPECT_EQ(QColor(tile(run.page->mainFrame(), QPoint(0, 2450), 1).pixel(10, 100)), QColor(Qt::cyan));
    });
}

TEST_F(WholeContents, LayoutWidthIsTheLayoutSizeAndTheViewportFollowsTheContents)
{
    transtest::onEngineThread([&] {
        PageRun run;
        WholeContentsViewport geometry(*run.page);
        geometry.setLayoutSize(QSize(768, 1024));
        ASSERT_TRUE(run.setHtml("<body style='margin:0'><div id=d style='height:100px'></div></body>", QUrl("http://test.invalid/")));
        QWebFrame* main = run.page->mainFrame();
        EXPECT_EQ(main->evaluateJavaScript("document.getElementById('d').offsetWidth").toInt(), 768);
        // A short page keeps a viewport of the visible size.
        EXPECT_EQ(run.page->viewportSize(), QSize(768, 1024));
        main->evaluateJavaScript("document.getElementById('d').style.height = '5000px';");
        // The result is left unused, because the check below shows the actual size if the wait
        // runs out.
        transtest::serveUntil([&] { return run.page->viewportSize().height() == 5000; }, 5000);
        EXPECT_EQ(run.page->viewportSize(), QSize(768, 5000));
        // The viewport's growth to 5000 must not change the layout width.
        EXPECT_EQ(main->evaluateJavaScript("document.getElementById('d').offsetWidth").toInt(), 768);
    });
}

} // namespace
