#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <mutex>

namespace ui {

// The device's general pasteboard: one item of typed values. Used from the
// main thread and from the engine thread, so every access takes a lock.
class Pasteboard {
public:
    static constexpr const char* PlainTextType = "public.utf8-plain-text";
    static constexpr const char* URLType = "public.url";

    static Pasteboard& generalPasteboard();

    // A null string when the pasteboard holds no text.
    QString string() const;
    void setString(const QString& text);
    QUrl url() const;
    void setURL(const QUrl& url);

    // Raw values by type; setting one type replaces the whole item, as the
    // tablet's pasteboard does.
    QByteArray valueForPasteboardType(const QString& type) const;
    void setValue(const QByteArray& value, const QString& type);
    bool containsPasteboardType(const QString& type) const;

    // Counts every change, so readers can tell a stale copy.
    int changeCount() const;

private:
    mutable std::mutex m_mutex;
    QMap<QString, QByteArray> m_item;
    int m_changeCount = 0;
};

} // namespace ui
