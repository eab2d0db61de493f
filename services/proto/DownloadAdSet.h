#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>
#include <vector>

// One download advertisement: its attributes, page text and images by name.
struct DownloadAdEntry {
    QMap<QString, QString> attributes;
    QString pageText;
    QMap<QString, QByteArray> images;
};

// The in-memory form of a NewDownloadAd resource, rebuilt in place by each new one.
class DownloadAdSet {
public:
    void reset();
    // Ignored when the key or the value is empty; a later value replaces an earlier one.
    void setAttribute(const QString& key, const QString& value);
    // Takes ownership, unless that same entry is already in the set.
    void addEntry(std::unique_ptr<DownloadAdEntry> entry);

    const QMap<QString, QString>& attributes() const { return m_attributes; }
    const std::vector<std::unique_ptr<DownloadAdEntry>>& entries() const { return m_entries; }

private:
    QMap<QString, QString> m_attributes;
    std::vector<std::unique_ptr<DownloadAdEntry>> m_entries;
};
