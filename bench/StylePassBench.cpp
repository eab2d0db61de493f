// A 10,000-element page loaded with the night skin, the style passes on and
// off, in interleaved rounds: time until load finished, medians and their
// ratio (on / off), and the median of each round's own ratio: an on and an
// off load side by side share the machine's state, so that figure moves less
// when other work shares the machine.
#include "engine/page/WebPageVq.h"
#include "hooks/rendering/PageRenderingHooks.h"

#include "bench/Median.h"

#include <QApplication>
#include <QWebFrame>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QString bigPage()
{
    // 2,500 blocks of four elements: text in several colours, links, a
    // positioned box now and then.
    QString html = QStringLiteral("<html><body style='color:#222;background:#fff'>");
    for (int i = 0; i < 2500; ++i) {
        html += QStringLiteral("<div style='color:#%1'><p>Paragraph %2 with <a href='/l%2'>a link</a> and "
                               "<span style='text-decoration:underline'>words</span></p></div>")
                    .arg(i % 3 ? QStringLiteral("999") : QStringLiteral("ff7b00"))
                    .arg(i);
        if (i % 500 == 0)
            html += QStringLiteral("<div style='position:fixed;z-index:10'>bar</div>");
    }
    return html + QStringLiteral("</body></html>");
}

double loadOnce(const QString& html, bool passes)
{
    WebPageVq page;
    page.setViewportSize(QSize(768, 1024));
    if (passes)
        PageRenderingHooks::of(page).setSettings({ 0, true });
    bool finished = false;
    QObject::connect(&page, &QWebPage::loadFinished, [&] { finished = true; });
    const auto start = Clock::now();
    page.mainFrame()->setHtml(html, QUrl(QStringLiteral("http://bench.test/")));
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    int rounds = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    const QString html = bigPage();
    loadOnce(html, true); // warm the engine's caches and fonts
    loadOnce(html, false);
    std::vector<double> on, off, ratios;
    for (int r = 0; r < rounds; ++r) {
        on.push_back(loadOnce(html, true));
        off.push_back(loadOnce(html, false));
        ratios.push_back(off.back() > 0 ? on.back() / off.back() : 0.0);
    }
    const double a = median(on), b = median(off);
    std::printf("style passes on:  %.1f ms (median of %d)\n", a, rounds);
    std::printf("style passes off: %.1f ms\n", b);
    std::printf("on / off: %.2f\n", b > 0 ? a / b : 0.0);
    std::printf("on / off of each round: %.2f (median)\n", median(ratios));
    return 0;
}
