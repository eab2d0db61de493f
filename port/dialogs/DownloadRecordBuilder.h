#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>

class QNetworkReply;
class QNetworkRequest;
struct DownloadRecord;

// What a download record is made of: the request's side and the response's
// (status 0 and an empty address when the download started without one).
struct DownloadSource {
    QByteArray method;
    QUrl requestUrl;
    QString referrer;
    QByteArray body; // a POST's body as the page sent it
    int status = 0;
    QUrl responseUrl;
    QString location;
    QString contentDisposition;
    QString contentType;
    int64_t expectedLength = -1;

    // From the engine's request and reply; the POST body is the one the
    // page's network manager kept on the reply.
    static DownloadSource from(const QNetworkRequest& request, const QNetworkReply* response);
};

// Window command 37's record (the caller owns it).
DownloadRecord* makeDownloadRecord(const DownloadSource& source);
