#pragma once
#include "foundation/thread/Timer.h"
#include "net/transaction/ITransactionObserver.h"
#include "proxy/link/FormBodyParts.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>
#include <memory>

class BaseTransaction;

namespace Proxy {

class ProxyNetwork;
using ProxyConnectionParams = QMap<int, QString>;

// The files of a posted form go to the upload server before the form goes
// to the proxy: one stream (boundary, file part, boundary, ..., boundary)
// cut into chunks of 32 KB, each a plain POST under one upload session. Once
// the last chunk is accepted the connection sends the form request with the
// session. Owned by its connection; engine thread only.
class ProxyUpload final : private ITransactionObserver {
public:
    static constexpr int kChunkBytes = 0x8000;
    static constexpr int kMaxResends = 30;
    static constexpr int kMaxHeaderBytes = 256; // 15 + the name's bytes
    static const QByteArray& boundary();
    static const QString& failureText();

    ProxyUpload(ProxyNetwork& connection, std::shared_ptr<const FormBodyParts> form, const ProxyConnectionParams& params);
    ~ProxyUpload();
    ProxyUpload(const ProxyUpload&) = delete;
    ProxyUpload& operator=(const ProxyUpload&) = delete;

    // False when no file part has bytes (the form then goes as it is);
    // otherwise the upload has started, or its failure is on its way.
    bool prepare();
    // Stops the upload; unless the connection has already ended, the load
    // fails with "cancel upload file".
    void cancel();
    bool uploading() const { return m_uploading; }
    const QString& session() const { return m_session; }

private:
    enum class Outcome { Continue, BufferFull, NoRoomForBoundary, NoRoomForHeader, AllWritten, Error };
    enum class Next { Nothing, NextChunk, SameChunk };

    void start();
    void fillAndSend();
    Outcome writeBoundary();
    Outcome writeFileData();
    void sendChunk();
    void finish();
    void resendOrCancel();
    void releaseChunk();
    void report(int kind);
    QByteArray chunkAddress() const;
    void sendTimerFired(Timer<ProxyUpload>*);
    void failTimerFired(Timer<ProxyUpload>*);

    // ITransactionObserver, for the running chunk
    void willSendRequest(ResourceRequest&, const ResourceResponse&) override { }
    void didReceiveResponse(const ResourceResponse& response) override;
    void didReceiveData(const char*, int32_t, int32_t) override { }
    void didReceiveDataLength(int32_t) override { }
    void didFinishLoading() override { chunkEnded(); }
    void didFail(const ResourceError&) override { chunkEnded(); }
    void didReportProgress(int32_t, int32_t, int32_t, int32_t, int32_t) override { }
    void transactionGone() override { m_chunk = nullptr; }
    void chunkEnded();

    ProxyNetwork& m_connection;
    std::shared_ptr<const FormBodyParts> m_form;
    ProxyConnectionParams m_params;
    QVector<const FormFilePart*> m_files;
    QString m_uploadUrl;
    QString m_sn;
    QString m_session;
    QByteArray m_buffer;
    int m_cursor = 0;
    int m_fileIndex = -1;
    bool m_fileOpen = false;
    qint64 m_fileSent = 0;
    int m_phase = 0; // 0: a boundary comes next, 1: a file part
    int m_seq = -1;
    bool m_lastChunk = false;
    int m_retries = 0;
    bool m_uploading = false;
    BaseTransaction* m_chunk = nullptr;
    Next m_next = Next::Nothing;
    Timer<ProxyUpload> m_sendTimer;
    Timer<ProxyUpload> m_failTimer;
};

} // namespace Proxy
