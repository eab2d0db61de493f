/*
 * Sends the files of a form to the upload server in numbered chunks, then lets the connection send
 * the form itself with the upload session. fillAndSend() packs boundaries, file headers and file
 * bytes into one buffer until it is full or all is written, and sendChunk() posts it. The server's
 * answer in the response header decides whether the next chunk follows, the same one is repeated
 * or the upload ends. Position is kept in m_phase, m_fileIndex and m_fileSent, so filling resumes
 * where the last chunk stopped. finish() and cancel() are the two ways out, and both clear
 * m_uploading first.
 */
#include "proxy/link/ProxyUpload.h"
#include "foundation/settings/CSettingManager.h"
#include "net/transaction/BaseTransaction.h"
#include "net/transaction/TransactionFactory.h"
#include "port/window/CWebView.h"
#include "port/window/WindowLoading.h"
#include "proxy/job/ProxyState.h"
#include "proxy/job/VqproxyJob.h"
#include "proxy/link/ProxyNetwork.h"

#include <QUrl>
#include <QWebFrame>
#include <cstring>

namespace Proxy {

namespace {

// High byte first, for values up to 65535: 300 is written as 0x01 0x2C.
void putShort(char* at, int value)
{
    at[0] = char((value >> 8) & 0xFF);
    at[1] = char(value & 0xFF);
}

} // namespace

const QByteArray& ProxyUpload::boundary()
{
    static const QByteArray bytes("\r\n-----Ajzlizbchdz\r\n");
    return bytes;
}

const QString& ProxyUpload::failureText()
{
    static const QString text = QStringLiteral("cancel upload file");
    return text;
}

// The form is shared and not copied: m_files holds pointers into its file list, so it has to live
// as long as the upload does.
ProxyUpload::ProxyUpload(ProxyNetwork& connection, std::shared_ptr<const FormBodyParts> form, const ProxyConnectionParams& params)
    : m_connection(connection)
    , m_form(std::move(form))
    , m_params(params)
    , m_sendTimer(this, &ProxyUpload::sendTimerFired)
    , m_failTimer(this, &ProxyUpload::failTimerFired)
{
}

ProxyUpload::~ProxyUpload()
{
    releaseChunk();
}

bool ProxyUpload::prepare()
{
    // The engine hands over bytes, not paths: an empty file has nothing to send.
    for (const FormFilePart& file : m_form->files) {
        if (!file.bytes.isEmpty())
            m_files << &file;
    }
    // False tells the caller to send the form directly. Once start() has been called the answer is
    // true even if it refuses, because that failure comes through the timer.
    if (m_files.isEmpty())
        return false;
    start();
    return true;
}

void ProxyUpload::start()
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    m_sn = settings ? settings->snapshot()->identity.sn : QString();
    // Marked as running first, so that a refusal below fails the load.
    m_uploading = true;
    m_uploadUrl = ProxyState::uploadServerUrl();
    const QString scheme = QUrl(m_uploadUrl).scheme().toLower();
    if (m_sn.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        cancel();
        return;
    }
    m_session = ProxyState::shared().nextUploadSession();
    m_fileIndex = 0;
    m_seq = 0;
    m_phase = 0;
    m_buffer = QByteArray(kChunkBytes, '\0');
    m_cursor = 0;
    m_fileSent = 0;
    fillAndSend();
}

void ProxyUpload::fillAndSend()
{
    for (;;) {
        // Phase 0 writes a boundary, phase 1 a file's header and bytes. The outcomes under default
        // mean the buffer can take no more; the phase is left as it is, so the next chunk begins
        // with the step that did not fit.
        const Outcome outcome = m_phase == 1 ? writeFileData() : writeBoundary();
        switch (outcome) {
        case Outcome::Continue:
            continue;
        case Outcome::AllWritten:
            m_lastChunk = true;
            sendChunk();
            return;
        case Outcome::Error:
            cancel();
            return;
        default:
            sendChunk();
            return;
        }
    }
}

