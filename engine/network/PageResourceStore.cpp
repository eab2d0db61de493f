/*
 * Keeps resource bodies in a deque in order of arrival, with one main document beside them; m_size
 * totals the bytes of the deque alone. New resources push old ones out at the front, and a
 * committed navigation empties everything except a main document that already belongs to the new
 * address.
 */
#include "engine/network/PageResourceStore.h"

#include <QWebFrame>

PageResourceStore::PageResourceStore(qint64 limit)
    : m_limit(limit)
{
}

void PageResourceStore::follow(QWebFrame* mainFrame)
{
    // A new document shows provisionalLoad, then urlChanged once it commits;
    // a move inside the document shows urlChanged alone.
    connect(mainFrame, &QWebFrame::provisionalLoad, this, [this] { m_provisional = true; });
    connect(mainFrame, &QWebFrame::urlChanged, this, [this, mainFrame] {
        if (!m_provisional)
            return;
        m_provisional = false;
        // A small document can finish before its commit is seen: it stays.
        Resource document;
        if (m_mainDocument.url.adjusted(QUrl::RemoveFragment) == mainFrame->url().adjusted(QUrl::RemoveFragment))
            document = std::move(m_mainDocument);
        // The matching document was moved out first because this resets m_mainDocument too.
        clear();
        m_mainDocument = std::move(document);
    });
}

void PageResourceStore::add(const QUrl& url, const QString& mimeType, const QByteArray& data)
{
    if (!accepts(data.size()))
        return;
    for (auto it = m_resources.begin(); it != m_resources.end(); ++it) {
        if (it->url == url) {
            remove(it);
            break;
        }
    }
    // With a limit of 100 and bodies of 60 and 30 held, adding 40 drops the 60 and ends at 70.
    while (!m_resources.empty() && m_size + data.size() > m_limit)
        remove(m_resources.begin());
    m_resources.push_back({ url, mimeType, data });
    m_size += data.size();
}

const PageResourceStore::Resource* PageResourceStore::find(const QUrl& url) const
{
    for (auto it = m_resources.rbegin(); it != m_resources.rend(); ++it) {
        if (it->url == url)
            return &*it;
    }
    // A pointer found above aims into the deque, so a later add() or clear() can invalidate it.
    return nullptr;
}

void PageResourceStore::remove(std::deque<Resource>::iterator it)
{
    m_size -= it->data.size();
    m_resources.erase(it);
}

void PageResourceStore::keepMainDocument(const QUrl& url, const QString& contentType, const QByteArray& data)
{
    if (!accepts(data.size()))
        return;
    m_mainDocument = { url, contentType, data };
}

void PageResourceStore::clear()
{
    m_mainDocument = Resource();
    m_resources.clear();
    m_size = 0;
}
