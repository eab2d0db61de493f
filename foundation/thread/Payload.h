#pragma once
#include <memory>
#include <optional>
#include <utility>

// The record a command carries between threads, typed: made as one type and
// read back only as that type (as<T>() answers null for any other). An owned
// record is freed with its command, delivered or dropped; a borrowed one is
// a synchronous sender's, which keeps it and reads the answer from it.
class Payload {
public:
    virtual ~Payload() = default;
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;

    template<typename T, typename... Args>
    static std::unique_ptr<Payload> make(Args&&... args);
    template<typename T>
    static std::unique_ptr<Payload> of(T record) { return make<T>(std::move(record)); }
    template<typename T>
    static std::unique_ptr<Payload> adopt(std::unique_ptr<T> record);
    template<typename T>
    static std::unique_ptr<Payload> borrow(T& record);

    template<typename T>
    T* as();

protected:
    template<typename T>
    static const char* typeTag()
    {
        static const char tag = 0; // one per type in the program
        return &tag;
    }
    explicit Payload(const char* type)
        : m_type(type)
    {
    }

private:
    const char* m_type;
};

template<typename T>
class PayloadOf final : public Payload {
public:
    explicit PayloadOf(T& borrowed)
        : Payload(typeTag<T>())
        , m_object(&borrowed)
    {
    }
    explicit PayloadOf(std::unique_ptr<T> adopted)
        : Payload(typeTag<T>())
        , m_heap(std::move(adopted))
        , m_object(m_heap.get())
    {
    }
    template<typename... Args>
    explicit PayloadOf(std::in_place_t, Args&&... args)
        : Payload(typeTag<T>())
        , m_own(std::in_place, std::forward<Args>(args)...)
        , m_object(&*m_own)
    {
    }
    T* object() const { return m_object; }

private:
    std::optional<T> m_own;
    std::unique_ptr<T> m_heap;
    T* m_object;
};

template<typename T, typename... Args>
std::unique_ptr<Payload> Payload::make(Args&&... args)
{
    return std::make_unique<PayloadOf<T>>(std::in_place, std::forward<Args>(args)...);
}

template<typename T>
std::unique_ptr<Payload> Payload::adopt(std::unique_ptr<T> record)
{
    return record ? std::make_unique<PayloadOf<T>>(std::move(record)) : nullptr;
}

template<typename T>
std::unique_ptr<Payload> Payload::borrow(T& record)
{
    return std::make_unique<PayloadOf<T>>(record);
}

template<typename T>
T* Payload::as()
{
    return m_type == typeTag<T>() ? static_cast<PayloadOf<T>*>(this)->object() : nullptr;
}

// The typed record of a command's payload, or null (none, or another type).
template<typename T>
T* payloadAs(const std::unique_ptr<Payload>& payload)
{
    return payload ? payload->as<T>() : nullptr;
}