ProxyUpload::Outcome ProxyUpload::writeBoundary()
{
    const QByteArray& bytes = boundary();
    // A boundary is never split between two chunks.
    if (kChunkBytes - m_cursor < bytes.size())
        return Outcome::NoRoomForBoundary;
    std::memcpy(m_buffer.data() + m_cursor, bytes.constData(), size_t(bytes.size()));
    m_cursor += bytes.size();
    m_phase = 1;
    // A boundary stands before each file and after the last, so two files need three. The one
    // written when m_fileIndex has reached the number of files ends the data.
    return m_fileIndex == m_files.size() ? Outcome::AllWritten : Outcome::Continue;
}

ProxyUpload::Outcome ProxyUpload::writeFileData()
{
    const FormFilePart& file = *m_files[m_fileIndex];
    if (!m_fileOpen) {
        static const QByteArray key("filename");
        const QByteArray name = file.name.toUtf8();
        // The 15 fixed bytes are the header length (2), a byte set to 1 (1), the key length (2),
        // "filename" (8) and the name length (2). For "a.txt" the header is 20 bytes long, its own
        // length field included.
        const int headerLength = 15 + name.size();
        if (headerLength > kMaxHeaderBytes)
            return Outcome::Error;
        // With >= the header has to leave at least one byte free, so some file data always follows
        // it in the same chunk.
        if (headerLength >= kChunkBytes - m_cursor)
            return Outcome::NoRoomForHeader;
        char* at = m_buffer.data() + m_cursor;
        putShort(at, headerLength);
        at[2] = 1;
        putShort(at + 3, key.size());
        std::memcpy(at + 5, key.constData(), size_t(key.size()));
        putShort(at + 13, name.size());
        std::memcpy(at + 15, name.constData(), size_t(name.size()));
        m_cursor += headerLength;
        m_fileOpen = true;
        report(1);
    }
    const qint64 left = file.bytes.size() - m_fileSent;
    // Reached on the call after the last byte was copied. With 10 bytes left and room for 4, one
    // chunk takes 4, the next takes 6, and the call after that closes the file and asks for a
    // boundary.
    if (left == 0) {
        m_fileOpen = false;
        ++m_fileIndex;
        m_fileSent = 0;
        m_phase = 0;
        return m_cursor == kChunkBytes ? Outcome::BufferFull : Outcome::Continue;
    }
    const int take = int(std::min<qint64>(left, kChunkBytes - m_cursor));
    std::memcpy(m_buffer.data() + m_cursor, file.bytes.constData() + m_fileSent, size_t(take));
    m_cursor += take;
    m_fileSent += take;
    return m_cursor == kChunkBytes ? Outcome::BufferFull : Outcome::Continue;
}

QByteArray ProxyUpload::chunkAddress() const
{
    // The boundary's CR LF cannot stand in an address: it goes percent-encoded.
    return m_uploadUrl.toUtf8() + "?sn=" + QUrl::toPercentEncoding(m_sn) + "&session=" + m_session.toLatin1()
        + "&boundary=" + QUrl::toPercentEncoding(QString::fromLatin1(boundary())) + "&seq=" + QByteArray::number(m_seq)
        + "&end=" + (m_lastChunk ? "1" : "0");
}

void ProxyUpload::sendChunk()
{
    releaseChunk();
    ResourceRequest request(QUrl::fromEncoded(chunkAddress()));
    request.setHttpMethod(QStringLiteral("POST"));
    // The buffer and m_cursor are not touched by sending, so a resend posts the same bytes under
    // the same seq.
    request.setHttpBody(m_buffer.left(m_cursor));
    request.setHttpHeaderField(QStringLiteral("Connection"), QStringLiteral("keep-alive"));
    request.setHttpHeaderField(QStringLiteral("Accept-Language"), QStringLiteral("zh-cn"));
    request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    request.setCachePolicy(ResourceRequest::ReloadIgnoringCacheData);
    m_chunk = createTransaction(request, this);
    if (!m_chunk || m_chunk->start() != 0) {
        releaseChunk();
        cancel();
    }
}

void ProxyUpload::releaseChunk()
{
    if (BaseTransaction* chunk = m_chunk) {
        m_chunk = nullptr;
        chunk->cancel();
        chunk->release();
    }
}

