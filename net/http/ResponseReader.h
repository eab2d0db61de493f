#pragma once
#include "net/http/UrlRequest.h"
#include <QByteArray>

namespace VqNet {

// Reads one HTTP/1.x response off a connection, as the bytes come: the head
// (informational 1xx answers skipped), then the body as the head frames it
// (RFC 9112 section 6: none, chunked, a Content-Length, or up to the close).
// Linear in the bytes read, however many fields the head has. The head's
// fields keep the shape the callers know: each Set-Cookie field on its own,
// any other repeated name joined into one field by ", ".
class ResponseReader {
public:
    // A head larger than this fails the response.
    static constexpr int maxHeadBytes = 16 * 1024 * 1024;

    // headRequest: the answer to a HEAD has no body.
    explicit ResponseReader(bool headRequest = false)
        : m_headRequest(headRequest)
    {
    }

    // Takes the next bytes of the connection; body bytes are appended to
    // `body`. False once the response is malformed. Bytes after the end of
    // the response are kept in extraBytes().
    bool feed(const char* data, int64_t size, QByteArray& body);
    // The same; a piece that is body from end to end becomes `body` itself,
    // uncopied.
    bool feed(const QByteArray& bytes, QByteArray& body);
    // The connection closed: true when that ends the response (a body read
    // up to the close), false when the response was cut short.
    bool endOfStream();

    bool headComplete() const { return m_state != State::Head; }
    bool isDone() const { return m_state == State::Done; }
    bool hasFailed() const { return m_state == State::Failed; }
    // Status, reason and fields (no URL); valid once the head is complete.
    const UrlResponse& head() const { return m_head; }
    // Body bytes still to come when the head gave a length; -1 otherwise.
    int64_t expectedBodyLength() const { return m_bodyMode == BodyMode::Length ? m_left : -1; }
    // The connection may carry the next request once this response is done.
    bool keepsConnection() const;
    int64_t extraBytes() const { return m_extra; }

private:
    enum class State { Head, Body, Done, Failed };
    enum class BodyMode { None, Length, Chunked, UntilClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    bool takeHead(const char* data, int64_t size, int64_t& used);
    bool parseHead(const QByteArray& text);
    bool startBody();
    int64_t readBody(const char* data, int64_t size, QByteArray& body);
    int64_t readChunked(const char* data, int64_t size, QByteArray& body);
    bool fail();

    bool m_headRequest;
    State m_state = State::Head;
    QByteArray m_headBytes;
    int m_scanFrom = 0;
    UrlResponse m_head;
    int m_minorVersion = 1;
    bool m_closeAfter = false;
    BodyMode m_bodyMode = BodyMode::None;
    ChunkStep m_chunkStep = ChunkStep::Size;
    QByteArray m_line; // a chunk-size or trailer line being read
    int64_t m_left = 0;
    int64_t m_extra = 0;
};

} // namespace VqNet
