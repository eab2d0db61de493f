/*
 * Sorts a document into mobile, internal or small from its address, type and declared length,
 * without touching a frame or record. Type tests come first and feed the phone-address test, which
 * classify combines with the configured site lists. The small flag is considered only once every
 * mobile test has failed, so one result does not carry both.
 */
#include "hooks/DocumentClassifier.h"

#include "engine/page/FrameRecord.h"
#include "foundation/settings/CSettingManager.h"

#include <QUrl>

namespace {
bool startsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

QStringList listSetting(const CSettingManager* settings, const char* key)
{
    if (!settings)
        return {};
    QStringList out;
    for (const QString& item : settings->bundleValue(QStringLiteral("Hooks"), QLatin1String(key)).split(QLatin1Char(','))) {
        // Blank items are dropped because an empty prefix or suffix matches every string: a
        // setting of "a.com,,b.com" would otherwise mark every site as mobile.
        if (!item.trimmed().isEmpty())
            out << item.trimmed();
    }
    return out;
}
}

bool DocumentClassifier::isHtmlDocumentType(const QString& mimeType)
{
    const QString type = mimeType.toLower();
    if (type == QLatin1String("text/html") || type == QLatin1String("application/xhtml+xml")
        || type == QLatin1String("application/vnd.wap.xhtml+xml"))
        return true;
    // A missing type counts as HTML. Pages set without a response are classified with an empty
    // type and depend on this.
    if (type.isEmpty())
        return true;
    if (type == QLatin1String("text/vnd.wap.wml") || type == QLatin1String("application/vnd.wap.wmlc"))
        return false;
    if (type.startsWith(QLatin1String("image/")) || type.startsWith(QLatin1String("audio/"))
        || type.startsWith(QLatin1String("video/")) || type.startsWith(QLatin1String("text/")))
        return false;
    // The XHTML types also end in "+xml", so they have to be accepted above before this test
    // refuses the rest.
    if (type == QLatin1String("application/xml") || type.endsWith(QLatin1String("+xml")))
        return false;
    return true;
}

bool DocumentClassifier::isXhtmlMobile(const QString& originalMimeType, const QString& address)
{
    if (originalMimeType.compare(QLatin1String("application/vnd.wap.xhtml+xml"), Qt::CaseInsensitive) == 0)
        return true;
    if (!isHtmlDocumentType(originalMimeType))
        return false;
    // Prefixes are compared with the start of the whole address, so the scheme is spelled out
    // where there is one.
    for (const char* prefix : { "wap.", "http://wap.", "3g.", "http://3g.", "m.", "http://m." }) {
        if (startsWithNoCase(address, prefix))
            return true;
    }
    return false;
}

DocumentClassifier::Result DocumentClassifier::classify(const QString& address, const QString& originalMimeType,
    const QByteArray& contentLength) const
{
    Result result;
    const bool internal = startsWithNoCase(address, "ext");
    if (internal)
        result.flags |= FrameRecord::InternalPage;
    result.xhtmlMobile = isXhtmlMobile(originalMimeType, address);
    // Internal pages and documents without an address count as mobile too, which also keeps them
    // out of the length test below.
    if (result.xhtmlMobile || internal || address.isEmpty())
        result.flags |= FrameRecord::MobilePage;
    if (!(result.flags & FrameRecord::MobilePage)) {
        const QString host = QUrl(address).host();
        bool mobile = startsWithNoCase(host, "mobi.") || startsWithNoCase(host, "mobile.");
        for (const QString& prefix : sitePrefixes)
            mobile = mobile || address.startsWith(prefix, Qt::CaseInsensitive);
        for (const QString& suffix : hostSuffixes)
            mobile = mobile || (!host.isEmpty() && host.endsWith(suffix, Qt::CaseInsensitive));
        if (mobile)
            result.flags |= FrameRecord::MobilePage;
    }
    if (!(result.flags & FrameRecord::MobilePage)) {
        bool number = false;
        const long long length = contentLength.trimmed().toLongLong(&number);
        // An absent or non-numeric length leaves number false and sets nothing. A length of 2999
        // is small, 3000 is not.
        if (number && length >= 1 && length <= 2999)
            result.flags |= FrameRecord::SmallPage;
    }
    return result;
}

DocumentClassifier DocumentClassifier::fromSettings()
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    return { listSetting(settings, "MobileSitePrefixes"), listSetting(settings, "MobileHostSuffixes") };
}
