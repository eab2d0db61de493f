/*
 * Gives text views of the request's URL and keeps its headers as a list of name and value pairs.
 * Names are matched without regard to case, and setting a header replaces a match, so a name set
 * twice holds one entry.
 */
#include "net/transaction/ResourceRequest.h"
#include <algorithm>

QString ResourceRequest::urlText() const
{
    return QString::fromLatin1(m_url.toEncoded());
}

QString ResourceRequest::scheme() const
{
    const QString text = urlText();
    const int colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : text.left(colon);
}

QString ResourceRequest::httpHeaderField(const QString& name) const
{
    for (const auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return QString();
}

// Tells a header with an empty value from an absent one, which the text from httpHeaderField can
// leave unclear.
bool ResourceRequest::hasHttpHeaderField(const QString& name) const
{
    for (const auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool ResourceRequest::setHttpHeaderField(const QString& name, const QString& value)
{
    auto hasLineBreak = [](const QString& text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    };
    // A line break would end the header line early, so such a field is refused and the list stays
    // unchanged.
    if (name.isEmpty() || hasLineBreak(name) || hasLineBreak(value))
        return false;
    for (auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
            // The entry keeps its place and the spelling of its first name.
            field.second = value;
            return true;
        }
    }
    m_headers.append({ name, value });
    return true;
}

void ResourceRequest::removeHttpHeaderField(const QString& name)
{
    m_headers.erase(std::remove_if(m_headers.begin(), m_headers.end(),
                        [&](const auto& field) { return field.first.compare(name, Qt::CaseInsensitive) == 0; }),
        m_headers.end());
}
