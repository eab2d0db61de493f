#pragma once
#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string_view>

// The value of a string or bytes field: raw bytes, not interpreted (strings
// are UTF-8 by the callers' convention). Grows to the exact length needed and
// is never shrunk.
class PBBytes {
public:
    PBBytes() = default;
    PBBytes(const PBBytes&) = delete;
    PBBytes& operator=(const PBBytes&) = delete;
    virtual ~PBBytes() = default;

    void clear() { m_size = 0; }
    const uint8_t* data() const { return m_data.get(); }
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void reserve(int n);
    void assign(const void* data, int length);
    void assign(std::string_view text) { assign(text.data(), int(text.size())); }
    void assign(const char* text) { assign(std::string_view(text ? text : "")); }
    void assign(const QByteArray& bytes) { assign(bytes.constData(), bytes.size()); }
    QByteArray toByteArray() const { return QByteArray(reinterpret_cast<const char*>(data()), m_size); }
    bool operator==(std::string_view text) const
    {
        return std::string_view(reinterpret_cast<const char*>(data()), size_t(m_size)) == text;
    }

private:
    std::unique_ptr<uint8_t[]> m_data;
    int m_capacity = 0;
    int m_size = 0;
};
