/*
 * Decides what a frame's load may reach by collecting the documents behind it and testing each
 * one. requestingDocuments walks from the frame up to its top frame and, when that is blank, adds
 * the opener documents that setOpenerFrames stored on it as a property. The requester checks read
 * that list the same way: one entry that fails refuses the whole load, a null entry fails the
 * tests, and an empty list passes.
 */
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
    // A blank page counts as no document, so callers treat it like a frame that has loaded
    // nothing.
    if (url.isEmpty() || url.toString() == QLatin1String("about:blank"))
        return QString();
    return QString::fromLatin1(url.toEncoded());
}

// Set on a top frame opened by a page: the documents that opened it.
const char kOpenerDocuments[] = "brisendaOpenerDocuments";

// A local file, as a page would name it.
bool isLocalAddress(const QString& address)
{
    const int colon = address.indexOf(QLatin1Char(':'));
    // "c:/x" has its colon at index 1; any one-letter scheme counts.
    if (colon == 1)
        return true; // a drive letter
    const QString scheme = address.left(colon).toLower();
    return colon > 0 && (scheme == QLatin1String("file") || scheme == QLatin1String("local"));
}

QObject* parentFrame(const QObject* frame)
{
    // Class names are compared, so no engine type is needed here; a parent of another class ends
    // the walk and makes this frame the top one.
    QObject* parent = frame->parent();
    if (parent && qstrcmp(parent->metaObject()->className(), frame->metaObject()->className()) == 0)
        return parent;
    return nullptr;
}

bool isOwnHost(const QString& host)
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    // Without settings no host is an own host.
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
    if (top && documentOf(top).isEmpty()) {
        // The documents setOpenerFrames recorded, or one opener address.
        const QVariant openers = top->property(kOpenerDocuments);
        const QVariant openerUrl = top->property("openerUrl");
        if (openers.isValid()) {
            const QStringList list = openers.toStringList();
            // An opener whose documents are unknown vouches for nothing.
            documents << (list.isEmpty() ? QStringList { QString() } : list);
        } else if (openerUrl.isValid()) {
            documents << QString::fromLatin1(openerUrl.toUrl().toEncoded());
        }
    }
    return documents;
}

void setOpenerFrames(QObject* openedTopFrame, const QList<QObject*>& openerFrames)
{
    if (!openedTopFrame)
        return;
    QStringList documents;
    for (QObject* frame : openerFrames) {
        // Text is stored, not frames, so the record outlives the openers; an opener that is itself
        // blank passes on its own opener's documents.
        QStringList behind = frame ? requestingDocuments(frame) : QStringList();
        if (behind.isEmpty())
            behind << QString();
        for (const QString& document : behind) {
            if (!documents.contains(document))
                documents << document;
        }
    }
    // An empty list of openers still leaves a mark, otherwise the blank window would pass as one
    // the shell opened.
    if (documents.isEmpty())
        documents << QString();
    openedTopFrame->setProperty(kOpenerDocuments, documents);
}

bool mayRequestAddress(QObject* frame, const QString& address)
{
    if (!isLocalAddress(address))
        return true;
    for (const QString& document : requestingDocuments(frame)) {
        if (!isInternalAddress(document) && !isLocalAddress(document))
            return false;
    }
    return true;
}

bool isInternalAddress(const QString& address)
{
    if (address.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("local:"), Qt::CaseInsensitive))
        return true;
    const QUrl url(address);
    if (!url.isLocalFile())
        return false;
    // The closing slash keeps a sibling such as /database out when the root is /data, and cleaning
    // the path resolves ".." steps before the comparison.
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
    // Starts at the parent, so the frame's own document plays no part; a blank parent yields a
    // null address, which is not internal, and answers true.
    for (QObject* f = parentFrame(frame); f; f = parentFrame(f)) {
        if (!isInternalAddress(documentOf(f)))
            return true;
    }
    return false;
}
