// A posted multipart body as the proxy road takes it apart: the bytes left
// in the body plus the files' bytes are the whole body, and the sizes add up
// to what is left.
#include "fuzz/FuzzSupport.h"
#include "proxy/link/FormBodyParts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    const auto parts = Proxy::FormBodyParts::parse(body, QStringLiteral("multipart/form-data; boundary=XB"));
    if (!parts)
        return 0;
    qint64 files = 0;
    for (const Proxy::FormFilePart& file : parts->files)
        files += file.bytes.size();
    fuzz::check(parts->flattened.size() + files == body.size());
    qint64 sum = 0;
    for (qint64 s : parts->partSizes) {
        fuzz::check(s >= 0);
        sum += s;
    }
    fuzz::check(parts->partSizes.isEmpty() ? parts->files.isEmpty() : sum == parts->flattened.size());
    fuzz::check(parts->partSizes.isEmpty() || parts->partSizes.size() == parts->files.size() + 1);
    return 0;
}
