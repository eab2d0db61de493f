/*
 * Splits a file into lines by keeping unread bytes at the front of m_buffer and refilling it when
 * they run out. readLine hands out bytes in pieces of bounded length, and readTextLine joins those
 * pieces before decoding them. open must succeed before either can deliver anything.
 */
#include "foundation/files/TextFileReader.h"

#include "foundation/text/TextConversion.h"

#include <QByteArray>
#include <cstring>

TextFileReader::TextFileReader(const QString& path)
    : m_path(path)
{
}

TextFileReader::~TextFileReader()
{
    m_file.close();
}

bool TextFileReader::open(int)
{
    m_count = 0;
    m_atFileStart = true;
    return m_file.open(m_path, VqFile::Read | 16);
}

int TextFileReader::readLine(char* buffer, int length, bool& truncated)
{
    if (!buffer || length <= 0)
        return 0;
    if (m_buffer.empty())
        m_buffer.assign(kBufferSize, 0);
    truncated = false;
    char* data = m_buffer.data();
    int got = 0;

    // Takes bytes from the front of the buffer; true when the line is complete.
    auto take = [&](int available) {
        const char* lf = static_cast<const char*>(std::memchr(data, '\n', size_t(available)));
        int n = lf ? int(lf - data) + 1 : available;
        bool complete = lf != nullptr;
        // With length 4, "abc\n" fits and is complete, while "abcd\n" gives "abcd" with truncated
        // set and leaves "\n" for the next call.
        if (got + n > length || (got + n == length && !complete)) {
            truncated = true;
            n = length - got;
            complete = true;
        }
        std::memcpy(buffer + got, data, size_t(n));
        got += n;
        // The rest moves to the front, where the next take starts; memmove is needed because the
        // ranges may overlap.
        std::memmove(data, data + n, size_t(available - n));
        m_count = available - n;
        return complete;
    };

    if (m_count > 0 && take(m_count))
        return got;
    for (;;) {
        // take returned false only after using up the buffer, so this read overwrites no pending
        // bytes.
        int64_t n = m_file.read(data, kBufferSize);
        if (n <= 0) {
            m_count = 0;
            return got > 0 ? got : -1;
        }
        if (take(int(n)))
            return got;
    }
}

int TextFileReader::readTextLine(QString& out)
{
    out = QString();
    const bool fileStart = m_atFileStart;
    QByteArray bytes;
    char scratch[kBufferSize];
    for (;;) {
        bool truncated = false;
        int n = readLine(scratch, kBufferSize, truncated);
        if (n < 0 && bytes.isEmpty())
            return n;
        if (n <= 0)
            break;  // a last line that filled whole pieces still counts
        m_atFileStart = false;
        bytes.append(scratch, n);
        if (!truncated)
            break;
    }
    const int total = bytes.size();
    // The mark is left out of the text but counted in the answer: a file holding just the mark
    // gives an empty text and 3.
    int skip = fileStart && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    bool error = false;
    if (total > skip)
        out = decodeUTF8Exact(bytes.constData() + skip, total - skip, error);
    return total;
}
