/*
 * Holds a single item as a map from type name to bytes, shared by the whole process. The text and
 * URL calls are conversions to and from those bytes, and all writes end in setValue.
 */
#include "platform/ui/controls/Pasteboard.h"

namespace ui {

Pasteboard& Pasteboard::generalPasteboard()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

QString Pasteboard::string() const
{
    std::lock_guard lock(m_mutex);
    auto it = m_item.find(PlainTextType);
    return it == m_item.end() ? QString() : QString::fromUtf8(*it);
}

void Pasteboard::setString(const QString& text)
{
    // No lock is taken here: setValue locks the mutex itself, and a std::mutex must not be locked
    // twice by one thread.
    setValue(text.toUtf8(), PlainTextType);
}

QUrl Pasteboard::url() const
{
    std::lock_guard lock(m_mutex);
    auto it = m_item.find(URLType);
    return it == m_item.end() ? QUrl() : QUrl::fromEncoded(*it);
}

void Pasteboard::setURL(const QUrl& url)
{
    setValue(url.toEncoded(), URLType);
}

QByteArray Pasteboard::valueForPasteboardType(const QString& type) const
{
    std::lock_guard lock(m_mutex);
    return m_item.value(type);
}

void Pasteboard::setValue(const QByteArray& value, const QString& type)
{
    std::lock_guard lock(m_mutex);
    // After setURL, for example, string() finds no text.
    m_item.clear();
    m_item.insert(type, value);
    ++m_changeCount;
}

bool Pasteboard::containsPasteboardType(const QString& type) const
{
    std::lock_guard lock(m_mutex);
    return m_item.contains(type);
}

int Pasteboard::changeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_changeCount;
}

} // namespace ui
