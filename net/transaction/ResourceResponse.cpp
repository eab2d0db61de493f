/*
 * Looks up and sets response header fields by a linear search that ignores case; setting a known
 * name replaces its value in place and keeps the spelling first stored.
 */
#include "net/transaction/ResourceResponse.h"

QString ResourceResponse::httpHeaderField(const QString& name) const
{
    for (const auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return QString();
}

void ResourceResponse::setHttpHeaderField(const QString& name, const QString& value)
{
    for (auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
            field.second = value;
            return;
        }
    }
    m_headers.append({ name, value });
}
