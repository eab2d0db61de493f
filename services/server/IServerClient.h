#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

class ResourceError;

// What a client of the maker's servers posts: the body and the address. The
// server handler rewrites the address with the target of every redirect it
// follows.
struct ServerRequest {
    QByteArray body;
    QString url;
};

// A client of ServerHandler. It owns its current request and receives one of
// the two outcomes of each exchange it started. Both are called last by the
// handler: a client may delete the handler inside them.
class IServerClient {
public:
    virtual ~IServerClient() = default;
    // Status 200 and the whole body (borrowed for the call).
    virtual void onResponse(const QByteArray& body) = 0;
    virtual void onError(const ResourceError& error) = 0;

    ServerRequest* serverRequest() const { return m_serverRequest.get(); }

protected:
    std::unique_ptr<ServerRequest> m_serverRequest;
};
