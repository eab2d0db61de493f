#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <deque>

class QWebFrame;

// The bytes of the current document's sub-resources, for the menus and for
// saving images: emptied when a new main document commits, bounded in total
// (the oldest go first). Engine thread.
class PageResourceStore : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultLimit = 8 * 1024 * 1024;

    explicit PageResourceStore(qint64 limit = kDefaultLimit);

    struct Resource {
        QUrl url;
        QString mimeType;
        QByteArray data;
    };

    // Empties the store whenever the frame commits a new document.
    void follow(QWebFrame* mainFrame);
    // A resource larger than the limit is not kept; the same address again
    // replaces the older copy.
    void add(const QUrl& url, const QString& mimeType, const QByteArray& data);
    // Null when the store holds nothing for the address.
    const Resource* find(const QUrl& url) const;
    void clear();
    qint64 size() const { return m_size; }
    int count() const { return int(m_resources.size()); }
    // Whether bytes of this length may be kept at all.
    bool accepts(qint64 length) const { return length <= m_limit; }

    // The main frame's document as the engine was given it (type with its
    // charset), kept beside the sub-resources for a replay of the page;
    // emptied with them. Only pages that ask keep one.
    void setKeepsMainDocument(bool keeps) { m_keepsMainDocument = keeps; }
    bool keepsMainDocument() const { return m_keepsMainDocument; }
    void keepMainDocument(const QUrl& url, const QString& contentType, const QByteArray& data);
    // Null when no document was kept.
    const Resource* mainDocument() const { return m_mainDocument.url.isEmpty() ? nullptr : &m_mainDocument; }
    const std::deque<Resource>& all() const { return m_resources; }

private:
    void remove(std::deque<Resource>::iterator it);

    qint64 m_limit;
    qint64 m_size = 0;
    bool m_provisional = false;
    std::deque<Resource> m_resources;
    Resource m_mainDocument;
    bool m_keepsMainDocument = false;
};
