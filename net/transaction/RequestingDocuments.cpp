#include "net/transaction/RequestingDocuments.h"
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "net/params/DomainSuffix.h"
#include <QDir>
#include <QUrl>
#include <QVariant>

namespace {

QString documentOf(const QObject* frame)
{
    const QUrl url = frame->property("url").toUrl();
    if (url.isEmpty() || url.toString() == QLatin1String("about:blank"))
        return QString();
    return QString::fromLatin1(url.toEncoded());
}

QObject* parentFrame(const QObject* frame)
{
    QObject* parent = frame->parent();
    if (parent && qstrcmp(parent->metaObject()->className(), frame->metaObject()->className()) == 0)
        return parent;
    return nullptr;
}

bool isOwnHost(const QString& host)
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings || host.isEmpty())
        return false;
    const QStringList domains = settings->bundleValue(QStringLiteral("PageBusiness"), QStringLiteral("OwnDomains"))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
    return endsOnDotBoundaryOfAny(host, domains);
}

} // namespace

QStringList requestingDocuments(QObject* frame)
{
    QStringList documents;
    QObject* top = nullptr;
    for (QObject* f = frame; f; f = parentFrame(f)) {
        const QString document = documentOf(f);
        if (!document.isEmpty())
            documents << document;
        else if (f != frame)
            documents << QString(); // an empty frame above: nobody to vouch for the load
        top = f;
    }
    if (top) {
        const QVariant opener = top->property("openerUrl");
        if (opener.isValid())
            documents << QString::fromLatin1(opener.toUrl().toEncoded());
    }
    return documents;
}

bool isInternalAddress(const QString& address)
{
    if (address.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("local:"), Qt::CaseInsensitive))
        return true;
    const QUrl url(address);
    if (!url.isLocalFile())
        return false;
    const QString root = QDir::cleanPath(productDataDirectory()) + QLatin1Char('/');
    return QDir::cleanPath(url.toLocalFile()).startsWith(root);
}

bool isTrustedDocument(const QString& address)
{
    if (isInternalAddress(address))
        return true;
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && isOwnHost(url.host());
}

bool isInternalRequester(QObject* frame)
{
    for (const QString& document : requestingDocuments(frame)) {
        if (!isInternalAddress(document))
            return false;
    }
    return true;
}

bool isTrustedRequester(QObject* frame)
{
    for (const QString& document : requestingDocuments(frame)) {
        if (!isTrustedDocument(document))
            return false;
    }
    return true;
}

bool isFramedByWebDocument(QObject* frame)
{
    if (!frame)
        return false;
    for (QObject* f = parentFrame(frame); f; f = parentFrame(f)) {
        if (!isInternalAddress(documentOf(f)))
            return true;
    }
    return false;
}
