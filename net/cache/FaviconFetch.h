#pragma once
#include "net/transaction/ITransactionObserver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class BaseTransaction;

// Loads one page's icon into the favicon store after the page has loaded:
// nothing when the store's icon is current, the bytes when the load brings
// an image, a failed entry otherwise. Engine thread only; it deletes itself
// when done.
class FaviconFetch : private ITransactionObserver {
public:
    static constexpr int kMaxIconBytes = 262144;

    // The page's first icon link (resolved against the page), else the
    // site's "/favicon.ico"; null for pages that are not http or https.
    static QString iconUrlFor(const QString& pageUrl, const QStringList& iconLinks);
    // Called once the store holds the page's icon (stored now, or already
    // current); not called when the icon could not be loaded.
    using Done = std::function<void()>;
    // Starts a fetch unless the store's icon is current; false when none runs.
    // When the icon is current, done runs before this returns.
    static bool start(const QString& pageUrl, const QString& iconUrl, Done done = Done());

private:
    FaviconFetch(const QString& pageUrl, const QString& iconUrl, Done done);
    ~FaviconFetch();
    void finish(bool loaded);

    void willSendRequest(ResourceRequest&, const ResourceResponse&) override { }
    void didReceiveResponse(const ResourceResponse& response) override;
    void didReceiveData(const char* bytes, int32_t length, int32_t) override;
    void didReceiveDataLength(int32_t) override { }
    // Any 2xx answer is the icon's data.
    void didFinishLoading() override { finish(m_status >= 200 && m_status < 300 && !m_data.isEmpty() && !m_tooLarge); }
    void didFail(const ResourceError&) override { finish(false); }
    void didReportProgress(int32_t, int32_t, int32_t, int32_t, int32_t) override { }
    void transactionGone() override { m_transaction = nullptr; }

    QString m_pageUrl;
    QString m_iconUrl;
    Done m_done;
    BaseTransaction* m_transaction = nullptr;
    QByteArray m_data;
    int m_status = 0;
    bool m_tooLarge = false;
};
