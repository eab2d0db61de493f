// HTTP response bytes off a connection: any bytes read whole or in pieces
// give the same response, and a finished response has a status.
#include "fuzz/FuzzSupport.h"
#include "net/http/BodyInflater.h"
#include "net/http/ResponseReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    const int64_t length = int64_t(size) - 1;
    const bool headRequest = data[0] & 1;
    const int piece = 1 + data[0] / 2;

    VqNet::ResponseReader whole(headRequest), pieces(headRequest);
    QByteArray wholeBody, piecesBody;
    const bool wholeOk = whole.feed(bytes, length, wholeBody);
    bool piecesOk = true;
    for (int64_t at = 0; at < length && piecesOk; at += piece)
        piecesOk = pieces.feed(bytes + at, std::min<int64_t>(piece, length - at), piecesBody);
    fuzz::check(wholeOk == piecesOk);
    fuzz::check(wholeBody == piecesBody);
    fuzz::check(whole.isDone() == pieces.isDone());
    if (whole.isDone())
        fuzz::check(whole.head().statusCode >= 100);
    whole.endOfStream();

    VqNet::BodyInflater inflater;
    QByteArray inflated;
    inflater.inflate(QByteArray(bytes, int(length)), inflated);
    return 0;
}
