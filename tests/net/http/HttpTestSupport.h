#pragma once
#include "net/http/CHttpResponse.h"
#include "net/http/IHttpTransListener.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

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

} // namespace httptest
