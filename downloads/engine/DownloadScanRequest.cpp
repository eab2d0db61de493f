/*
 * Computes the MD5 of a file on disk in slices of limited time and puts it, with the download
 * address, into a request. computeChecksum is called until m_checksumDone is set; after that
 * fillMessage or formBody can carry the result. Both read the stored checksum and do not compute
 * it themselves.
 */
#include "downloads/engine/DownloadScanRequest.h"
#include "platform/core/Clock.h"
#include "services/envelope/MessagePacker.h"
#include "services/mobile/MobileInfo.h"
#include "services/proto/DownloadedSafeRequest.h"

#include <vector>

namespace {
constexpr int64_t kChunk = 32768;
}

DownloadScanRequest::DownloadScanRequest(int kind, const QString& resourceUrl, const QString& resourcePath)
    : m_kind(kind)
    , m_resourceUrl(resourceUrl)
    , m_resourcePath(resourcePath)
{
}

DownloadScanRequest::~DownloadScanRequest() = default;

// True means finished or merely out of time, and m_checksumDone tells which; false means the file
// could not be opened or read.
bool DownloadScanRequest::computeChecksum(double seconds)
{
    if (m_checksumDone)
        return true;
    if (!m_reader) {
        auto reader = std::make_unique<VqFile>();
        if (!reader->open(m_resourcePath, IFile::Read))
            return false;
        // Reader and MD5 state are members, so the next call goes on where this one stopped.
        // Starting the digest again on each call would lose the earlier chunks.
        m_reader = std::move(reader);
        md5Init(&m_md5);
    }
    // Zero or a negative value gives the default of 2 seconds.
    const double budget = seconds > 0 ? seconds : 2;
    const double start = platform::Clock::monotonic();
    std::vector<char> chunk(kChunk);
    for (;;) {
        const int64_t n = m_reader->read(chunk.data(), kChunk);
        if (n < 0)
            return false;
        // End of file: only now is the digest final, and the reader is released.
        if (n == 0) {
            m_reader->close();
            m_reader.reset();
            m_checksum = md5HexDigest(&m_md5);
            m_checksumDone = true;
            return true;
        }
        md5Update(&m_md5, chunk.data(), unsigned(n));
        // Checked after a chunk is processed, so even a tiny budget moves on by up to 32768 bytes
        // per call.
        if (platform::Clock::monotonic() - start >= budget)
            return true;
    }
}

void DownloadScanRequest::fillMessage(DownloadedSafeRequest& message, const PackIdentity& identity) const
{
    MessagePacker::fillPackInfo(message.pack_info, identity);
    message.caller.assign("vqm-ios");
    message.request_type = 1;
    message.language = 2052;
    const QByteArray url = m_resourceUrl.toUtf8();
    message.resource_url.assign(url.constData(), int(url.size()));
    // Still empty if the checksum has not been finished.
    const QByteArray md5 = m_checksum.toLatin1();
    message.resource_md5.assign(md5.constData(), int(md5.size()));
}

QByteArray DownloadScanRequest::formBody(const QString& userSerial, const QString& subscriberId, const QString& deviceId) const
{
    QString body;
    // Each kind has its own field names. Values that vary are form-encoded, so an & inside an
    // address cannot start a new field.
    switch (m_kind) {
    case ResourceScan:
        body = QStringLiteral("vqparam_fr=") + urlFormEncode(QStringLiteral("ipad")) + QStringLiteral("&vqparam_pf=")
            + urlFormEncode(QStringLiteral("Brisenda")) + QStringLiteral("&vqparam_ve=") + urlFormEncode(QStringLiteral("1.0.0.102"))
            + QStringLiteral("&caller=") + urlFormEncode(QStringLiteral("Brisenda")) + QStringLiteral("&request_id=0&request_type=2")
            + QStringLiteral("&resource_name=") + QStringLiteral("&resource_url=") + urlFormEncode(m_resourceUrl)
            + QStringLiteral("&resource_md5=") + urlFormEncode(m_checksum);
        break;
    case ResourceReport:
        body = QStringLiteral("resource_title=") + QStringLiteral("&resource_url=") + urlFormEncode(m_resourceUrl)
            + QStringLiteral("&x_back=") + urlFormEncode(QStringLiteral("ext:startpage"));
        // The three identifiers are left out entirely when empty, rather than sent without a
        // value.
        if (!userSerial.isEmpty())
            body += QStringLiteral("&user_sn=") + urlFormEncode(userSerial);
        if (!subscriberId.isEmpty())
            body += QStringLiteral("&user_imsi=") + urlFormEncode(subscriberId);
        if (!deviceId.isEmpty())
            body += QStringLiteral("&user_imei=") + urlFormEncode(deviceId);
        break;
    case PageReport:
        // For this kind the path member is sent as the page's name.
        body = QStringLiteral("web_name=") + urlFormEncode(m_resourcePath) + QStringLiteral("&web_url=") + urlFormEncode(m_resourceUrl)
            + QStringLiteral("&x_back=") + urlFormEncode(QStringLiteral("ext:startpage"));
        break;
    // An unknown kind gives an empty body.
    default:
        break;
    }
    return body.toUtf8();
}
