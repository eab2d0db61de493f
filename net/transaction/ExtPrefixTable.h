#pragma once
#include <QHash>
#include <QPair>
#include <QString>

// The "ext:" prefixes that the link hooks unwrapped, per frame and address.
// They travel here rather than in a request header, which a page could set
// itself and which would go out on the wire. Engine thread only.
class ExtPrefixTable {
public:
    static ExtPrefixTable& instance();

    void set(const void* frame, const QString& address, const QString& prefixes);
    // The prefixes for the load, removed from the table; empty when none.
    QString take(const void* frame, const QString& address);
    void forgetFrame(const void* frame);

private:
    QHash<QPair<const void*, QString>, QString> m_prefixes;
};
