// Set-Cookie values, the comma splitter and cookie dates: any text parses or
// is refused without harm, and what is accepted has the shape the store
// relies on.
#include "fuzz/FuzzSupport.h"
#include "net/cookie/SetCookieParser.h"
#include "net/http/SetCookieSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
    const QUrl url(QStringLiteral("http://www.example.co.uk/a/b"));

    CookieRecord record;
    if (parseSetCookie(record, url, text, 1700000000)) {
        fuzz::check(!record.path.isEmpty());
        fuzz::check(!record.domain.isEmpty());
        validateCookieDomain(record, url);
        isStorableCookieText(record, 4096);
    }
    int64_t seconds = 0;
    // Years 1601 to 9999 only.
    if (parseCookieDate(text, seconds))
        fuzz::check(seconds >= -11644473600LL && seconds < 253402300800LL);
    for (const QString& piece : VqNet::splitSetCookieValue(text))
        fuzz::check(!piece.trimmed().isEmpty());
    return 0;
}
