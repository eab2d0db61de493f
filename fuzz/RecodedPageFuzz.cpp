// The recoded page reader stays inside its input however the bytes are cut,
// and what it writes is the same whole or in pieces.
#include "fuzz/FuzzSupport.h"
#include "hooks/documents/RecodedPageTranscoder.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    RecodedPageTranscoder whole({}, true);
    const QByteArray a = whole.feed(bytes) + whole.finish();
    RecodedPageTranscoder pieces({}, true);
    QByteArray b;
    // Pieces of 1, 2, 3... bytes, so every boundary position is met.
    for (int at = 0, n = 1; at < bytes.size(); at += n, ++n)
        b += pieces.feed(bytes.mid(at, n));
    b += pieces.finish();
    fuzz::check(a == b);
    return 0;
}
