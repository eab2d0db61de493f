#include "foundation/thread/EngineInbox.h"

#include "foundation/thread/EngineCommand.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Runs a function for each event it gets (the fall-back wake).
class WakeObject : public QObject {
public:
    explicit WakeObject(std::function<void()> run)
        : m_run(std::move(run))
    {
    }
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_run();
        return true;
    }

private:
    std::function<void()> m_run;
};

} // namespace

EngineInbox::~EngineInbox()
{
    // Records never run go with what they own.
    for (size_t i = m_next; i < m_taken.size(); ++i)
        delete m_taken[i].record;
    for (Entry& entry : m_calls)
        delete entry.record;
    delete m_notifier;
    delete m_wakeObject;
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void EngineInbox::attach()
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd >= 0) {
        m_notifier = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, [this] {
            m_asleep.store(false);
            clearWake();
            drain();
        });
    } else {
        // No descriptor left: wake through a posted Qt event instead.
        std::fprintf(stderr, "engine inbox: no eventfd (%s); waking through posted events\n", std::strerror(errno));
        m_wakeObject = new WakeObject([this] {
            m_asleep.store(false);
            drain();
        });
    }
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Every pass of the loop, waiting or not, serves the inbox first.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { beforeBlocking(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
        m_asleep.store(false);
        drain();
    });
}

template<typename Fill>
void EngineInbox::append(Fill fill)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fill(m_calls.emplace_back());
        // Only posters write it, and only under the lock: no read-modify-write.
        m_posts.store(m_posts.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // Pairs with beforeBlocking through the lock: either the engine's check
    // for posts comes after this post, or its flag came before this read and
    // this sees it asleep and wakes it. One wake-up per sleep: the poster
    // that takes the flag writes it; later posters see the loop awake, and
    // the loop looks for posts again before it next blocks.
    if (m_asleep.load(std::memory_order_relaxed) && m_asleep.exchange(false))
        wakeLoop();
}

void EngineInbox::post(std::function<void()> call)
{
    append([&](Entry& entry) { entry.call = std::move(call); });
}

void EngineInbox::postRecord(EngineCommand* record)
{
    append([&](Entry& entry) { entry.record = record; });
}

void EngineInbox::postWake(std::function<void()> call)
{
    // Counted after the post: a reader meanwhile sees one more post than
    // wake-ups, which errs on the side of work.
    auto counted = [this, call = std::move(call)] {
        m_wakesPending.fetch_sub(1, std::memory_order_acq_rel);
        call();
    };
    post(std::move(counted));
    m_wakesPending.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t EngineInbox::workPending() const
{
    // Signed: a call can run before its post is counted.
    const int64_t wakes = std::max<int64_t>(m_wakesPending.load(std::memory_order_acquire), 0);
    const int64_t pending = int64_t(m_posts.load(std::memory_order_acquire) - m_runs);
    return uint64_t(std::max<int64_t>(pending - wakes, 0));
}

namespace {

// Storage a burst grew beyond this is given back once the burst has run.
constexpr size_t kKeptEntries = 4096;

} // namespace

void EngineInbox::drain()
{
    // Only what was queued when the drain began: a steady stream of posts
    // from other threads must not keep the loop from its timers. The calls
    // are taken over a batch per lock, so a poster seldom meets the lock
    // held; a nested drain goes on with the same batch, so order holds.
    size_t budget = 0;
    for (bool first = true;; first = false) {
        if (m_next == m_taken.size()) {
            if (m_taken.capacity() > kKeptEntries)
                std::vector<Entry>().swap(m_taken);
            m_taken.clear();
            m_next = 0;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (first)
                budget = m_calls.size();
            m_taken.swap(m_calls);
        } else if (first) {
            std::lock_guard<std::mutex> lock(m_mutex);
            budget = m_taken.size() - m_next + m_calls.size();
        }
        if (budget == 0 || m_next == m_taken.size())
            return; // all run, or a nested drain ran them
        Entry entry = std::move(m_taken[m_next]);
        ++m_next;
        ++m_runs;
        --budget;
        run(entry);
    }
}

void EngineInbox::run(Entry& entry)
{
    if (entry.record)
        m_runRecord(entry.record);
    else
        entry.call();
}

bool EngineInbox::empty()
{
    if (m_next != m_taken.size())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.empty();
}

void EngineInbox::clearWake()
{
    uint64_t count;
    while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) { }
}

void EngineInbox::wakeLoop()
{
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) { }
    } else if (m_wakeObject) {
        QCoreApplication::postEvent(m_wakeObject, new QEvent(QEvent::User));
    }
}

void EngineInbox::beforeBlocking()
{
    drain();
    if (m_beforeSleep)
        m_beforeSleep();
    m_asleep.store(true);
    // Posted after the drain but before the flag: make sure the loop does not
    // block on it; it is served after the loop's other due work.
    if (!empty())
        wakeLoop();
}
