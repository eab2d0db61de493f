#pragma once
#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <thread>

// The machine's load, printed beside the figures (the machine is shared).
inline void printLoad(const char* when)
{
    QFile f(QStringLiteral("/proc/loadavg"));
    const QByteArray load = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
    std::printf("[load %s: %s; %u cores]\n", when, load.constData(), std::thread::hardware_concurrency());
    std::fflush(stdout);
}
