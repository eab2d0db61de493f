#pragma once
#include <atomic>
#include <cstddef>
#include <utility>

namespace platform {

// Base of every object that several owners keep alive, possibly on several
// threads. The count starts at zero; the first RefPtr takes the first reference.
class RefCounted {
public:
    void ref() const { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // A reference only while the object lives: false once its count reached
    // zero (it is being deleted on another thread).
    bool refIfAlive() const
    {
        int count = m_refCount.load(std::memory_order_acquire);
        while (count > 0 && !m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) { }
        return count > 0;
    }
    void deref() const
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int refCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    RefCounted() = default;
    RefCounted(const RefCounted&) : m_refCount(0) { }
    RefCounted& operator=(const RefCounted&) { return *this; }
    virtual ~RefCounted() = default;

private:
    mutable std::atomic<int> m_refCount { 0 };
};

// Intrusive, atomically counted owner of a RefCounted object.
template<typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) { }
    RefPtr(T* p) : m_ptr(p) { if (m_ptr) m_ptr->ref(); }
    RefPtr(const RefPtr& o) : RefPtr(o.m_ptr) { }
    RefPtr(RefPtr&& o) noexcept : m_ptr(std::exchange(o.m_ptr, nullptr)) { }
    template<typename U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) { }
    ~RefPtr() { if (m_ptr) m_ptr->deref(); }

    RefPtr& operator=(const RefPtr& o) { RefPtr(o).swap(*this); return *this; }
    RefPtr& operator=(RefPtr&& o) noexcept { RefPtr(std::move(o)).swap(*this); return *this; }
    RefPtr& operator=(T* p) { RefPtr(p).swap(*this); return *this; }
    RefPtr& operator=(std::nullptr_t) { RefPtr().swap(*this); return *this; }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    void swap(RefPtr& o) noexcept { std::swap(m_ptr, o.m_ptr); }

    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.m_ptr == b.m_ptr; }
    friend bool operator==(const RefPtr& a, const T* b) { return a.m_ptr == b; }

private:
    T* m_ptr = nullptr;
};

template<typename T, typename... Args>
RefPtr<T> makeRef(Args&&... args)
{
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace platform
