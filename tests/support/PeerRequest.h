#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>

namespace testsupport {

// One request as a loopback peer logs it: a JSON line with its method, path,
// body (each character one byte), headers as [name, value] pairs and the
// client port of the connection it came over.
struct PeerRequest {
    QString method, path;
    QByteArray body;
    QJsonArray headers;
    int connection = 0;
    // The body bytes a reply had sent when the client left (a "LEFT" line); else -1.
    qint64 sent = -1;

    static PeerRequest fromLine(const std::string& line)
    {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        return { o.value("method").toString(), o.value("path").toString(), o.value("body").toString().toLatin1(),
            o.value("headers").toArray(), o.value("connection").toInt(), qint64(o.value("sent").toDouble(-1)) };
    }
    // Every value of the header, in order; names match in any case.
    QStringList headerValues(const char* name) const
    {
        QStringList values;
        for (const QJsonValue& pair : headers) {
            if (pair.toArray().at(0).toString().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                values << pair.toArray().at(1).toString();
        }
        return values;
    }
    // Its first value; null when absent.
    QString header(const char* name) const { return headerValues(name).value(0); }
};

} // namespace testsupport
