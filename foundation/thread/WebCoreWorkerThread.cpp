#include "foundation/thread/WebCoreWorkerThread.h"

#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommandQueue.h"

#include "platform/core/DebugLog.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SpinWait.h"
#include "platform/core/ThreadChecks.h"
#include "platform/core/ThreadUtil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPixmapCache>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void logLockFailure(uint32_t type)
{
    std::fprintf(stderr, "    !!!!!!!!!!!! core sync lock failed, command %d cancelled !!!!!!!!!!!!\n", int(type));
}

// A call its sender may give up: it runs only when the engine takes it up
// first, and once taken up it is waited for.
enum CallState { Waiting, TakenUp, GivenUp };

std::shared_ptr<FunctionCmd> callRunOnlyIfTakenUp(const std::shared_ptr<std::atomic<int>>& state, std::function<void()> call)
{
    return std::make_shared<FunctionCmd>([state, call = std::move(call)] {
        int waiting = Waiting;
        if (state->compare_exchange_strong(waiting, TakenUp))
            call();
    });
}

bool giveUp(std::atomic<int>& state)
{
    int waiting = Waiting;
    return state.compare_exchange_strong(waiting, GivenUp);
}

} // namespace

WebCoreWorkerThread* WebCoreWorkerThread::globalWebCoreThread()
{
    static WebCoreWorkerThread* thread = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* t = new WebCoreWorkerThread; // runs to process exit
        t->start();
        // Ends Qt's loop before the process's static objects go away, so that
        // nothing tears Qt down under a running engine thread.
        std::atexit([] {
            WebCoreWorkerThread* engine = EngineCommandQueue::engineThread();
            if (engine && !engine->isCurrentThread())
                engine->stop();
        });
        return t;
    }();
    return thread;
}

WebCoreWorkerThread::WebCoreWorkerThread()
    : ReentryThread("WebCoreWorker")
{
    m_inbox.setRecordRunner([this](EngineCommand* record) { processPosted(record); });
}

void WebCoreWorkerThread::start()
{
    if (!m_stopped.load())
        return;
    m_stopping = false;
    ReentryThread::start(); // returns once the inbox takes posts
    performSync([this] { initWebCore(); });
    EngineCommandQueue::instance().start(this);
}

void WebCoreWorkerThread::main()
{
    platform::setCurrentThreadRole(platform::ThreadRole::Engine);
    static int argc = 1;
    static char arg0[] = "brisenda";
    static char* argv[] = { arg0, nullptr };
    // Never destroyed: the engine's objects refer to it until process exit.
    new QApplication(argc, argv);
    // An engine-side wait drains the same inbox, so commands keep the order sent.
    m_reentry.setInboxServer([this] { m_inbox.drain(); });
    m_inbox.setBeforeSleep([this] { serveBurstBeforeBlocking(); });
    m_inbox.attach();
    m_stopped = false;
    markExecuting();
    while (!m_stopped.load())
        QCoreApplication::exec();
    // The pixmap cache's timer belongs to this thread; left running, the
    // cache's teardown at process exit would stop it from the main thread.
    QPixmapCache::clear();
    platform::debugLog("~~~~thread exit\n");
}

void WebCoreWorkerThread::initWebCore()
{
    CoreThreadContext& context = CoreThreadContext::instance();
    auto [width, height] = context.screenSize();
    createOnePixelContext(context, width, height);
    EngineCommandQueue::instance();
}

void WebCoreWorkerThread::stop()
{
    if (m_stopped.load() || isCurrentThread())
        return;
    m_stopping = true;
    callAndWait([this] { stopInternal(); });
    waitForExitAndJoin();
}

bool WebCoreWorkerThread::stopFor(double seconds)
{
    if (m_stopped.load() && !isExecuting())
        return true;
    if (isCurrentThread() || m_stopGivenUp.load())
        return false;
    m_stopping = true;
    // Real time: at exit no loop is left to move a clock, and the bound is
    // the user's wait for the process to end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    deliver([this] { stopInternal(); });
    ReentryThreadHelper& waiter = ReentryThreadHelper::waiterForCurrentThread();
    waiter.waitUntil([&] { return !isExecuting() || std::chrono::steady_clock::now() >= deadline; });
    if (isExecuting()) {
        m_stopGivenUp = true;
        return false;
    }
    waitForExitAndJoin();
    return true;
}

