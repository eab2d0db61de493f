#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct EngineCommand;

class QObject;
class QSocketNotifier;

// The engine thread's one inbox: calls posted from any thread run on the
// engine thread in the order posted, from its Qt event loop and from every
// re-entrant wait on it (drain). A post wakes the thread through an eventfd
// only when the thread may be blocking in its loop; while it is awake the
// post is a locked append and nothing more.
class EngineInbox {
public:
    EngineInbox() = default;
    ~EngineInbox();
    EngineInbox(const EngineInbox&) = delete;
    EngineInbox& operator=(const EngineInbox&) = delete;

    // On the engine thread once its QApplication exists: hooks the inbox
    // into the loop. Calls posted before run at the loop's first pass.
    void attach();
    // Any thread.
    void post(std::function<void()> call);
    // A fire-and-forget engine command: the record itself is the entry, so
    // the post allocates nothing of its own. It runs through the record
    // runner, in order with the calls; one never run is deleted with the inbox.
    void postRecord(EngineCommand* record);
    // Before the first postRecord: runs (and frees) a posted record.
    void setRecordRunner(std::function<void(EngineCommand*)> run) { m_runRecord = std::move(run); }
    // A post that only wakes a re-entrant command queued elsewhere (which
    // may have run already): it is no work of its own for workPending.
    void postWake(std::function<void()> call);
    // Engine thread: posts waiting that are work, wake-ups not counted. May
    // count a wake-up being posted as work, never the other way round.
    uint64_t workPending() const;
    // Engine thread: runs the calls queued when it began. A call that waits
    // re-entrantly drains further from the same queue, so order holds.
    void drain();
    // Posts so far; a spinning reader sees a new post without the lock.
    uint64_t postCount() const { return m_posts.load(std::memory_order_acquire); }
    // Called before the loop blocks, after the queue is empty: may keep the
    // thread awake a moment longer (it serves what arrives meanwhile itself).
    void setBeforeSleep(std::function<void()> hook) { m_beforeSleep = std::move(hook); }

private:
    // A posted call, or a posted record (then `call` is empty).
    struct Entry {
        EngineCommand* record = nullptr;
        std::function<void()> call;
    };

    template<typename Fill>
    void append(Fill fill);
    void run(Entry& entry);
    void beforeBlocking();
    void clearWake();
    void wakeLoop();
    bool empty();

    // What the posting threads touch, together: one line moves per post.
    alignas(64) std::mutex m_mutex;
    std::vector<Entry> m_calls;
    std::atomic<uint64_t> m_posts { 0 }; // written under m_mutex
    // True from just before the loop may block until it is awake again.
    std::atomic<bool> m_asleep { false };
    // Engine thread only, apart from the posters' line: the entries taken
    // over from m_calls in one lock, older than everything still there;
    // drains run them first, from m_next on. The two vectors trade places,
    // so a steady stream of posts reuses their storage.
    alignas(64) std::vector<Entry> m_taken;
    size_t m_next = 0;
    uint64_t m_runs = 0;
    alignas(64) std::atomic<int64_t> m_wakesPending { 0 }; // below 0 while a wake-up that ran is still being counted
    std::function<void(EngineCommand*)> m_runRecord;
    int m_wakeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QObject* m_wakeObject = nullptr;
    std::function<void()> m_beforeSleep;
};
