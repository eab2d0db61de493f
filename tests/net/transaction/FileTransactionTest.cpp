#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/Timer.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/transaction/FileErrorTexts.h"
#include "net/transaction/FileTransaction.h"
#include "net/transaction/TransactionQueue.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "platform/core/Clock.h"
#include "tests/support/TempDir.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

namespace {

QString writeFile(const testsupport::TempDir& dir, const std::string& name, int size)
{
    const QString path = QString::fromStdString(dir.file(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray bytes(size, 'x');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    f.write(bytes);
    return path;
}

struct Load {
    transtest::RecordingObserver observer;
    BaseTransaction* transaction = nullptr;
};

// Loads the address on the engine thread and answers what the observer saw.
void load(const QString& url, Load& out)
{
    transtest::onEngineThread([&] {
        out.transaction = new FileTransaction(ResourceRequest(QUrl(url)), &out.observer);
        out.transaction->start();
        EXPECT_TRUE(out.observer.events.isEmpty());
        EXPECT_TRUE(transtest::serveUntil([&] { return out.observer.ended; }));
        out.transaction->release();
    });
}

TEST(FileTransaction, DeliversFilesInPiecesOfAtMost256KiB)
{
    testsupport::TempDir dir;
    struct Case {
        int size;
        QStringList events;
    } cases[] = {
        { 0, { "response text/plain  200", "finish" } },
        { 262144, { "response text/plain  200", "length 262144", "data 262144 262144", "finish" } },
        { 262145, { "response text/plain  200", "length 262144", "data 262144 262144", "length 1", "data 1 1", "finish" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = writeFile(dir, "f" + std::to_string(c.size) + ".txt", c.size);
        Load l;
        load(QUrl::fromLocalFile(path).toString(), l);
        EXPECT_EQ(l.observer.events, c.events);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(l.observer.data, f.readAll());
    }
}

QStringList* s_turnLog = nullptr;

int logCommand(EngineCommand&)
{
    *s_turnLog << QStringLiteral("command");
    return 1;
}

const EngineCommandEntry logEntry { "test log", false, false, logCommand };

// Pieces are handed over several a turn until the budget is used; the turn
// then ends, so a command posted meanwhile runs between two turns. Under the
// test clock each piece costs the 5 ms the observer moves it on.
TEST(FileTransaction, BudgetedTurnsLetAPostedCommandRunBetweenThem)
{
    testsupport::TempDir dir;
    const QString path = writeFile(dir, "long.txt", 5 * 262144);
    const QString d = QStringLiteral("data 262144");
    const QString command = QStringLiteral("command");
    const struct {
        const char* bundle; // null: no settings manager, the built-in 8 ms
        QStringList log;
    } cases[] = {
        { nullptr, { d, d, command, d, d, d } },
        { "[Engine]\nFileDeliveryBudgetMs=8\n", { d, d, command, d, d, d } },
        { "[Engine]\nFileDeliveryBudgetMs=12\n", { d, d, d, command, d, d } },
        // One piece a turn.
        { "[Engine]\nFileDeliveryBudgetMs=0\n", { d, command, d, d, d, d } },
    };
    const EngineCommandEntry* previous = EngineCommandTable::registerType(2, &logEntry);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle ? c.bundle : "no settings");
        testsupport::TempDir root;
        if (c.bundle) {
            setDataRoot(QString::fromStdString(root.path()));
            ASSERT_TRUE(QDir().mkpath(settingDirectory()));
            QFile ini(settingDirectory() + QStringLiteral("defsetting.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(c.bundle);
            ini.close();
            ASSERT_NE(CSettingManager::instance(), nullptr);
        }
        QStringList log;
        s_turnLog = &log;
        platform::Clock::useTestClock();
        transtest::onEngineThread([&] {
            struct Observer : transtest::RecordingObserver {
                QStringList* log = nullptr;
                void didReceiveData(const char* bytes, int32_t length, int32_t received) override
                {
                    transtest::RecordingObserver::didReceiveData(bytes, length, received);
                    *log << QStringLiteral("data %1").arg(length);
                    if (log->size() == 1) {
                        // A sender on another thread posts while the turn runs.
                        std::thread([] {
                            auto* record = new EngineCommand;
                            record->type = 2;
                            EngineCommandQueue::instance().post(record);
                        }).join();
                    }
                    platform::Clock::advance(0.005);
                }
            } observer;
            observer.log = &log;
            BaseTransaction* t = new FileTransaction(ResourceRequest(QUrl::fromLocalFile(path)), &observer);
            t->start();
            EXPECT_TRUE(transtest::serveUntil([&] { return observer.ended; }));
            EXPECT_EQ(observer.events.last(), QStringLiteral("finish"));
            EXPECT_EQ(observer.data.size(), 5 * 262144);
            t->release();
            transtest::serveTurns();
        });
        platform::Clock::useRealClock();
        s_turnLog = nullptr;
        if (c.bundle) {
            CSettingManager::destroyInstance();
            setDataRoot(QString());
        }
        EXPECT_EQ(log, c.log);
    }
    EngineCommandTable::registerType(2, previous);
}

// A resource the page asks for as a long file starts (a style sheet the
// document links) gets its turn once the budget is used, before the rest of
// the long file: applied to the whole document afterwards it would cost a
// style pass and a layout of everything. Nothing is posted to the engine
// thread meanwhile (the test clock would post as it moves: each piece takes
// its 5 ms of real work instead); only the armed work timer says that it waits.
TEST(FileTransaction, ATransactionStartedMeanwhileRunsBeforeTheRestOfALongFile)
{
    testsupport::TempDir dir;
    const QString longPath = writeFile(dir, "long.html", 5 * 262144);
    const QString sheetPath = writeFile(dir, "sheet.css", 100);
    QStringList log;
    transtest::onEngineThread([&] {
        struct Observer : transtest::RecordingObserver {
            QStringList* log = nullptr;
            QString name;
            std::function<void()> onResponse;
            void didReceiveResponse(const ResourceResponse& r) override
            {
                transtest::RecordingObserver::didReceiveResponse(r);
                if (onResponse)
                    std::exchange(onResponse, nullptr)();
            }
            void didReceiveData(const char* bytes, int32_t length, int32_t received) override
            {
                transtest::RecordingObserver::didReceiveData(bytes, length, received);
                *log << name + QStringLiteral(" data %1").arg(length);
                const double until = platform::Clock::monotonic() + 0.005;
                while (platform::Clock::monotonic() < until) { }
            }
        };
        Observer page, sheet;
        page.log = sheet.log = &log;
        page.name = QStringLiteral("page");
        sheet.name = QStringLiteral("sheet");
        BaseTransaction* sheetLoad = nullptr;
        page.onResponse = [&] {
            sheetLoad = new FileTransaction(ResourceRequest(QUrl::fromLocalFile(sheetPath)), &sheet);
            sheetLoad->start();
        };
        BaseTransaction* pageLoad = new FileTransaction(ResourceRequest(QUrl::fromLocalFile(longPath)), &page);
        pageLoad->start();
        EXPECT_TRUE(transtest::serveUntil([&] { return page.ended && sheet.ended; }));
        pageLoad->release();
        if (sheetLoad)
            sheetLoad->release();
        transtest::serveTurns();
    });
    // The 8 ms budget is used after one or two pieces.
    const int sheetAt = int(log.indexOf(QStringLiteral("sheet data 100")));
    EXPECT_GE(sheetAt, 1) << qPrintable(log.join('|'));
    EXPECT_LE(sheetAt, 2) << qPrintable(log.join('|'));
    EXPECT_EQ(log.count(QStringLiteral("page data 262144")), 5);
}

namespace {

// On the engine thread: another thread sends the call as the shell does
// (a tile paint raises the painting flag first) and waits for it; this
// returns once the call is queued, before the running turn looks at what
// waits.
std::thread askFromAnotherThread(ReentryThreadCmd::Kind kind, std::function<void()> call)
{
    WebCoreWorkerThread* engine = WebCoreWorkerThread::globalWebCoreThread();
    const size_t queued = engine->reentryHelper()->queuedCount();
    std::thread thread([engine, kind, call = std::move(call)] {
        const bool paint = kind == ReentryThreadCmd::Kind::TilePaint;
        if (paint)
            CoreThreadContext::instance().setFlags(CoreThreadContext::PaintingFlag);
        engine->performSyncUnless(call, [] { return false; }, kind);
        if (paint)
            CoreThreadContext::instance().clearFlags(CoreThreadContext::PaintingFlag);
    });
    while (engine->reentryHelper()->queuedCount() == queued)
        std::this_thread::yield();
    return thread;
}

} // namespace

// What waits for the engine while a long file is handed over, from other
// threads as the shell sends it: a state question of the main thread is
// answered between pieces and the turn goes on; a tile paint on the first
// turn and any other synchronous call end the turn once the budget is used.
// Each piece takes its 5 ms of real work; an engine timer armed at the first
// piece fires when the turn ends.
TEST(FileTransaction, WhatWaitsDecidesWhetherTheTurnEnds)
{
    testsupport::TempDir dir;
    const QString path = writeFile(dir, "long.html", 6 * 262144);
    const struct {
        const char* label;
        ReentryThreadCmd::Kind kind;
        bool turnGoesOn;
    } cases[] = {
        { "state question", ReentryThreadCmd::Kind::StateQuestion, true },
        { "tile paint", ReentryThreadCmd::Kind::TilePaint, false },
        { "other call", ReentryThreadCmd::Kind::Work, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList log;
        std::thread asker;
        transtest::onEngineThread([&] {
            struct Marker {
                QStringList* log;
                void fired(Timer<Marker>*) { *log << QStringLiteral("turn ended"); }
            } marker { &log };
            Timer<Marker> markerTimer(&marker, &Marker::fired);
            struct Observer : transtest::RecordingObserver {
                std::function<void()> atFirstPiece;
                QStringList* log = nullptr;
                void didReceiveData(const char* bytes, int32_t length, int32_t received) override
                {
                    transtest::RecordingObserver::didReceiveData(bytes, length, received);
                    *log << QStringLiteral("data");
                    if (atFirstPiece)
                        std::exchange(atFirstPiece, nullptr)();
                    const double until = platform::Clock::monotonic() + 0.005;
                    while (platform::Clock::monotonic() < until) { }
                }
            } observer;
            observer.log = &log;
            observer.atFirstPiece = [&] {
                markerTimer.startOneShot(0);
                asker = askFromAnotherThread(c.kind, [&] { log << QStringLiteral("answered"); });
            };
            BaseTransaction* t = new FileTransaction(ResourceRequest(QUrl::fromLocalFile(path)), &observer);
            t->start();
            EXPECT_TRUE(transtest::serveUntil([&] { return observer.ended && log.contains(QStringLiteral("turn ended")); }));
            t->release();
            transtest::serveTurns();
        });
        asker.join();
        const int answered = int(log.indexOf(QStringLiteral("answered")));
        const int ended = int(log.indexOf(QStringLiteral("turn ended")));
        // The 8 ms budget is used after one or two pieces (and the turn's end
        // may come first).
        EXPECT_GE(answered, 1) << qPrintable(log.join('|'));
        EXPECT_LE(answered, 3) << qPrintable(log.join('|'));
        if (c.turnGoesOn)
            EXPECT_EQ(ended, log.size() - 1) << qPrintable(log.join('|'));
        else
            EXPECT_LT(ended, int(log.lastIndexOf(QStringLiteral("data")))) << qPrintable(log.join('|'));
        EXPECT_EQ(log.count(QStringLiteral("data")), 6);
    }
}

// Late in a large load each turn that ends costs a layout of the whole
// document, so a tile paint that waits is held for a turn in proportion to
// what the engine did between the turns (here a call of 30 ms that ended the
// first): not served once the 8 ms budget is used, as on the first turn.
TEST(FileTransaction, ATilePaintWaitsLongerAfterTheEngineWorkedBetweenTurns)
{
    testsupport::TempDir dir;
    const QString path = writeFile(dir, "long.html", 40 * 262144);
    constexpr double kWork = 0.030;
    QStringList log;
    double workEnded = 0, painted = 0;
    std::thread worker, painter;
    transtest::onEngineThread([&] {
        struct Observer : transtest::RecordingObserver {
            std::function<void(int)> atPiece;
            int pieces = 0;
            void didReceiveData(const char* bytes, int32_t length, int32_t received) override
            {
                transtest::RecordingObserver::didReceiveData(bytes, length, received);
                atPiece(++pieces);
                const double until = platform::Clock::monotonic() + 0.005;
                while (platform::Clock::monotonic() < until) { }
            }
        } observer;
        bool worked = false;
        int paintAskedAt = 0;
        observer.atPiece = [&](int piece) {
            log << QStringLiteral("data");
            if (piece == 1) {
                worker = askFromAnotherThread(ReentryThreadCmd::Kind::Work, [&] {
                    log << QStringLiteral("work");
                    const double until = platform::Clock::monotonic() + kWork;
                    while (platform::Clock::monotonic() < until) { }
                    workEnded = platform::Clock::monotonic();
                    worked = true;
                });
            } else if (worked && !paintAskedAt) {
                paintAskedAt = piece;
                painter = askFromAnotherThread(ReentryThreadCmd::Kind::TilePaint, [&] {
                    log << QStringLiteral("paint");
                    painted = platform::Clock::monotonic();
                });
            }
        };
        BaseTransaction* t = new FileTransaction(ResourceRequest(QUrl::fromLocalFile(path)), &observer);
        t->start();
        EXPECT_TRUE(transtest::serveUntil([&] { return observer.ended && log.contains(QStringLiteral("paint")); }));
        t->release();
        transtest::serveTurns();
    });
    worker.join();
    painter.join();
    const int work = int(log.indexOf(QStringLiteral("work")));
    const int paint = int(log.indexOf(QStringLiteral("paint")));
    ASSERT_GE(work, 0);
    ASSERT_GT(paint, work);
    // Held for 4 × 30 ms at least from the turn's start, which came after the
    // work: far more than the budget's two pieces, unless the file ended first.
    // (Timed, not counted in pieces: on a busy machine a piece takes longer.)
    const double hold = FileTransaction::kPaintWaitPerEngineTime * kWork;
    EXPECT_TRUE(painted - workEnded >= hold || paint == log.size() - 1)
        << painted - workEnded << " s: " << qPrintable(log.join('|'));
}

// A document that awaits its first layout holds a long file after its first
// turn: nothing more comes, however many turns pass, until it lets go; then
// the rest. An observer that never holds gets the file without a pause.
TEST(FileTransaction, AHoldingObserverGetsNoMorePiecesUntilItLetsGo)
{
    testsupport::TempDir dir;
    const QString path = writeFile(dir, "long.html", 12 * 262144);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray whole = file.readAll();
    for (const bool holds : { true, false }) {
        SCOPED_TRACE(holds ? "holds once" : "never holds");
        transtest::onEngineThread([&] {
            struct Observer : transtest::RecordingObserver {
                bool holds = false;
                int asked = 0;
                int pieces = 0;
                std::function<void()> goOn;
                void didReceiveData(const char* bytes, int32_t length, int32_t received) override
                {
                    transtest::RecordingObserver::didReceiveData(bytes, length, received);
                    ++pieces;
                    // Past the 8 ms budget after a piece or two.
                    const double until = platform::Clock::monotonic() + 0.005;
                    while (platform::Clock::monotonic() < until) { }
                }
                bool holdsDelivery(std::function<void()> call) override
                {
                    ++asked;
                    if (!holds || goOn)
                        return false;
                    goOn = std::move(call);
                    return true;
                }
            } observer;
            observer.holds = holds;
            BaseTransaction* t = new FileTransaction(ResourceRequest(QUrl::fromLocalFile(path)), &observer);
            t->start();
            if (holds) {
                EXPECT_TRUE(transtest::serveUntil([&] { return bool(observer.goOn); }));
                const int heldAt = observer.pieces;
                EXPECT_GE(heldAt, 1);
                EXPECT_LT(heldAt, 12);
                transtest::serveTurns();
                EXPECT_EQ(observer.pieces, heldAt);
                EXPECT_FALSE(observer.ended);
                std::exchange(observer.goOn, [] { })();
            }
            EXPECT_TRUE(transtest::serveUntil([&] { return observer.ended; }));
            EXPECT_GE(observer.asked, 1);
            EXPECT_EQ(observer.data, whole);
            EXPECT_EQ(observer.events.last(), QStringLiteral("finish"));
            t->release();
            transtest::serveTurns();
        });
    }
}

TEST(FileTransaction, PathDropsSchemeQueryAndFragment)
{
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        { "file:///tmp/a.html?x=1#top", "/tmp/a.html" },
        { "file:///tmp/a.html#top?x", "/tmp/a.html" },
        { "file://tmp/a.html", "/tmp/a.html" },
        { "file:///tmp/a%20b.html", "/tmp/a b.html" },
        { "c:/dir/a.html", "/c:/dir/a.html" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTransaction::pathForUrlText(QString::fromLatin1(c.url)), QString::fromLatin1(c.path)) << c.url;
}

TEST(FileTransaction, QueryAndFragmentLoadTheFile)
{
    testsupport::TempDir dir;
    const QString path = writeFile(dir, "page.html", 5);
    Load l;
    load(QUrl::fromLocalFile(path).toString() + "?q=1#frag", l);
    EXPECT_EQ(l.observer.events.value(0), QStringLiteral("response text/html  200"));
    EXPECT_EQ(l.observer.data, QByteArray("abcde"));

    // Two slashes: the rest is taken as a path from the root.
    Load twoSlashes;
    load("file:/" + QUrl::fromLocalFile(path).path(), twoSlashes);
    EXPECT_EQ(twoSlashes.observer.data, QByteArray("abcde"));
}

TEST(FileTransaction, FailuresGiveTheBuiltInGbkPageOrNothingForSwf)
{
    testsupport::TempDir dir;
    using FileErrorTexts::Message;
    const struct {
        QString url;
        Message message;
        bool page;
    } cases[] = {
        { QUrl::fromLocalFile(QString::fromStdString(dir.file("missing.html"))).toString(), Message::NotFound, true },
        // A folder is no file to open.
        { QUrl::fromLocalFile(QString::fromStdString(dir.path())).toString(), Message::OpenFailed, true },
        { QUrl::fromLocalFile(QString::fromStdString(dir.file("movie.SWF"))).toString(), Message::NotFound, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        Load l;
        load(c.url, l);
        if (!c.page) {
            EXPECT_EQ(l.observer.events, QStringList { "fail " });
            EXPECT_EQ(l.observer.error.failingUrl(), c.url);
            continue;
        }
        EXPECT_EQ(l.observer.events, (QStringList { "response text/html gb2312 0",
                                         QStringLiteral("data %1 %1").arg(l.observer.data.size()),
                                         "fail " + FileErrorTexts::text(c.message) }));
        EXPECT_EQ(l.observer.response.expectedContentLength(), 0);
        // The page's bytes, written out by hand: heading, "<br>", message, in GBK.
        const QByteArray heading("\xbc\xd3\xd4\xd8\xce\xc4\xbc\xfe\xb4\xed\xce\xf3");
        EXPECT_EQ(l.observer.data, "<html><body>" + heading + "<br>" + FileErrorTexts::gbk(c.message) + "</body></html>");
    }
    EXPECT_EQ(FileErrorTexts::text(Message::NotFound), QString::fromUtf8("文件不存在"));
}

TEST(FileTransaction, ReleaseInsideResponseEndsTheRun)
{
    testsupport::TempDir dir;
    const QString path = writeFile(dir, "big.bin", 262145 * 2);
    transtest::onEngineThread([&] {
        transtest::RecordingObserver observer;
        BaseTransaction* t = new FileTransaction(ResourceRequest(QUrl::fromLocalFile(path)), &observer);
        observer.onResponse = [&] { t->release(); };
        t->start();
        transtest::serveUntil([&] { return !observer.events.isEmpty(); });
        transtest::serveTurns();
        EXPECT_EQ(observer.events.size(), 1);
        EXPECT_EQ(TransactionQueue::instance().running(), 0);
    });
}

TEST(FileTransaction, AtMostEightReadAtOnce)
{
    testsupport::TempDir dir;
    std::vector<QString> paths;
    for (int i = 0; i < 9; ++i)
        paths.push_back(writeFile(dir, "n" + std::to_string(i) + ".bin", 262145));
    transtest::onEngineThread([&] {
        std::vector<std::unique_ptr<transtest::RecordingObserver>> observers;
        std::vector<BaseTransaction*> ts;
        QStringList order;
        int maxRunning = 0;
        for (int i = 0; i < 9; ++i) {
            observers.push_back(std::make_unique<transtest::RecordingObserver>());
            ts.push_back(new FileTransaction(ResourceRequest(QUrl::fromLocalFile(paths[i])), observers.back().get()));
            observers.back()->onResponse = [&, i] {
                order << QStringLiteral("response %1").arg(i);
                maxRunning = std::max(maxRunning, TransactionQueue::instance().running());
            };
        }
        for (auto* t : ts)
            t->start();
        EXPECT_EQ(TransactionQueue::instance().running(), 8);

        // Cancelling one of the eight lets the ninth start.
        ts[0]->cancel();
        EXPECT_EQ(TransactionQueue::instance().running(), 8);
        EXPECT_TRUE(transtest::serveUntil([&] {
            for (int i = 1; i < 9; ++i)
                if (!observers[i]->ended)
                    return false;
            return true;
        }));
        EXPECT_TRUE(observers[0]->events.isEmpty());
        EXPECT_EQ(observers[8]->events.last(), QStringLiteral("finish"));
        EXPECT_LE(maxRunning, 8);
        // Finished transactions free their places though nobody released them yet.
        EXPECT_EQ(TransactionQueue::instance().running(), 0);
        for (auto* t : ts)
            t->release();
        transtest::serveTurns();
    });
}

TEST(FileTransaction, NinthWaitsUntilAPlaceFrees)
{
    testsupport::TempDir dir;
    std::vector<QString> paths;
    for (int i = 0; i < 9; ++i)
        paths.push_back(writeFile(dir, "w" + std::to_string(i) + ".bin", 262145 * 2));
    transtest::onEngineThread([&] {
        std::vector<std::unique_ptr<transtest::RecordingObserver>> observers;
        std::vector<BaseTransaction*> ts;
        QStringList log;
        for (int i = 0; i < 9; ++i) {
            observers.push_back(std::make_unique<transtest::RecordingObserver>());
            auto* o = observers.back().get();
            o->onResponse = [&log, i] { log << QStringLiteral("response %1").arg(i); };
            ts.push_back(new FileTransaction(ResourceRequest(QUrl::fromLocalFile(paths[i])), o));
        }
        for (auto* t : ts)
            t->start();
        // Serve until the first of the eight finishes.
        EXPECT_TRUE(transtest::serveUntil([&] {
            for (int i = 0; i < 8; ++i)
                if (observers[i]->ended)
                    return true;
            return false;
        }));
        EXPECT_FALSE(log.contains(QStringLiteral("response 8")));
        EXPECT_TRUE(transtest::serveUntil([&] { return observers[8]->ended; }));
        for (auto* t : ts)
            t->release();
        transtest::serveTurns();
    });
}

} // namespace
