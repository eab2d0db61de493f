#pragma once
#include <QByteArray>
#include <zlib.h>

namespace VqNet {

// Inflates a response body sent with Content-Encoding gzip or deflate (zlib
// wrapper, or raw deflate as some servers send it), piece by piece.
class BodyInflater {
public:
    BodyInflater();
    ~BodyInflater();
    BodyInflater(const BodyInflater&) = delete;
    BodyInflater& operator=(const BodyInflater&) = delete;

    // The coding of a Content-Encoding value that this inflates, else false.
    static bool handles(const QByteArray& contentEncoding);
    // False once the data is corrupt; the inflated bytes are appended to out.
    bool inflate(const QByteArray& in, QByteArray& out);

private:
    bool restartRaw(const QByteArray& in, QByteArray& out);

    z_stream m_zs {};
    bool m_ready = false;
    bool m_finished = false;
    bool m_anyOut = false;
    bool m_triedRaw = false;
    bool m_fed = false;
};

} // namespace VqNet