void ProxyUpload::didReceiveResponse(const ResourceResponse& response)
{
    if (!m_uploading)
        return;
    // "0" accepts the chunk and "-1" asks for it again, while an absent or empty header ends the
    // upload.
    const QString answer = response.httpHeaderField(QStringLiteral("upload_rst")).trimmed();
    if (answer.isEmpty()) {
        releaseChunk();
        cancel();
    } else if (answer == QLatin1String("0")) {
        // Released here, so that its finish does not count as a failure.
        releaseChunk();
        if (m_lastChunk && m_phase == 1) {
            finish();
            return;
        }
        // The buffer is given up only now that the server has the chunk. The next one starts from
        // a timer and not from inside this callback of the old transaction.
        m_cursor = 0;
        ++m_seq;
        report(2);
        m_next = Next::NextChunk;
        m_sendTimer.startOneShot(0);
    } else if (answer == QLatin1String("-1")) {
        releaseChunk();
        // The count is not set back when a chunk is accepted, so kMaxResends limits the resends of
        // the whole upload and not of one chunk. resendOrCancel() applies the same limit.
        if (m_retries >= kMaxResends) {
            cancel();
            return;
        }
        ++m_retries;
        m_next = Next::SameChunk;
        m_sendTimer.startOneShot(0);
    }
    // Any other answer: the chunk's end decides.
}

void ProxyUpload::chunkEnded()
{
    // An accepted or repeated chunk was already let go when its answer came, so an end that
    // arrives while the upload runs counts as a failed attempt.
    m_chunk = nullptr;
    if (!m_uploading)
        return;
    resendOrCancel();
}

void ProxyUpload::resendOrCancel()
{
    if (m_retries > kMaxResends - 1) {
        cancel();
        return;
    }
    ++m_retries;
    m_next = Next::SameChunk;
    m_sendTimer.startOneShot(0);
}

void ProxyUpload::sendTimerFired(Timer<ProxyUpload>*)
{
    // Cleared before acting, so that one request for a chunk is carried out once.
    const Next next = m_next;
    m_next = Next::Nothing;
    if (!m_uploading)
        return;
    if (next == Next::NextChunk)
        fillAndSend();
    else if (next == Next::SameChunk)
        sendChunk();
}

void ProxyUpload::finish()
{
    // Kept because m_fileIndex is reset below. prepare() lets no upload start without files, so
    // there is a last one.
    const int last = m_files.size() - 1;
    m_uploading = false;
    m_fileIndex = -1;
    m_seq = -1;
    m_buffer.clear();
    releaseChunk();
    ProxyConnectionParams params = m_params;
    params.insert(ConnectionParam::UploadSession, m_session);
    // If the form cannot be sent, the failure is reported directly: cancel() would do nothing now
    // that m_uploading is false.
    if (!m_connection.sendFormAfterUpload(params)) {
        failTimerFired(nullptr);
        return;
    }
    // The last file is put back for a moment, as report() posts nothing for an index of -1.
    m_fileIndex = last;
    m_fileSent = m_files[last]->bytes.size();
    report(3);
    m_fileIndex = -1;
}

void ProxyUpload::cancel()
{
    // Makes a second cancel, or one after finish(), do nothing, so the failure timer is started
    // once at most.
    if (!m_uploading)
        return;
    m_uploading = false;
    m_fileIndex = -1;
    m_seq = -1;
    m_buffer.clear();
    m_fileOpen = false;
    m_sendTimer.stop();
    releaseChunk();
    // The failure goes on a later turn: the caller may be the connection's
    // own send, which has not returned to its set yet.
    m_failTimer.startOneShot(0);
}

// The load ends with "cancel upload file", code 1, unless the connection
// has ended already.
void ProxyUpload::failTimerFired(Timer<ProxyUpload>*)
{
    m_connection.failUpload(ResourceError(m_connection.request().httpHeaderField(QStringLiteral("Host")), 1,
        m_connection.url(), failureText()));
}

void ProxyUpload::report(int kind)
{
    QWebFrame* frame = m_connection.job().frame();
    CWebView* window = frame ? CWebView::windowForPage(frame->page()) : nullptr;
    // The index can also equal the number of files: when the last file is done but the closing
    // boundary had no room, the accepted chunk belongs to no file and nothing is posted.
    if (!window || m_fileIndex < 0 || m_fileIndex >= m_files.size())
        return;
    window->loading().postResourceProgress(kind, m_files.size(), m_fileIndex, int(m_files[m_fileIndex]->bytes.size()), int(m_fileSent));
}

} // namespace Proxy
