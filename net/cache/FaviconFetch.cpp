/*
 * Picks a page's icon address and downloads the icon into IconManager. start creates an object
 * that owns itself: the transaction feeds it the response and data, and finish stores the icon,
 * deletes the object and then calls done. A failed load ends without calling done.
 */
#include "net/cache/FaviconFetch.h"

#include "net/cache/IconManager.h"
#include "net/transaction/BaseTransaction.h"
#include "net/transaction/TransactionFactory.h"

#include <QUrl>

namespace {
// QUrl keeps schemes in lower case, so an exact comparison is enough.
bool isWebUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}
} // namespace

QString FaviconFetch::iconUrlFor(const QString& pageUrl, const QStringList& iconLinks)
{
    const QUrl page(pageUrl);
    if (!isWebUrl(page) || page.host().isEmpty())
        return QString();
    for (const QString& link : iconLinks) {
        // An empty link would resolve to the page itself, hence the check below; the first link
        // that passes wins. "icons/a.png" on a page at /news/today becomes /news/icons/a.png.
        const QUrl icon = page.resolved(QUrl(link.trimmed()));
        // An icon link to a local or odd scheme is no icon of this page.
        if (!link.trimmed().isEmpty() && isWebUrl(icon))
            return QString::fromLatin1(icon.toEncoded());
    }
    return QString::fromLatin1(page.resolved(QUrl(QStringLiteral("/favicon.ico"))).toEncoded());
}

// True means a fetch was started. False covers two cases: an empty address, where done is not
// called, and a current icon, where it is called before returning.
bool FaviconFetch::start(const QString& pageUrl, const QString& iconUrl, Done done)
{
    if (pageUrl.isEmpty() || iconUrl.isEmpty())
        return false;
    if (IconManager::instance().isIconCurrent(pageUrl, iconUrl)) {
        if (done)
            done();
        return false;
    }
    auto* fetch = new FaviconFetch(pageUrl, iconUrl, std::move(done));
    fetch->m_transaction = createTransaction(ResourceRequest(QUrl(iconUrl)), fetch);
    // finish deletes the object, so fetch is not used after this call.
    fetch->m_transaction->start();
    return true;
}

FaviconFetch::FaviconFetch(const QString& pageUrl, const QString& iconUrl, Done done)
    : m_pageUrl(pageUrl)
    , m_iconUrl(iconUrl)
    , m_done(std::move(done))
{
}

FaviconFetch::~FaviconFetch()
{
    if (m_transaction)
        m_transaction->release();
}

void FaviconFetch::didReceiveResponse(const ResourceResponse& response)
{
    m_status = response.httpStatusCode();
}

void FaviconFetch::didReceiveData(const char* bytes, int32_t length, int32_t)
{
    if (m_data.size() + length > kMaxIconBytes) {
        m_tooLarge = true;
        return;
    }
    m_data.append(bytes, length);
}

void FaviconFetch::finish(bool loaded)
{
    IconManager& icons = IconManager::instance();
    // A failed fetch stores nothing, so the next visit asks again. Asked
    // again: another fetch may have stored this icon meanwhile.
    if (loaded && !icons.isIconCurrent(m_pageUrl, m_iconUrl))
        icons.setIcon(m_pageUrl, m_iconUrl, m_data, true);
    // Moved out first because deleting the object destroys the member; done then runs with the
    // fetch already gone.
    Done done = std::move(m_done);
    delete this;
    if (loaded && done)
        done();
}