void WebCoreWorkerThread::stopInternal()
{
    m_stopped = true;
    QCoreApplication::quit();
}

void WebCoreWorkerThread::performOnThread(std::function<void()> call)
{
    deliver(std::move(call));
}

void WebCoreWorkerThread::deliver(std::function<void()> call)
{
    m_inbox.post(std::move(call));
    m_reentry.wake();
}

void WebCoreWorkerThread::performReentryPost(std::function<void()> call)
{
    m_inbox.postWake(std::move(call));
    m_reentry.wake();
}

WebCoreWorkerThread::WaitingWork WebCoreWorkerThread::waitingWork() const
{
    platform::assertEngineThread();
    // The queue first: a command's inbox entry is posted after it is queued.
    const ReentryThreadHelper::QueuedKinds queued = m_reentry.queuedKinds();
    WaitingWork out;
    out.other = queued.other > 0 || m_inbox.workPending() > 0;
    out.stateQuestions = queued.stateQuestions > 0;
    out.tilePaints = queued.tilePaints > 0;
    return out;
}

void WebCoreWorkerThread::serveStateQuestions()
{
    platform::assertEngineThread();
    m_reentry.handleQueuedOfKind(ReentryThreadCmd::Kind::StateQuestion);
}

void WebCoreWorkerThread::serveBurstBeforeBlocking()
{
    // Right after a synchronous call the sender usually sends the next within
    // microseconds (a tile batch, a run of queries): stay awake for a moment
    // and serve it at once, instead of falling asleep in the event loop and
    // being woken for it. Outside such a burst the loop blocks as before.
    while (true) {
        const int64_t left = m_reentry.lastServedNs() + std::chrono::nanoseconds(kBurstWindow).count() - steadyNs();
        if (left <= 0)
            return;
        const uint64_t seen = m_inbox.postCount();
        if (!platform::spinUntil([&] { return m_inbox.postCount() != seen; }, std::chrono::nanoseconds(left)))
            return;
        m_inbox.drain();
    }
}

bool WebCoreWorkerThread::performSync(std::function<void()> call)
{
    if (isCurrentThread()) {
        call();
        return true;
    }
    // A wait for a thread that winds down would serve the caller's loop for
    // ever: whatever that loop runs may ask again.
    if (m_stopping.load())
        return false;
    return callAndWait(std::move(call));
}

bool WebCoreWorkerThread::performSyncFor(std::function<void()> call, double seconds, ReentryThreadCmd::Kind kind)
{
    return performBounded(std::move(call), seconds, false, kind);
}

bool WebCoreWorkerThread::performSyncWithin(std::function<void()> call, double seconds)
{
    return performBounded(std::move(call), seconds, true);
}

bool WebCoreWorkerThread::performBounded(std::function<void()> call, double seconds, bool evenOnceBegun, ReentryThreadCmd::Kind kind)
{
    if (isCurrentThread()) {
        call();
        return true;
    }
    if (m_stopping.load())
        return false;
    if (m_lastGivenUpReached && !m_lastGivenUpReached->load())
        return false; // still busy with what held the last question
    auto state = std::make_shared<std::atomic<int>>(Waiting);
    auto command = callRunOnlyIfTakenUp(state, std::move(call));
    command->setKind(kind);
    ReentryThreadHelper& waiter = ReentryThreadHelper::waiterForCurrentThread();
    platform::RunLoop& loop = platform::RunLoop::current();
    const platform::RunLoop::TimerId watch = loop.addOneShot(seconds, [state, command, evenOnceBegun] {
        // Not begun: the engine drops the call. Begun: it finishes on its own.
        if (giveUp(*state) || evenOnceBegun)
            command->abandon(); // wakes the wait
    });
    const bool answered = waiter.reentryHandleCommand(command, &m_reentry);
    loop.cancelTimer(watch);
    if (answered && state->load() == TakenUp)
        return true;
    // A mark posted behind the call says when the engine got past it.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    deliver([reached] { reached->store(true); });
    m_lastGivenUpReached = reached;
    return false;
}

