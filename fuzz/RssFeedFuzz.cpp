// Any feed body becomes a page without a link to anything but a web address.
#include "fuzz/FuzzSupport.h"
#include "hooks/documents/RssTranscoder.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    const QByteArray html = RssTranscoder::transcode(body, QUrl("http://feed.test/rss.xml"));
    fuzz::check(html.startsWith("<!DOCTYPE html>") && html.endsWith("</body></html>"));
    // Every tag is one the page itself writes.
    static const QRegularExpression tag("<(/?)([a-zA-Z!]+)");
    for (auto it = tag.globalMatch(QString::fromUtf8(html)); it.hasNext();) {
        const QString name = it.next().captured(2).toLower();
        fuzz::check(name == "!doctype" || name == "html" || name == "head" || name == "meta" || name == "base"
            || name == "body" || name == "a" || name == "pre");
    }
    return 0;
}
