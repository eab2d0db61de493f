#pragma once
#include "net/http/CHttpResponse.h"
#include "net/http/HttpTransaction.h"
#include "net/http/IHttpTransListener.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

namespace httptest {

// The shared HTTP peer, started at once, with its request log in a folder of
// its own; extra arguments go to the peer (for example {"--tls", cert, key}).
class Peer : public testsupport::HttpPeer {
public:
    explicit Peer(const std::vector<std::string>& extra = {}) { start(m_folder.file("requests.jsonl"), {}, extra); }
    ~Peer() { stop(); }

private:
    testsupport::TempDir m_folder;
};

// The peer logged that it sent the last piece of a "/slow?...&mark=1" body
// at path, or that its client went away: nothing more will come of it.
inline bool peerSentAll(const testsupport::HttpPeer& peer, const std::string& path)
{
    const std::string marker = "{\"sent\": \"" + path + "\"";
    for (const std::string& line : peer.requests()) {
        if (line.rfind(marker, 0) == 0)
            return true;
    }
    return false;
}

inline QUrl peerUrl(const testsupport::PeerProcess& peer, const std::string& path)
{
    return QUrl(QString::fromStdString(peer.url(path)));
}

// What the peer's /echo saw.
struct Echo {
    QString method, path;
    QByteArray body;
    QList<QPair<QString, QString>> headers;

    static Echo parse(const QByteArray& json)
    {
        Echo e;
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        e.method = o.value(QStringLiteral("method")).toString();
        e.path = o.value(QStringLiteral("path")).toString();
        e.body = o.value(QStringLiteral("body")).toString().toLatin1();
        for (const auto& h : o.value(QStringLiteral("headers")).toArray())
            e.headers.append({ h.toArray().at(0).toString(), h.toArray().at(1).toString() });
        return e;
    }
    QStringList header(const QString& name) const
    {
        QStringList values;
        for (const auto& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                values << h.second;
        }
        return values;
    }
};

// Records a shell-road exchange as short lines.
class RecordingListener : public VqNet::IHttpTransListener {
public:
    void onProgress(int32_t transaction, int32_t length) override
    {
        events << QStringLiteral("progress %1").arg(length);
        transactions << transaction;
    }
    void onResponse(int32_t transaction, const VqNet::CHttpResponse* r) override
    {
        events << QStringLiteral("response %1").arg(r ? r->statusCode : -1);
        if (r)
            response = *r;
        transactions << transaction;
    }
    void onData(int32_t transaction, const char* bytes, int32_t length) override
    {
        events << QStringLiteral("data %1").arg(length);
        data.append(bytes, length);
        transactions << transaction;
    }
    void onFinished(int32_t transaction) override
    {
        events << QStringLiteral("finished");
        transactions << transaction;
        ended = true;
    }
    void onError(int32_t transaction, int32_t code, const char* text) override
    {
        events << QStringLiteral("error %1 %2").arg(code).arg(QString::fromUtf8(text));
        errorCode = code;
        transactions << transaction;
        ended = true;
    }

    QStringList events;
    QList<int32_t> transactions;
    VqNet::CHttpResponse response;
    QByteArray data;
    int errorCode = 0;
    bool ended = false;
};

// Events without the progress and data lines, which depend on how the
// bytes were cut into pieces.
inline QStringList withoutPieces(const QStringList& events)
{
    QStringList out;
    for (const QString& e : events) {
        if (!e.startsWith(QLatin1String("progress")) && !e.startsWith(QLatin1String("data")) && !e.startsWith(QLatin1String("length")))
            out << e;
    }
    return out;
}

// One engine-road load, run to its end on the engine thread.
struct EngineLoad {
    transtest::RecordingObserver observer;
    int started = 0;
    int redirects = 0;

    explicit EngineLoad(const ResourceRequest& request)
    {
        transtest::onEngineThread([&] {
            auto* t = new VqNet::HttpTransaction(request, &observer);
            started = t->start();
            if (started == 0) {
                EXPECT_TRUE(observer.events.isEmpty()); // nothing from inside start
                EXPECT_TRUE(transtest::serveUntil([&] { return observer.ended; }));
                redirects = t->redirectCount();
            }
            t->release();
            transtest::serveTurns();
        });
    }
    Echo echo() const { return Echo::parse(observer.data); }
};

inline ResourceRequest requestFor(const testsupport::PeerProcess& peer, const std::string& path, const char* method = "GET",
    const QByteArray& body = QByteArray())
{
    ResourceRequest request(peerUrl(peer, path));
    request.setHttpMethod(QString::fromLatin1(method));
    request.setHttpBody(body);
    return request;
}

// One shell-road exchange, run to its end on the engine thread.
struct ShellLoad {
    RecordingListener listener;
    int32_t id = 0;

    explicit ShellLoad(const VqNet::CHttpRequest& request)
    {
        transtest::onEngineThread([&] {
            auto* t = new VqNet::HttpTransaction(request, &listener);
            id = t->id();
            EXPECT_EQ(t->start(), 0);
            EXPECT_TRUE(transtest::serveUntil([&] { return listener.ended; }));
            delete t;
        });
    }
};

} // namespace httptest
