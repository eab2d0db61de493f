#pragma once
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <deque>

// Bytes from the network as a queue of shared segments (appending never
// copies), read one byte at a time across segment ends. Every read checks
// what is buffered: a read of more than is there reads nothing.
class SegmentedByteString {
public:
    void append(const QByteArray& bytes);
    void append(const SegmentedByteString& other);
    // Pushed-back bytes, the rest of the current segment and the queued ones.
    size_t bufferedCount() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Put one byte back in front (at most two are held).
    bool pushBack(uint8_t byte);
    bool readByte(uint8_t& out);
    bool readUInt16LE(uint16_t& out);
    bool readUInt32LE(uint32_t& out);
    void close() { m_closed = true; }
    bool isClosed() const { return m_closed; }
    void clear();

private:
    uint8_t m_pushed[2] = {0, 0};
    int m_pushedCount = 0;
    QByteArray m_current;
    int m_position = 0;
    std::deque<QByteArray> m_queue;
    size_t m_count = 0;
    bool m_closed = false;
};
