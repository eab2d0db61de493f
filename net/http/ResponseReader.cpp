/*
 * Parses an HTTP/1.x response as a state machine that goes from Head to Body to Done, or to
 * Failed. The feed loop hands bytes to takeHead until the blank line is found and then to
 * readBody; each reports how many it used, and the rest goes to the next state. Once a head is
 * parsed, startBody chooses how the body is framed. Unfinished heads, lines and lengths stay in
 * members between calls, so a piece may end at any byte.
 */
#include "net/http/ResponseReader.h"
#include <QHash>

namespace VqNet {

namespace {

bool sameName(const QByteArray& a, const char* b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether a comma-separated field value lists `token` (any case).
bool listsToken(const QByteArray& value, const char* token)
{
    // Whole items are compared, so "closed" does not match "close".
    for (const QByteArray& part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

constexpr int maxLineBytes = 64 * 1024; // a chunk-size or trailer line

} // namespace

// Gives false so that callers can fail and return in one statement. Nothing leaves the Failed
// state, so later feeds give false too.
bool ResponseReader::fail()
{
    m_state = State::Failed;
    return false;
}

bool ResponseReader::feed(const char* data, int64_t size, QByteArray& body)
{
    while (size > 0) {
        switch (m_state) {
        case State::Failed:
            return false;
        case State::Done:
            // Bytes behind the end are only counted, not stored; a count above 0 makes
            // keepsConnection false.
            m_extra += size;
            return true;
        case State::Head: {
            int64_t used = 0;
            if (!takeHead(data, size, used))
                return false;
            data += used;
            size -= used;
            break;
        }
        case State::Body: {
            const int64_t used = readBody(data, size, body);
            if (used < 0)
                return false;
            data += used;
            size -= used;
            break;
        }
        }
    }
    return m_state != State::Failed;
}

bool ResponseReader::feed(const QByteArray& bytes, QByteArray& body)
{
    const int64_t size = bytes.size();
    // With 100 bytes left, a piece of 100 is taken whole, while one of 101 goes through the
    // copying path, because its last byte is not body.
    const bool allBody = m_bodyMode == BodyMode::UntilClose || (m_bodyMode == BodyMode::Length && size <= m_left);
    if (m_state != State::Body || !body.isEmpty() || !allBody)
        return feed(bytes.constData(), size, body);
    body = bytes;
    if (m_bodyMode == BodyMode::Length) {
        m_left -= size;
        if (m_left == 0)
            m_state = State::Done;
    }
    return true;
}

bool ResponseReader::takeHead(const char* data, int64_t size, int64_t& used)
{
    // Only the bytes up to the blank line belong to the head; the scan goes
    // on from where the last one stopped, so a head in many pieces is read once.
    const int before = m_headBytes.size();
    // Never negative: an unfinished head over the limit has already failed. The 4 spare bytes
    // leave space for the line ends that close a head of the full size.
    const int64_t room = int64_t(maxHeadBytes) - before;
    const int64_t take = std::min<int64_t>(size, room + 4);
    m_headBytes.append(data, int(take));
    int end = -1, endLength = 0;
    for (int i = std::max(m_scanFrom, 0); i < m_headBytes.size(); ++i) {
        if (m_headBytes[i] != '\n')
            continue;
        // The head ends at a line feed followed by an empty line, written "\n\n" or "\n\r\n". A
        // '\r' before the first '\n' stays in the text and is cut by parseHead.
        if (i + 1 < m_headBytes.size() && m_headBytes[i + 1] == '\n') {
            end = i, endLength = 2;
            break;
        }
        if (i + 2 < m_headBytes.size() && m_headBytes[i + 1] == '\r' && m_headBytes[i + 2] == '\n') {
            end = i, endLength = 3;
            break;
        }
    }
    if (end < 0) {
        // The empty line may be split between pieces: a buffer that ends in "\n\r" must be looked
        // at again when the next '\n' arrives.
        m_scanFrom = std::max(0, m_headBytes.size() - 3);
        if (m_headBytes.size() > maxHeadBytes)
            return fail();
        used = take;
        return true;
    }
    const int headLength = end + endLength;
    // Counts only this piece's share. If 90 bytes were buffered and the head is 100 long, 10 are
    // used; body bytes copied along with them are dropped here and read again by feed.
    used = headLength - before;
    const QByteArray text = m_headBytes.left(end);
    m_headBytes.clear();
    m_scanFrom = 0;
    if (!parseHead(text))
        return fail();
    // The state is still Head and the buffer is empty, so feed reads the next head from the same
    // piece. A 101 is final, since the connection changes protocol after it.
    if (m_head.statusCode >= 100 && m_head.statusCode < 200 && m_head.statusCode != 101) {
        m_head = UrlResponse(); // an interim answer: the real one follows
        return true;
    }
    return startBody();
}

bool ResponseReader::parseHead(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Leading empty lines before a status line are tolerated (RFC 9112 2.2).
    int first = 0;
    while (first < lines.size() && lines[first].isEmpty())
        ++first;
    if (first >= lines.size())
        return false;
    const QByteArray& status = lines[first];
    // In "HTTP/1.1 200 OK" the minor version is at 7, the code at 9 to 11 and the reason from 13.
    // A length of 12 is enough, so a line without a reason passes.
    if (!status.startsWith("HTTP/1.") || status.size() < 12 || status[8] != ' ')
        return false;
    m_minorVersion = status[7] - '0';
    bool ok = false;
    m_head.statusCode = status.mid(9, 3).toInt(&ok);
    if (!ok || m_head.statusCode < 100 || m_head.statusCode > 999 || (status.size() > 12 && status[12] != ' '))
        return false;
    m_head.reasonPhrase = status.mid(13);

    // Fields in order; a repeated name other than Set-Cookie joins the first
    // field of its name. Looked up by a hash, so the head is read once.
    QHash<QByteArray, int> joinedAt;
    UrlResponse::HeaderList& fields = m_head.headers;
    int lastField = -1;
    for (int i = first + 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty())
            continue;
        if (isBlank(line[0])) {
            // An obsolete folded line continues the field before it.
            if (lastField >= 0)
                fields[lastField].second += ' ' + line.trimmed();
            continue;
        }
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue; // not a field: skipped, as lenient readers do
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A cookie's expires date holds a comma itself, so joined cookies could not be told apart
        // by commas alone.
        if (sameName(name, "Set-Cookie")) {
            fields.append({ name, value });
            lastField = fields.size() - 1;
            continue;
        }
        // Names match in any case and the first spelling stays: "Vary: A" and then "vary: B" give
        // "Vary: A, B".
        const QByteArray key = name.toLower();
        auto found = joinedAt.constFind(key);
        if (found == joinedAt.constEnd()) {
            joinedAt.insert(key, fields.size());
            fields.append({ name, value });
            lastField = fields.size() - 1;
        } else {
            fields[*found].second += ", " + value;
            lastField = *found;
        }
    }
    const QByteArray connection = m_head.header("Connection");
    // HTTP/1.0 closes unless keep-alive is listed; later minor versions stay open unless close is.
    m_closeAfter = m_minorVersion == 0 ? !listsToken(connection, "keep-alive") : listsToken(connection, "close");
    return true;
}

bool ResponseReader::startBody()
{
    m_state = State::Body;
    const int status = m_head.statusCode;
    // These answers end with their head, whatever length they announce. The length is still
    // reported, as a HEAD may be sent just to learn it.
    if (m_headRequest || status == 204 || status == 304 || status == 101) {
        m_bodyMode = BodyMode::None;
        bool ok = false;
        const int64_t announced = m_head.header("Content-Length").trimmed().toLongLong(&ok);
        m_head.expectedContentLength = ok ? announced : -1;
        m_state = State::Done;
        return true;
    }
    const QByteArray coding = m_head.header("Transfer-Encoding");
    // Only the last coding decides: "gzip, chunked" is read in chunks, while "chunked, gzip" runs
    // up to the close. With a coding present, Content-Length is ignored.
    if (!coding.isEmpty() && coding.split(',').last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0) {
        m_bodyMode = BodyMode::Chunked;
        m_chunkStep = ChunkStep::Size;
        m_head.expectedContentLength = -1;
        return true;
    }
    const QByteArray length = m_head.header("Content-Length");
    if (!length.isEmpty() && coding.isEmpty()) {
        // Repeated fields (joined) must agree.
        int64_t value = -1;
        // "5, 5" is taken as 5, but "5, 6" fails, as does a negative or unreadable part.
        for (const QByteArray& part : length.split(',')) {
            bool ok = false;
            const int64_t one = part.trimmed().toLongLong(&ok);
            if (!ok || one < 0 || (value >= 0 && one != value))
                return fail();
            value = one;
        }
        m_bodyMode = BodyMode::Length;
        m_left = value;
        m_head.expectedContentLength = value;
        // An empty body must be finished here, because no further byte may come to make readBody
        // do it.
        if (value == 0)
            m_state = State::Done;
        return true;
    }
    m_bodyMode = BodyMode::UntilClose;
    m_head.expectedContentLength = -1;
    return true;
}

// Gives the number of bytes used, or -1 on failure; feed goes on with whatever is left.
int64_t ResponseReader::readBody(const char* data, int64_t size, QByteArray& body)
{
    switch (m_bodyMode) {
    case BodyMode::None:
        m_state = State::Done;
        return 0;
    case BodyMode::UntilClose:
        body.append(data, int(size));
        return size;
    case BodyMode::Length: {
        const int64_t take = std::min(size, m_left);
        body.append(data, int(take));
        m_left -= take;
        if (m_left == 0)
            m_state = State::Done;
        return take;
    }
    case BodyMode::Chunked:
        return readChunked(data, size, body);
    }
    return -1;
}

int64_t ResponseReader::readChunked(const char* data, int64_t size, QByteArray& body)
{
    int64_t used = 0;
    while (used < size && m_state == State::Body) {
        if (m_chunkStep == ChunkStep::Data) {
            // Bounded by both the piece and the chunk, so a chunk may span several pieces and a
            // piece several chunks.
            const int64_t take = std::min(size - used, m_left);
            body.append(data + used, int(take));
            used += take;
            m_left -= take;
            if (m_left == 0)
                m_chunkStep = ChunkStep::DataEnd;
            continue;
        }
        // The other steps read a line.
        const char* start = data + used;
        const char* newline = static_cast<const char*>(memchr(start, '\n', size_t(size - used)));
        const int64_t piece = newline ? newline - start + 1 : size - used;
        // Checked before appending, so a line that never ends cannot grow past the limit. As
        // fail() gives false, the result is -1.
        if (m_line.size() + piece > maxLineBytes)
            return fail() ? 0 : -1;
        m_line.append(start, int(piece));
        used += piece;
        if (!newline)
            break;
        QByteArray line = m_line.trimmed();
        m_line.clear();
        switch (m_chunkStep) {
        case ChunkStep::Size: {
            // A chunk extension is cut off: "1A;name=x" is a chunk of 26 bytes.
            const int semicolon = line.indexOf(';');
            if (semicolon >= 0)
                line = line.left(semicolon).trimmed();
            bool ok = false;
            const int64_t length = line.toLongLong(&ok, 16);
            if (!ok || length < 0 || line.isEmpty())
                return fail() ? 0 : -1;
            m_left = length;
            m_chunkStep = length == 0 ? ChunkStep::Trailer : ChunkStep::Data;
            break;
        }
        case ChunkStep::DataEnd:
            // Only a line end may follow the chunk's data; anything else means the announced size
            // was wrong.
            if (!line.isEmpty())
                return fail() ? 0 : -1;
            m_chunkStep = ChunkStep::Size;
            break;
        case ChunkStep::Trailer:
            // The empty line ends the response and this loop; feed counts what remains as extra.
            if (line.isEmpty())
                m_state = State::Done; // trailer fields are read past
            break;
        case ChunkStep::Data:
            break;
        }
    }
    return used;
}

bool ResponseReader::endOfStream()
{
    // Other framings know their own end, so a close in the middle of one means the response was
    // cut short.
    if (m_state == State::Body && m_bodyMode == BodyMode::UntilClose) {
        m_state = State::Done;
        return true;
    }
    return m_state == State::Done;
}

bool ResponseReader::keepsConnection() const
{
    // Unasked bytes would be taken for the start of the next response, so they rule out reuse.
    return m_state == State::Done && !m_closeAfter && m_bodyMode != BodyMode::UntilClose && m_head.statusCode != 101
        && m_extra == 0;
}

} // namespace VqNet
