#pragma once
#include "services/safety/SafeTransactionClient.h"
#include <QString>
#include <memory>

class SafeTransaction;
class URLSafeClient;
class URLSafeManager;
class URLSafeResponse;

// One check of one client that waits for the safety server. It stays the
// client's pending handler after its answer, until the client's next check
// or its end.
class URLSafeHandler final : public SafeTransactionClient {
public:
    URLSafeHandler(URLSafeManager& manager, const QString& url, URLSafeClient* client);
    ~URLSafeHandler() override;

    // Posts the request; false when there is no client, no server address,
    // three exchanges in a row failed, or the exchange did not start.
    bool start();

    VqSafeMessage* responseMessage() override;
    void onResponse() override;
    void onFailure(const ResourceError& error) override;

    const QString& host() const { return m_host; }
    const QString& serverHost() const { return m_serverHost; }

private:
    void report(int level, bool store);

    URLSafeManager& m_manager;
    QString m_host;
    QString m_pageUrl;
    QString m_serverHost;
    URLSafeClient* m_client;
    std::unique_ptr<SafeTransaction> m_transaction;
    std::unique_ptr<URLSafeResponse> m_response;
};
