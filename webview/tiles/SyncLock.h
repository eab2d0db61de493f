#pragma once
#include <mutex>

// One non-recursive mutex, made and destroyed with its owner.
class SyncLock {
public:
    void lock() { m_mutex.lock(); }
    bool tryLock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

    // Scoped holder.
    class Holder {
    public:
        explicit Holder(SyncLock& lock) : m_lock(lock) { m_lock.lock(); }
        ~Holder() { m_lock.unlock(); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

    private:
        SyncLock& m_lock;
    };

private:
    std::mutex m_mutex;
};
