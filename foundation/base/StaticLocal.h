#pragma once
#include <atomic>
#include <functional>
#include <mutex>

// Holder of a lazily created process-wide object. Creating the object records
// it in one list, and the list destroys every object at program exit in the
// reverse order of creation. A use after destroyAll() creates the object
// afresh (and records it again).
class StaticLocalRegistry {
public:
    static void add(std::function<void()> destroy);
    static void destroyAll();
};

template<typename T>
class StaticLocal {
public:
    T& get()
    {
        if (T* object = m_object.load(std::memory_order_acquire))
            return *object;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_object.load(std::memory_order_relaxed)) {
            m_object.store(new T(), std::memory_order_release);
            StaticLocalRegistry::add([this] {
                std::lock_guard<std::mutex> guard(m_mutex);
                delete m_object.exchange(nullptr);
            });
        }
        return *m_object.load(std::memory_order_relaxed);
    }
    bool exists() const { return m_object.load() != nullptr; }

private:
    std::mutex m_mutex;
    std::atomic<T*> m_object { nullptr };
};
