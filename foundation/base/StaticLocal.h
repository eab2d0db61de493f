#pragma once
#include <functional>
#include <mutex>

// Holder of a lazily created process-wide object. Creating the object records
// it in one list, and the list destroys every object at program exit in the
// reverse order of creation.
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
        std::call_once(m_once, [this] {
            m_object = new T();
            T** slot = &m_object;
            StaticLocalRegistry::add([slot] {
                delete *slot;
                *slot = nullptr;
            });
        });
        return *m_object;
    }
    bool exists() const { return m_object != nullptr; }

private:
    std::once_flag m_once;
    T* m_object = nullptr;
};
