// The anchor of the whole-browser benchmarks: a bare QtWebKit program that
// loads pages into stock 768 × 1024 QWebPages and writes the last one's
// picture as PNG. No hooks, no network stack of ours.
//
//   bench_bare_page OUT.png URL [URL...]
//
// Prints "picture_ms N" (load() of the first page to the PNG written, with one
// page) and "rss_kib N" (resident memory with every page loaded, once it has
// settled).
#include "bench/ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_bare_page OUT.png URL [URL...]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QWebPage>> pages;
    bool allOk = true;
    for (int i = 2; i < argc; ++i) {
        auto page = std::make_unique<QWebPage>();
        page->setViewportSize(QSize(768, 1024));
        bool finished = false;
        QObject::connect(page.get(), &QWebPage::loadFinished, [&](bool ok) {
            finished = true;
            allOk = allOk && ok;
        });
        page->mainFrame()->load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[i])));
        QTimer guard;
        guard.setSingleShot(true);
        guard.start(120000);
        while (!finished && guard.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        pages.push_back(std::move(page));
    }
    QImage image(768, 1024, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        pages.back()->mainFrame()->render(&painter);
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG"))
        return 1;
    std::printf("picture_ms %.1f\n", double(clock.nsecsElapsed()) / 1e6);
    long rssKib = residentKib();
    if (pages.size() > 1) {
        // Read once late releases have ended, as on the browser's side.
        rssKib = settledResidentKib([](double seconds) {
            QTimer settle;
            settle.setSingleShot(true);
            settle.start(int(seconds * 1000));
            while (settle.isActive())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
    }
    std::printf("rss_kib %ld\n", rssKib);
    std::fflush(stdout);
    std::_Exit(allOk ? 0 : 1);
}
