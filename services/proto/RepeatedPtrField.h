#pragma once
#include <memory>
#include <type_traits>
#include <vector>

class Message;

// What the runtime sees of a repeated field. Element pointers point at the
// element's Message part for message elements, at the PBBytes otherwise.
class GenericRepeatedField {
public:
    virtual ~GenericRepeatedField() = default;
    virtual const void* elementAt(int i) const = 0;
    virtual void* mutableElementAt(int i) = 0;
    virtual void* addElement() = 0;
    virtual void clear() = 0;
    virtual int size() const = 0;
};

// A repeated field of message or PBBytes elements; it owns every element.
// get and mutableAt do not range-check: keep i below size().
template <class T>
class RepeatedPtrField final : public GenericRepeatedField {
public:
    RepeatedPtrField() = default;
    RepeatedPtrField(const RepeatedPtrField&) = delete;
    RepeatedPtrField& operator=(const RepeatedPtrField&) = delete;

    const T& get(int i) const { return *m_elements[size_t(i)]; }
    T* mutableAt(int i) { return m_elements[size_t(i)].get(); }
    T* add()
    {
        m_elements.push_back(std::make_unique<T>());
        return m_elements.back().get();
    }
    // Destroys the elements, so a later add never hands out old contents.
    void clear() override { m_elements.clear(); }
    int size() const override { return int(m_elements.size()); }
    void reserve(int n) { m_elements.reserve(size_t(n)); }

    const void* elementAt(int i) const override { return erase(m_elements[size_t(i)].get()); }
    void* mutableElementAt(int i) override { return erase(m_elements[size_t(i)].get()); }
    void* addElement() override { return erase(add()); }

private:
    static void* erase(T* element)
    {
        if constexpr (std::is_base_of_v<Message, T>)
            return static_cast<Message*>(element);
        else
            return element;
    }

    std::vector<std::unique_ptr<T>> m_elements;
};