bool WebCoreWorkerThread::performSyncUnless(std::function<void()> call, std::function<bool()> stopWaiting, ReentryThreadCmd::Kind kind)
{
    if (isCurrentThread()) {
        call();
        return true;
    }
    if (m_stopping.load())
        return false;
    auto state = std::make_shared<std::atomic<int>>(Waiting);
    auto command = callRunOnlyIfTakenUp(state, std::move(call));
    command->setKind(kind);
    ReentryThreadHelper& waiter = ReentryThreadHelper::waiterForCurrentThread();
    // A call the engine has begun is waited for: it holds the caller's data.
    const bool answered = waiter.reentryHandleCommand(command, &m_reentry, [&] { return stopWaiting() && giveUp(*state); });
    return answered && state->load() == TakenUp;
}

void WebCoreWorkerThread::sendCommand(EngineCommand* record)
{
    if (isCurrentThread()) {
        processPosted(record);
        return;
    }
    if (EngineCommandQueue::isPageCommandType(record->type))
        CoreThreadContext::instance().setFlags(CoreThreadContext::PageCommandPendingFlag);
    // The record is the inbox entry: nothing else is allocated for it.
    m_inbox.postRecord(record);
    m_reentry.wake();
}

bool WebCoreWorkerThread::sendSyncCommand(EngineCommand* record)
{
    auto command = Command::commandWithThreadCmd(record);
    if (isCurrentThread()) {
        processCommand(command);
        return true;
    }
    CoreThreadContext& context = CoreThreadContext::instance();
    if (ReentryThreadHelper* helper = ReentryThreadHelper::currentThreadReentryHelper()) {
        context.setFlags(CoreThreadContext::SyncCommandFlag);
        helper->reentryHandleCommand(command, &m_reentry);
        context.clearFlags(CoreThreadContext::SyncCommandFlag);
        return true;
    }
    if (!context.tryLock()) {
        logLockFailure(record->type);
        return false;
    }
    context.setFlags(CoreThreadContext::SyncCommandFlag);
    performSync([this, &command] { processCommand(command); });
    context.unlock();
    context.clearFlags(CoreThreadContext::SyncCommandFlag);
    return true;
}

bool WebCoreWorkerThread::sendSyncCommandFor(EngineCommand* record, double seconds)
{
    if (isCurrentThread() || !platform::isMainThread())
        return sendSyncCommand(record);
    auto command = Command::commandWithThreadCmd(record);
    CoreThreadContext& context = CoreThreadContext::instance();
    context.setFlags(CoreThreadContext::SyncCommandFlag);
    const bool ran = performSyncFor([this, command] { processCommand(command); }, seconds);
    context.clearFlags(CoreThreadContext::SyncCommandFlag);
    return ran;
}

void WebCoreWorkerThread::sendSyncCriticalCommand(EngineCommand* record)
{
    auto command = Command::commandWithThreadCmd(record);
    if (isCurrentThread()) {
        processCommand(command);
        return;
    }
    CoreThreadContext& context = CoreThreadContext::instance();
    if (ReentryThreadHelper* helper = ReentryThreadHelper::currentThreadReentryHelper()) {
        context.setFlags(CoreThreadContext::SyncCommandFlag);
        helper->reentryHandleCommand(command, &m_reentry);
        context.clearFlags(CoreThreadContext::SyncCommandFlag);
        return;
    }
    context.lock();
    performSync([this, &command] { processCommand(command); });
    context.unlock();
}

void WebCoreWorkerThread::processCommand(const std::shared_ptr<Command>& command)
{
    processRecord(command->threadCmd());
}

void WebCoreWorkerThread::processRecord(EngineCommand* record)
{
    if (EngineCommandQueue::isPageCommandType(record->type))
        CoreThreadContext::instance().clearFlags(CoreThreadContext::PageCommandPendingFlag);
    EngineCommandQueue::instance().dispatch(record);
}

void WebCoreWorkerThread::processPosted(EngineCommand* record)
{
    processRecord(record);
    delete record;
}

void WebCoreWorkerThread::processSyncCmd(const ReentryThreadCmdPtr& command)
{
    if (!command)
        return;
    if (auto* engineCommand = dynamic_cast<Command*>(command.get()))
        EngineCommandQueue::instance().dispatch(engineCommand->threadCmd());
}
