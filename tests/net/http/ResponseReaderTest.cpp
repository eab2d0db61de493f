/*
 * Drives ResponseReader without a socket: readAll cuts a byte string into pieces, feeds them in
 * order and copies the reader's final state into a Read for the tests to compare. One table covers
 * framing, connection reuse, header fields and refusals at several piece sizes. Two further tests
 * cover bytes that follow a finished response and the size of a head.
 */
#include "net/http/ResponseReader.h"
#include <gtest/gtest.h>

// Responses written out by hand from RFC 9112, read whole and a byte at a
// time: what the head says, the body as framed, and where the response ends.
namespace {

struct Read {
    bool ok = true;
    VqNet::UrlResponse head;
    QByteArray body;
    bool done = false;
    bool keeps = false;
    int64_t extra = 0;
};

// piece must be above zero or the loop would not advance. A refusal ends the feeding at once, so
// body keeps what was decoded up to then.
Read readAll(const QByteArray& wire, int piece, bool headRequest, bool closeAtEnd)
{
    VqNet::ResponseReader reader(headRequest);
    Read r;
    // Pieces as arrays too, as the connection hands them over.
    for (int at = 0; at < wire.size() && r.ok; at += piece) {
        // The last piece is what remains: 10 bytes in pieces of 7 go as 7 and 3.
        const int n = std::min<int>(piece, wire.size() - at);
        // Even-numbered pieces go in by pointer and odd ones as arrays, so both overloads must
        // carry on from the same reader state. A wire fed whole takes the pointer form only.
        r.ok = (at / piece) % 2 ? reader.feed(wire.mid(at, n), r.body) : reader.feed(wire.constData() + at, n, r.body);
    }
    // Skipped after a refusal, whose false result the end of the stream must not replace.
    if (r.ok && closeAtEnd)
        r.ok = reader.endOfStream();
    r.head = reader.head();
    r.done = reader.isDone();
    r.keeps = reader.keepsConnection();
    r.extra = reader.extraBytes();
    return r;
}

} // namespace

TEST(ResponseReader, FramesAndHeads)
{
    // Chunk sizes are hexadecimal: in the first chunked case 5 takes "hello" and A takes the ten
    // bytes of ", world!!!", 15 in all.
    const struct {
        const char* name;
        QByteArray wire;
        bool headRequest, closeAtEnd;
        bool ok;
        // Checked for refused responses too: 0 when the status line itself is refused, 200 when
        // the refusal comes later.
        int status;
        QByteArray body;
        bool keeps;
        VqNet::UrlResponse::HeaderList fields; // empty: not checked
    } cases[] = {
        { "length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, false, true, 200, "hello", true, {} },
        { "bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", false, false, true, 200, "hi", true, {} },
        { "chunked, extension and trailer",
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\nA\r\n, world!!!\r\n0\r\nX-Trailer: 1\r\n\r\n", false, false,
          true, 200, "hello, world!!!", true, {} },
        { "chunked wins over a length", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
          false, false, true, 200, "ok", true, {} },
        { "up to the close", "HTTP/1.1 200 OK\r\n\r\nall of it", false, true, true, 200, "all of it", false, {} },
        { "HEAD has no body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", true, false, true, 200, "", true, {} },
        { "204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", false, false, true, 204, "", true, {} },
        { "interim 100 skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nx", false, false, true, 201, "x",
          true, {} },
        { "1.0 closes", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false, false, true, 200, "x", false, {} },
        { "1.0 keep-alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx", false, false, true, 200, "x", true, {} },
        { "close asked", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx", false, false, true, 200, "x", false, {} },
        { "fields: cookies apart, others joined, folded line",
          "HTTP/1.1 302 Found\r\nSet-Cookie: a=1\r\nVia: x\r\nset-cookie: b=2\r\nvia: y\r\nX-Long: one\r\n two\r\nContent-Length: 0\r\n\r\n", false,
          false, true, 302, "", true,
          { { "Set-Cookie", "a=1" }, { "Via", "x, y" }, { "set-cookie", "b=2" }, { "X-Long", "one two" }, { "Content-Length", "0" } } },
        { "no reason phrase", "HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n", false, false, true, 404, "", true, {} },
        { "not HTTP", "SSH-2.0-x\r\n\r\n", false, false, false, 0, "", false, {} },
        { "lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxx", false, false, false, 200, "", false, {} },
        { "bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, false, false, 200, "", false, {} },
        { "cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, true, false, 200, "abc", false, {} },
    };
    for (const auto& c : cases) {
        // Single bytes part every CR from its LF, 7 puts the cuts at varying places within lines,
        // and 1048576 exceeds every wire in the table, so it goes in one call.
        for (int piece : { 1, 7, 1 << 20 }) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Read r = readAll(c.wire, piece, c.headRequest, c.closeAtEnd);
            EXPECT_EQ(r.ok, c.ok);
            EXPECT_EQ(r.head.statusCode, c.status);
            if (!c.ok)
                continue;
            EXPECT_TRUE(r.done);
            EXPECT_EQ(r.body, c.body);
            EXPECT_EQ(r.keeps, c.keeps);
            // The list is compared in order: the joined Via stays where its first field stood,
            // with that field's spelling.
            if (!c.fields.isEmpty())
                EXPECT_EQ(r.head.headers, c.fields);
        }
    }
}

TEST(ResponseReader, TheNextResponsesBytesAreNotTaken)
{
    const QByteArray wire = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n";
    const Read r = readAll(wire, int(wire.size()), false, false);
    EXPECT_EQ(r.body, QByteArray("ok"));
    // The 17 are the second status line: 15 characters and its CR LF.
    EXPECT_EQ(r.extra, 17);
    EXPECT_FALSE(r.keeps) << "a server that speaks ahead loses the connection";
}

TEST(ResponseReader, AHeadOfManyFieldsAndAnEndlessHead)
{
    // Twenty thousand Set-Cookie fields are read in one pass.
    QByteArray wire = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 20000; ++i)
        wire += "Set-Cookie: c" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    wire += "Content-Length: 0\r\n\r\n";
    const Read many = readAll(wire, 4096, false, false);
    ASSERT_TRUE(many.ok);
    // The cookies take indexes 0 to 19999 and Content-Length 20000. This check stops the test on a
    // wrong size, since the next line indexes the list.
    ASSERT_EQ(many.head.headers.size(), 20001);
    EXPECT_EQ(many.head.headers[19999].second, QByteArray("c19999=19999"));

    // A head that never ends is refused once past the bound.
    VqNet::ResponseReader reader;
    QByteArray body;
    const QByteArray line = "X-Pad: " + QByteArray(1000, 'p') + "\r\n";
    bool ok = reader.feed("HTTP/1.1 200 OK\r\n", 17, body);
    // Each line is 7 + 1000 + 2 = 1009 bytes. The loop stops by itself once the lines alone pass
    // the bound, so a reader that never refuses leaves ok true and fails the check instead of
    // looping on.
    for (int sent = 0; ok && sent <= VqNet::ResponseReader::maxHeadBytes; sent += line.size())
        ok = reader.feed(line.constData(), line.size(), body);
    EXPECT_FALSE(ok);
}
