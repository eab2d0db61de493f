/*
 * Measures how building a cookie header and taking one in scale with the number of sites stored.
 * Each benchmark points the data root at a temporary folder, then fills, times and releases the
 * store within one job on the engine thread.
 */
#include "foundation/files/AppFolders.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/cookie/CookieCache.h"
#include "net/cookie/CookieStore.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>

namespace {

// Runs the body on the engine thread, where the store lives.
template<typename Body>
void onEngine(Body body)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Must block until the body ends: the bodies use their caller's locals by reference.
    WebCoreWorkerThread::globalWebCoreThread()->performSync(body);
}

// A store of `domains` sites with four session cookies each, on a fresh data root.
void fill(int domains)
{
    // The library may call a benchmark function repeatedly to settle its iteration count, so
    // earlier cookies go first.
    CookieStore::releaseStore();
    if (CookieCache::exists())
        CookieCache::instance().clear();
    CookieCache::instance().setLimit(0xffffffffu);
    for (int d = 0; d < domains; ++d) {
        const QUrl url(QStringLiteral("http://www.site%1.example/").arg(d));
        for (int c = 0; c < 4; ++c)
            CookieStore::instance().setCookieFromHeader(url, QStringLiteral("k%1=value%1; path=/").arg(c));
    }
}

void BM_CookieHeaderForUrl(benchmark::State& state)
{
    QTemporaryDir root;
    setDataRoot(root.path());
    onEngine([&] {
        fill(int(state.range(0)));
        // fill() creates site0 at every size, so only the number of other sites varies: Arg(100)
        // adds 99.
        const QUrl url(QStringLiteral("http://www.site0.example/page"));
        for (auto _ : state) {
            QString text;
            CookieStore::instance().cookieHeaderForUrl(url, text);
            benchmark::DoNotOptimize(text);
        }
        CookieStore::releaseStore();
    });
    setDataRoot(QString());
}
BENCHMARK(BM_CookieHeaderForUrl)->Arg(1)->Arg(100)->Arg(1000);

void BM_SetCookieFromHeader(benchmark::State& state)
{
    QTemporaryDir root;
    setDataRoot(root.path());
    onEngine([&] {
        fill(int(state.range(0)));
        // fill() already gave this host a k1 with path /, so the loop replaces a cookie instead of
        // adding one.
        const QUrl url(QStringLiteral("http://www.site0.example/page"));
        for (auto _ : state)
            CookieStore::instance().setCookieFromHeader(url, QStringLiteral("k1=other; path=/"));
        CookieStore::releaseStore();
    });
    setDataRoot(QString());
}
BENCHMARK(BM_SetCookieFromHeader)->Arg(1)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
