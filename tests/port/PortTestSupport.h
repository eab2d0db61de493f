#pragma once
#include "engine/page/WebPageVq.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/SettingFields.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/IThreadCmdHandler.h"
#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/ShellThread.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/RunLoop.h"
#include "port/window/CWebView.h"
#include "port/window/WindowEventSender.h"
#include "port/window/WindowLoading.h"
#include "port/view/WindowView.h"
#include "port/window/IWindowHandler.h"
#include "port/window/PortEngineCommands.h"
#include "port/window/WebViewImage.h"
#include "port/window/WebViewImageFactory.h"
#include "port/window/WindowCommandTable.h"
#include "port/window/WindowCommands.h"
#include "tests/foundation/resources/ResourceTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWebFrame>
#include <QWebHistory>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Helpers of the port tests: a fake tab wrapper on the main thread, engine
// windows made and destroyed by engine commands, and waits that serve both
// threads' inboxes.
namespace porttest {

// Runs a call on the engine thread; the main thread keeps serving its loop
// meanwhile, so window commands sent from the call are delivered.
inline void onEngine(std::function<void()> call)
{
    WebCoreWorkerThread::globalWebCoreThread()->performSync(std::move(call));
}

// On the engine thread: serves its events until done() holds (false after a
// long guard, reported as a failure instead of a hang).
inline bool serveEngineUntil(const std::function<bool()>& done, int guardMs = 20000)
{
    bool expired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { expired = true; });
    guard.start(guardMs);
    while (!done() && !expired)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// On the main thread: serves its loop until done() holds. Engine-side turns
// are awaited through engine round trips, so each pass is woken.
inline bool pumpMainUntil(const std::function<bool()>& done, int passes = 2000)
{
    for (int i = 0; i < passes && !done(); ++i) {
        onEngine([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
        platform::RunLoop::main().serveOnce();
    }
    return done();
}

// On the main thread: serves only the main loop until done() holds. Engine
// code that makes it true posts to the main loop afterwards (wakeMain), so
// the wait is told rather than polled; the time limit only guards a hang.
inline bool waitOnMain(const std::function<bool()>& done, double guardSeconds = 20)
{
    return platform::RunLoop::main().runUntil(done, guardSeconds);
}
inline void wakeMain()
{
    platform::RunLoop::main().post([] { });
}

// A real click on the page of a 400 x 300 viewport, on the engine thread,
// without waiting for it (a file field's click waits for the picker);
// `returned` is set once the click has returned.
inline void clickWithoutWaiting(CWebView* window, QPoint at, std::atomic<bool>& returned)
{
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([window, at, &returned] {
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        window->page()->setViewportSize(QSize(400, 300));
        window->page()->event(&press);
        window->page()->event(&release);
        returned = true;
        wakeMain();
    });
}

// The value of a script in the window's main frame, as text.
inline QString evaluate(CWebView* window, const QString& script)
{
    QString out;
    onEngine([&] { out = window->page()->mainFrame()->evaluateJavaScript(script).toString(); });
    return out;
}

inline EngineCommand* command(CWebView* window, uint32_t type, std::unique_ptr<Payload> payload = nullptr)
{
    auto* record = new EngineCommand;
    record->window = window;
    record->type = type;
    record->payload = std::move(payload);
    return record;
}

// A command that owns its record.
template<typename T>
EngineCommand* command(CWebView* window, uint32_t type, T* owned)
{
    return command(window, type, Payload::adopt(std::unique_ptr<T>(owned)));
}

// A synchronous command that lends the sender's record.
template<typename T>
EngineCommand* lendCommand(CWebView* window, uint32_t type, T& kept)
{
    return command(window, type, Payload::borrow(kept));
}

inline EngineCommand* valueCommand(CWebView* window, uint32_t type, intptr_t value)
{
    EngineCommand* record = command(window, type);
    record->value = value;
    return record;
}

inline void post(CWebView* window, uint32_t type, intptr_t value = 0)
{
    EngineCommandQueue::instance().post(valueCommand(window, type, value));
}

inline bool send(CWebView* window, uint32_t type, intptr_t value = 0)
{
    return EngineCommandQueue::instance().sendSync(valueCommand(window, type, value));
}

// The id of a setting of the settings file.
inline int settingId(const char* key)
{
    for (const SettingField& field : settingFields()) {
        if (QByteArray(field.key) == key)
            return field.id;
    }
    ADD_FAILURE() << "no setting " << key;
    return -1;
}

class NoSaveTimer : public ISaveTimer {
public:
    void startOneShot(double) override { }
    void stop() override { }
    bool isActive() const override { return false; }
};

// A window command as the fake shell received it.
struct Received {
    int id;
    intptr_t value;   // the payload word of value commands
    QString text;     // a string the payload carries (current address, dialog message)
    bool synchronous;
    // Progress records (id 0).
    int kind = 0;
    float fraction = 0;
    int64_t bytes = 0;
    // Resource progress records.
    bool resource = false;
    int value1 = 0;
    int value2 = 0;
    int total = 0;
    int done = 0;
};

// The tab's wrapper as the engine window sees it: registered with the bridge
// on the main thread, it records every window command, answers synchronous
// ones from a script, can hold one (the sender keeps waiting) and finish it
// later, and frees what it is handed by the window-command table's rules.
class FakeWrapper : public IWindowHandler, public IThreadCmdHandler {
public:
    using Script = std::function<void(ShellCommand&)>;

    FakeWrapper() { ShellThread::instance().registerHandler(this); }
    ~FakeWrapper() override
    {
        ShellThread::instance().unregisterHandler(this);
        finishHeld();
    }

    IThreadCmdHandler* commandHandler() override { return this; }
    bool isFocused() override { return m_focused.load(); }
    void setFocused(bool focused) { m_focused = focused; }

    // Answers synchronous commands of this id (runs on the main thread).
    void answer(int id, Script script) { m_scripts[id] = std::move(script); }
    // Sees every command before it is answered or freed (main thread).
    void watch(Script script) { m_watch = std::move(script); }
    // The next synchronous command of this id stays unanswered until finishHeld().
    void holdNext(int id) { m_holdId = id; }
    ShellCommand* held() const { return m_held; }
    void finishHeld()
    {
        if (ShellCommand* record = m_held) {
            m_held = nullptr;
            record->wrapper->finished();
        }
    }

    bool handle(ShellCommand* record) override
    {
        const bool synchronous = record->flags & ShellCommand::SenderKeepsRecord;
        Received seen { record->type, 0, QString(), synchronous };
        if (!record->payload)
            seen.value = record->value;
        if (record->type == wcmd::Progress) {
            auto* progress = record->payloadAs<ProgressRecord>();
            seen.kind = progress->kind;
            seen.fraction = progress->fraction;
            seen.bytes = progress->byteCount;
            seen.text = progress->text;
            seen.resource = progress->isResourceProgress;
            seen.value1 = progress->value1;
            seen.value2 = progress->value2;
            seen.total = progress->total;
            seen.done = progress->done;
        }
        if (record->type == wcmd::TitleAndAddress)
            seen.text = record->payloadAs<TitleRecord>()->title;
        if (record->type == wcmd::CurrentAddress)
            seen.text = record->payloadAs<StringPair>()->first;
        if (record->type == wcmd::CopyToPasteboard || record->type == wcmd::SearchWithText
            || record->type == wcmd::SelectedText || record->type == wcmd::TrimmedSelection)
            seen.text = record->payloadAs<StringCell>()->text;
        if (record->type == wcmd::FormUrls) {
            auto* pair = record->payloadAs<StringPair>();
            seen.text = pair->first + QLatin1Char('|') + pair->second;
        }
        if (record->type == wcmd::ShellRequest)
            seen.text = record->payloadAs<ShellRequestRecord>()->command;
        if (record->type == wcmd::ScriptDialog)
            seen.text = record->payloadAs<DialogRecord>()->message;
        if (record->type == wcmd::ContextMenu) {
            auto* menu = record->payloadAs<ContextMenuRecord>();
            seen.text = QStringLiteral("%1,%2").arg(menu->x).arg(menu->y);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back(seen);
        }
        if (m_watch)
            m_watch(*record);
        if (synchronous) {
            if (m_holdId == record->type) {
                m_holdId = -1;
                m_held = record;
                record->wrapper->setAsyncResponse(true);
            }
            auto it = m_scripts.find(record->type);
            if (it != m_scripts.end())
                it->second(*record);
            return false; // the sender keeps record and payload
        }
        return true;
    }

    std::vector<Received> received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // The commands of one id, in order.
    std::vector<Received> receivedOf(int id) const
    {
        std::vector<Received> out;
        for (const Received& r : received())
            if (r.id == id)
                out.push_back(r);
        return out;
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const Received& r : received())
            out.push_back(r.id);
        return out;
    }
    int count(int id) const
    {
        int n = 0;
        for (const Received& r : received())
            n += r.id == id;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
    std::map<int, Script> m_scripts;
    Script m_watch;
    std::atomic<bool> m_focused { false };
    int m_holdId = -1;
    ShellCommand* m_held = nullptr;
};

// Stand-ins for the web view shell's picture image and waiting animation:
// they record what the window asks of them. Register a FakeImageFactory with
// WebViewImageFactory::setFactory (ScopedImageFactory does and restores it).
struct FakeImageLog {
    std::atomic<int> images { 0 };      // alive
    std::atomic<int> animations { 0 };  // alive
    std::atomic<int> imagesMade { 0 };
    std::atomic<int> animationsMade { 0 };
    std::mutex mutex;
    std::vector<QRect> invalidated;
    // Engine notices also with the paint each was raised before the end of.
    std::vector<std::pair<QRect, uint64_t>> notices;
};

class FakePictureImage : public WebViewImage {
public:
    explicit FakePictureImage(FakeImageLog& log)
        : m_log(log)
    {
        ++m_log.images;
        ++m_log.imagesMade;
    }
    ~FakePictureImage() override { --m_log.images; }
    void scrollContents(const QPoint&, const QRect&, const QRect&) override { }
    void invalidate(const QRect& rect, Flush) override
    {
        std::lock_guard<std::mutex> lock(m_log.mutex);
        m_log.invalidated.push_back(rect);
    }
    void invalidateNotice(const QRect& rect, Flush, uint64_t raisedBeforePaint) override
    {
        std::lock_guard<std::mutex> lock(m_log.mutex);
        m_log.invalidated.push_back(rect);
        m_log.notices.emplace_back(rect, raisedBeforePaint);
    }
    bool ensureContext() override { return true; }
    bool releaseContext() override { return true; }
    void clearDirty() override { }
    void addMarked(const QRect&) override { }
    void removeMarked(const QRect&) override { }
    void clearMarked() override { }
    RectRegion markedRegion() const override { return RectRegion(); }
    void invalidateViewRect(const QRect& rect, bool) override { invalidate(rect, Flush::Now); }
    void stopFlushTimer() override { }
    void flushIfPending() override { }
    bool isFlushPending() const override { return false; }
    void flush(bool) override { }
    void clearBackground() override { }
    bool isReady() const override { return true; }
    bool zoom(float, bool, bool, const QPoint&) override { return false; }
    bool resetPreview() override { return true; }
    void viewRectWillChange(const QRect&) override { }
    void relayoutForViewRect(const QRect&) override { }
    void setScale(const QSize&, float scale, const ScaleOptions&) override { m_scale = scale; }
    float scale() const override { return m_scale; }

private:
    FakeImageLog& m_log;
    float m_scale = 1;
};

class FakeWaitingAnimation : public IPageWaitingAnimation {
public:
    explicit FakeWaitingAnimation(FakeImageLog& log)
        : m_log(log)
    {
        ++m_log.animations;
        ++m_log.animationsMade;
    }
    ~FakeWaitingAnimation() override { --m_log.animations; }
    void startAnimation() override { }
    void stopAnimation(bool) override { }
    bool isAnimating() const override { return false; }
    void draw(QPainter&) override { }
    void setStopOnPaint(bool stop) override { m_stopOnPaint = stop; }
    bool stopOnPaint() const override { return m_stopOnPaint; }

private:
    FakeImageLog& m_log;
    bool m_stopOnPaint = false;
};

class FakeImageFactory : public IWebViewImageFactory {
public:
    std::unique_ptr<WebViewImage> createPictureImage(IPictureImageOwner&) override { return std::make_unique<FakePictureImage>(log); }
    std::unique_ptr<IPageWaitingAnimation> createWaitingAnimation(IPictureImageOwner&) override
    {
        return std::make_unique<FakeWaitingAnimation>(log);
    }
    FakeImageLog log;
};

class ScopedImageFactory {
public:
    explicit ScopedImageFactory(IWebViewImageFactory* factory)
        : m_previous(WebViewImageFactory::setFactory(factory))
    {
    }
    ~ScopedImageFactory() { WebViewImageFactory::setFactory(m_previous); }

private:
    IWebViewImageFactory* m_previous;
};

// A data root, the port's commands, a settings manager of the test's own and
// a fake wrapper; windows opened here are closed at the end.
class PortTest : public restest::DataRootTest {
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        WebCoreWorkerThread::globalWebCoreThread();
        registerPortEngineCommands();
        settings = std::make_unique<CSettingManager>(std::make_unique<NoSaveTimer>());
    }
    void TearDown() override
    {
        for (CWebView* window : m_windows)
            close(window);
        m_windows.clear();
        // Windows closed inside a callback go on a later engine turn.
        pumpMainUntil([] { return CWebView::liveWindows().empty(); });
        settings.reset();
        DataRootTest::TearDown();
    }

    // A window of the wrapper, made on the main thread as the wrapper makes it.
    CWebView* open(FakeWrapper* handler = nullptr, bool createPage = true)
    {
        auto* window = new CWebView(handler ? handler : &wrapper, settings.get());
        m_windows.push_back(window);
        if (createPage)
            send(window, 20);
        settle();
        return window;
    }
    // Everything the engine thread posted so far has been delivered.
    static void settle()
    {
        onEngine([] {});
        while (platform::RunLoop::main().serveOnce()) { }
    }
    // Command 4 as the wrapper sends it: synchronous and critical.
    void close(CWebView* window)
    {
        auto* record = command(window, 4);
        record->sync = 1;
        EngineCommandQueue::instance().sendSyncCritical(record);
        m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    }
    // Loads markup into the window's page and waits for the load to end.
    bool load(CWebView* window, const QString& html, const QUrl& base = QUrl(QStringLiteral("http://test.invalid/")))
    {
        bool ok = false;
        onEngine([&] {
            bool finished = false;
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->setHtml(html, base);
            ok = serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
        });
        settle(); // what the load posted has been delivered
        return ok;
    }
    // Runs start on the engine thread and serves it until the window's page
    // load ends; what the load posted has been delivered then.
    bool loadAndWait(CWebView* window, const std::function<void()>& start)
    {
        bool ok = false;
        onEngine([&] {
            bool finished = false;
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            start();
            ok = serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
        });
        settle();
        return ok;
    }
    // Changes one setting by its file key.
    void set(const char* key, const QString& value) { settings->setValue(settingId(key), value); }

    FakeWrapper wrapper;
    std::unique_ptr<CSettingManager> settings;

private:
    std::vector<CWebView*> m_windows;
};

// A payload that counts its live instances, to show that a payload is freed
// once and only once.
struct CountedRecord {
    static std::atomic<int>& live()
    {
        static std::atomic<int> n { 0 };
        return n;
    }
    CountedRecord() { ++live(); }
    ~CountedRecord() { --live(); }
};

} // namespace porttest
