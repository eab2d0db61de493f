// One main-frame load waited for on the page's own thread, with a guard so a
// stalled load ends the wait: whether it finished, its outcome and its time.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>

namespace bench {

struct TimedLoad {
    bool finished = false;
    bool ok = false;
    double ms = 0;
};

inline TimedLoad loadAndWait(QWebPage& page, const QUrl& url, int guardMs = 60000)
{
    TimedLoad result;
    const QMetaObject::Connection done = QObject::connect(&page, &QWebPage::loadFinished, [&](bool success) {
        result.finished = true;
        result.ok = success;
    });
    QElapsedTimer timer;
    timer.start();
    page.mainFrame()->load(url);
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(guardMs);
    while (!result.finished && guard.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    result.ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(done);
    return result;
}

} // namespace bench
