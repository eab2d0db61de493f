/*
 * Picks the transaction class for a request from its scheme and hands back a new object. Http and
 * https requests first ask the disk caches, unless the policy ignores cached data, and a hit is
 * served by a file transaction in place of a network one. An unknown scheme, or a local address
 * that maps to no file, ends in an ErrorTransaction.
 */
#include "net/transaction/TransactionFactory.h"
#include "net/cache/DiskCacheManager.h"
#include "net/ext/ExtTransaction.h"
#include "net/transaction/DataTransaction.h"
#include "net/transaction/ErrorTransaction.h"
#include "net/transaction/FileTransaction.h"
#include "net/transaction/HttpTransactionSlot.h"
#include "net/transaction/LocalAddress.h"
#include "platform/core/ThreadChecks.h"

namespace {
bool isScheme(const QString& scheme, const char* word)
{
    return scheme.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The disk caches' copy of an address, by policy; empty without a hit. The
// default policy wants a fresh copy first and then takes any; the others
// take any copy.
QUrl diskCacheHit(const ResourceRequest& request)
{
    DiskCacheManager* manager = DiskCacheManager::existingInstance();
    if (!manager)
        return QUrl();
    const QString url = request.urlText();
    QString file;
    if (request.cachePolicy() == ResourceRequest::UseProtocolCachePolicy)
        file = manager->pageFileUrl(url);
    if (file.isEmpty())
        file = manager->subResourceFileUrl(url);
    return file.isEmpty() ? QUrl() : QUrl(file);
}

BaseTransaction* createNetworkTransaction(const ResourceRequest& request, ITransactionObserver* observer)
{
    if (request.cachePolicy() != ResourceRequest::ReloadIgnoringCacheData) {
        const QUrl hit = diskCacheHit(request);
        if (!hit.isEmpty()) {
            // The request is copied so that only the address changes; the original address goes
            // along in setCacheHit(), as the file request no longer holds it.
            ResourceRequest fileRequest = request;
            fileRequest.setUrl(hit);
            auto* transaction = new FileTransaction(fileRequest, observer);
            transaction->setCacheHit(request.url());
            return transaction;
        }
    }
    return createHttpTransaction(request, observer);
}
}

BaseTransaction* createTransaction(const ResourceRequest& request, ITransactionObserver* observer)
{
    platform::assertEngineThread();
    const QString scheme = request.scheme();
    if (isScheme(scheme, "http") || isScheme(scheme, "https"))
        return createNetworkTransaction(request, observer);
    // A one-letter scheme goes to the file transaction too: "c:/a.html" gives the scheme "c".
    if (isScheme(scheme, "file") || scheme.size() == 1)
        return new FileTransaction(request, observer);
    if (isScheme(scheme, "data"))
        return new DataTransaction(request, observer);
    if (isScheme(scheme, "ext"))
        return new ExtTransaction(request, observer);
    if (isScheme(scheme, "local")) {
        const QUrl file = localAddressToFileUrl(request.urlText());
        if (file.isEmpty())
            return new ErrorTransaction(request, observer);
        // Built from the file address alone, so the method, body, headers and policy of the
        // request are not carried over.
        return new FileTransaction(ResourceRequest(file), observer);
    }
    return new ErrorTransaction(request, observer);
}
