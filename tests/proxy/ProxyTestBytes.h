#pragma once
#include <QByteArray>
#include <initializer_list>

// Hand-written wire bytes for the proxy tests.
namespace proxytest {

inline QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// A tag, a big-endian length of lengthBytes, then the characters.
inline QByteArray text(int tag, const char* s, int lengthBytes = 2)
{
    const QByteArray t(s);
    QByteArray out;
    if (tag >= 0)
        out.append(char(tag));
    for (int i = lengthBytes - 1; i >= 0; --i)
        out.append(char((t.size() >> (8 * i)) & 0xFF));
    return out + t;
}

// One record: type (2 bytes), length (4 bytes), body.
inline QByteArray record(int type, const QByteArray& body)
{
    return bytes({(type >> 8) & 0xFF, type & 0xFF})
        + bytes({(int(body.size()) >> 24) & 0xFF, (int(body.size()) >> 16) & 0xFF, (int(body.size()) >> 8) & 0xFF, int(body.size()) & 0xFF})
        + body;
}

// One item: key (1 byte), length (4 bytes), data.
inline QByteArray item(int key, const QByteArray& data)
{
    return bytes({key, (int(data.size()) >> 24) & 0xFF, (int(data.size()) >> 16) & 0xFF, (int(data.size()) >> 8) & 0xFF, int(data.size()) & 0xFF}) + data;
}

} // namespace proxytest
