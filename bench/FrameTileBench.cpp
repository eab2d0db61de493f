// One 256 × 256 tile far below the first screen against the whole first
// screen (768 × 1024), painted from the same page in interleaved rounds as
// the engine window paints (QWebFrame::render with a clip, the picture scale
// as the painter's transform). Prints the medians and their ratio.
#include "engine/page/WebPageVq.h"
#include "engine/page/WholeContentsViewport.h"

#include "bench/Median.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWebFrame>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Builds 120 sections, each with a heading, a paragraph and a 40 px gradient box. main refuses to
// measure if the laid-out result is shorter than 2400 px, so a lower section count can stop the
// run.
QString longPage()
{
    QString html = QStringLiteral("<html><body style='margin:8px;font:16px sans-serif'>");
    for (int i = 0; i < 120; ++i)
        html += QStringLiteral("<h3>Section %1</h3><p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
                               "eiusmod tempor incididunt ut labore et dolore magna aliqua. <b>Ut enim</b> ad minim "
                               "veniam, quis nostrud exercitation ullamco laboris.</p>"
                               "<div style='height:40px;background:linear-gradient(#ccf,#fcc);border-radius:8px'></div>")
                    .arg(i);
    return html + QStringLiteral("</body></html>");
}

// `clip` is in page coordinates and `image` in pixels, so the caller must keep image = clip ×
// scale: a 128 × 128 clip at scale 2 fills a 256 × 256 image. Returns microseconds.
double paintOnce(QWebFrame* frame, const QRect& clip, const QSize& image, float scale)
{
    QImage target(image, QImage::Format_ARGB32_Premultiplied);
    // Started after the image is constructed, so the white fill and the painting are timed but the
    // construction is not.
    const auto start = Clock::now();
    target.fill(Qt::white);
    QPainter painter(&target);
    // Painter transforms act on a point in reverse order of the calls: the translation first, then
    // the scale. With the clip at (0, 2100) and scale 2, page point (128, 2228) moves to (128,
    // 128) and lands on pixel (256, 256). Swapping the two lines would shift by only 2100 pixels
    // instead of 4200.
    painter.scale(scale, scale);
    painter.translate(-clip.topLeft());
    frame->render(&painter, QRegion(clip));
    painter.end();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    int rounds = 200;
    for (int i = 1; i < argc; ++i) {
        if (std::sscanf(argv[i], "--rounds=%d", &rounds) == 1)
            rounds = std::max(rounds, 3);
    }
    WebPageVq page;
    WholeContentsViewport geometry(page);
    geometry.setLayoutSize(QSize(768, 1024));
    bool finished = false;
    // The success flag is ignored, so a failed load ends the wait too. The connection is made
    // before setHtml so that a signal sent during that call is not missed.
    QObject::connect(&page, &QWebPage::loadFinished, [&](bool) { finished = true; });
    page.mainFrame()->setHtml(longPage(), QUrl(QStringLiteral("http://bench.invalid/")));
    QTimer guard;
    guard.start(30000);
    while (!finished && guard.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QSize contents = page.mainFrame()->contentsSize();
    // The tiles start at y = 2100 and reach down to 2356 at most, so a page of 2400 px or more has
    // content under all of them.
    if (contents.height() < 2400) {
        std::fprintf(stderr, "page too short: %d\n", contents.height());
        return 1;
    }
    std::vector<double> tile, screen, tile2;
    for (int i = 0; i < rounds; ++i) {
        tile.push_back(paintOnce(page.mainFrame(), QRect(0, 2100, 256, 256), QSize(256, 256), 1.0f));
        screen.push_back(paintOnce(page.mainFrame(), QRect(0, 0, 768, 1024), QSize(768, 1024), 1.0f));
        // Same 256 × 256 pixels as the first tile, but from a quarter of its page area.
        tile2.push_back(paintOnce(page.mainFrame(), QRect(0, 2100, 128, 128), QSize(256, 256), 2.0f));
    }
    const double t = median(tile), s = median(screen), t2 = median(tile2);
    std::printf("page %dx%d, %d rounds\n", contents.width(), contents.height(), rounds);
    std::printf("tile 256x256 at y=2100, scale 1: %9.1f us\n", t);
    std::printf("tile 256x256 at y=2100, scale 2: %9.1f us\n", t2);
    std::printf("first screen 768x1024:           %9.1f us\n", s);
    // The area ratio is 65536 / 786432 = 0.083. A measured ratio above it means a tile costs more
    // per pixel than the whole screen.
    std::printf("tile / screen: %.3f (area ratio %.3f)\n", t / s, (256.0 * 256.0) / (768.0 * 1024.0));
    return 0;
}
