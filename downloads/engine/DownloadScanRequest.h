#pragma once
#include "net/codec/Md5Context.h"
#include "foundation/files/VqFile.h"

#include <QByteArray>
#include <QString>
#include <memory>

class DownloadedSafeRequest;
struct PackIdentity;

// The formats of the safety check of a downloaded file: its checksum, the
// message of kind 1 and the form bodies of kinds 2 to 4. Nothing in this
// browser creates a scan or sends one; the manager's scan queues are not built.
class DownloadScanRequest {
public:
    enum Kind { Message = 1, ResourceScan = 2, ResourceReport = 3, PageReport = 4 };

    DownloadScanRequest(int kind, const QString& resourceUrl, const QString& resourcePath);
    ~DownloadScanRequest();

    // Reads the file into MD5 for about `seconds` (0 or less: 2) at a time;
    // false when the file cannot be opened. checksumDone() once it is whole.
    bool computeChecksum(double seconds);
    bool checksumDone() const { return m_checksumDone; }
    const QString& checksum() const { return m_checksum; }

    // Kind 1: the message fields as the scan sets them.
    void fillMessage(DownloadedSafeRequest& message, const PackIdentity& identity) const;
    // Kinds 2 to 4: the form body, UTF-8; empty for kind 1. The device
    // identities are used by kind 3 when not empty.
    QByteArray formBody(const QString& userSerial, const QString& subscriberId, const QString& deviceId) const;

private:
    int m_kind;
    QString m_resourceUrl;
    QString m_resourcePath; // the file, or for kind 4 the page's name
    bool m_checksumDone = false;
    QString m_checksum;
    std::unique_ptr<VqFile> m_reader;
    Md5Context m_md5 {};
};
