/*
 * Feeds body pieces through one zlib stream that lives as long as the object. The constructor
 * opens it, inflate() drains each piece in turn, and restartRaw() reopens it for data without a
 * wrapper when the first piece fails before giving output.
 */
#include "net/http/BodyInflater.h"

namespace VqNet {

BodyInflater::BodyInflater()
{
    // 32: the gzip or zlib wrapper, told by the first bytes.
    m_ready = inflateInit2(&m_zs, MAX_WBITS + 32) == Z_OK;
}

BodyInflater::~BodyInflater()
{
    if (m_ready)
        inflateEnd(&m_zs);
}

bool BodyInflater::handles(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    return coding == "gzip" || coding == "x-gzip" || coding == "deflate";
}

bool BodyInflater::restartRaw(const QByteArray& in, QByteArray& out)
{
    inflateEnd(&m_zs);
    m_zs = z_stream {};
    // Set before inflate() is called again, so a second data error returns false instead of
    // restarting forever.
    m_triedRaw = true;
    m_ready = inflateInit2(&m_zs, -MAX_WBITS) == Z_OK;
    return m_ready && inflate(in, out);
}

bool BodyInflater::inflate(const QByteArray& in, QByteArray& out)
{
    if (!m_ready)
        return false;
    // Bytes after the stream's end are ignored with the answer true.
    if (m_finished || in.isEmpty())
        return true;
    m_zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    m_zs.avail_in = uInt(in.size());
    char piece[65536];
    while (m_zs.avail_in > 0 && !m_finished) {
        m_zs.next_out = reinterpret_cast<Bytef*>(piece);
        m_zs.avail_out = sizeof piece;
        const int status = ::inflate(&m_zs, Z_NO_FLUSH);
        const int produced = int(sizeof piece - m_zs.avail_out);
        if (status == Z_DATA_ERROR && !m_anyOut && !m_triedRaw && !m_fed)
            return restartRaw(in, out); // "deflate" sent without its wrapper
        // Z_BUF_ERROR only means no progress was possible with this input and output space, so it
        // is not corruption.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return false;
        if (produced > 0) {
            out.append(piece, produced);
            m_anyOut = true;
        }
        if (status == Z_STREAM_END)
            m_finished = true;
        if (status == Z_BUF_ERROR && produced == 0)
            break;
    }
    m_fed = true;
    return true;
}

} // namespace VqNet
