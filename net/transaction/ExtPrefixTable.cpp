/*
 * Keeps the prefixes in one shared hash keyed by frame and address together. Setting a pair again
 * replaces its earlier prefixes.
 */
#include "net/transaction/ExtPrefixTable.h"
#include "foundation/base/StaticLocal.h"

namespace {
StaticLocal<ExtPrefixTable> s_table;
}

ExtPrefixTable& ExtPrefixTable::instance()
{
    return s_table.get();
}

void ExtPrefixTable::set(const void* frame, const QString& address, const QString& prefixes)
{
    m_prefixes.insert({ frame, address }, prefixes);
}

QString ExtPrefixTable::take(const void* frame, const QString& address)
{
    return m_prefixes.take({ frame, address });
}

void ExtPrefixTable::forgetFrame(const void* frame)
{
    // The frame is only compared, never dereferenced. erase() returns the following entry, so the
    // iterator must not be advanced as well.
    for (auto it = m_prefixes.begin(); it != m_prefixes.end();) {
        if (it.key().first == frame)
            it = m_prefixes.erase(it);
        else
            ++it;
    }
}
