/*
 * Serves pages and pictures out of scrambled resource files and keeps their pieces in one hash,
 * under the address they are asked for by. page() looks there first; on a miss it maps the address
 * to a file, unscrambles and parses it and lets addPage() file the markup, pictures and title,
 * then looks again. Pages handed in through cachedPage() land in the same hash and so come before
 * the files. Pieces are not removed, though addPage() may replace one.
 */
#include "features/localpages/LocalPageStore.h"

#include "foundation/files/VqFile.h"
#include "net/codec/XorScrambler.h"
#include "net/ext/ExtTransactionQueue.h"
#include "services/envelope/MessagePacker.h"
#include "services/proto/ResourceMessages.h"
#include "services/usdata/UsDataModel.h"

#include <memory>

namespace {
constexpr int kReadChunk = 8012;
constexpr int kXhtml2Type = 0;

bool beginsWithExt(const QString& address)
{
    return address.startsWith(QLatin1String("ext:"));
}

// A name that stays one file inside its folder.
bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}
} // namespace

LocalPageStore& LocalPageStore::instance()
{
    static auto* store = new LocalPageStore;
    return *store;
}

void LocalPageStore::registerAsLocalPages()
{
    ExtTransactionQueue::instance().setLocalPages(&instance());
}

QString LocalPageStore::resourceName(const QString& address)
{
    if (!beginsWithExt(address))
        return address;
    // The search starts behind "ext:": "ext:lp:lp_help" has its next colon at 6, so the form is
    // "lp" and the name "lp_help".
    const int colon = address.indexOf(QLatin1Char(':'), 4);
    if (colon < 0)
        return address;
    const QString form = address.mid(4, colon - 4).toLower();
    if (form == QLatin1String("a") || form == QLatin1String("e") || form == QLatin1String("lp")
        || form == QLatin1String("localimg"))
        return address.mid(colon + 1);
    if (form == QLatin1String("es") || form == QLatin1String("as")) {
        // These two forms carry one more part before the name: "ext:es:x:page" gives "page".
        const int next = address.indexOf(QLatin1Char(':'), colon + 1);
        return next < 0 ? address : address.mid(next + 1);
    }
    return address;
}

bool LocalPageStore::isHelpResource(const QString& name)
{
    return name == QLatin1String("lp_help") || name == QLatin1String("lp_error");
}

QString LocalPageStore::resourcePath(const QString& name)
{
    // The folder must end with a slash, as the name is added directly.
    return (isHelpResource(name) ? UsDataModel::helpDirectory() : UsDataModel::usdataDirectory()) + name;
}

bool LocalPageStore::loadResource(const QString& address, QByteArray& out)
{
    // Only what an "ext:" address names, as one file name: an address
    // such as "ext:lp:../x" or a web page's address reads no file.
    if (!beginsWithExt(address))
        return false;
    const QString name = resourceName(address);
    if (name == address || !isPlainFileName(name))
        return false;
    return loadResourceFile(resourcePath(name), out);
}

bool LocalPageStore::loadResourceFile(const QString& path, QByteArray& out)
{
    VqFile file;
    if (!file.open(path, IFile::Read))
        return false;
    QByteArray content;
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    for (;;) {
        const int64_t read = file.read(chunk.data(), kReadChunk);
        // End of file and a read error both end the loop, so what was read until then is still
        // decoded.
        if (read <= 0)
            break;
        content.append(chunk.constData(), int(read));
    }
    out.clear();
    XorScrambler::decode(content.constData(), content.size(), out);
    return true;
}

bool LocalPageStore::storeResource(const QString& name, const QByteArray& content)
{
    std::unique_ptr<Message> parsed = MessagePacker::createMessageForResourceType(kXhtml2Type, content.constData(), content.size());
    auto* message = dynamic_cast<Xhtml2*>(parsed.get());
    if (!message)
        return false;
    addPage(name, *message);
    return true;
}

// For a picture the resource is the page that uses it: reading that page files the picture under
// its own address, which is the key.
QByteArray LocalPageStore::page(const QString& resource, const QString& key)
{
    auto found = m_pieces.constFind(key);
    if (found != m_pieces.constEnd())
        return *found;
    QByteArray content;
    // The community page's online form is always read from its own file.
    if (loadResource(resource, content) && !key.endsWith(QLatin1String("mirova_online")))
        storeResource(resource, content);
    else if (loadResource(key, content))
        storeResource(key, content);
    // The page read may not hold the key: the result is then empty, and a later call reads the
    // file again.
    return m_pieces.value(key);
}

QByteArray LocalPageStore::cachedPage(const QString& key, const Xhtml2& message)
{
    if (!m_pieces.contains(key))
        addPage(key, message);
    return m_pieces.value(key);
}

void LocalPageStore::addPage(const QString& key, const Xhtml2& message)
{
    if (message.ptext.size() > 0)
        m_pieces.insert(key, message.ptext.toByteArray());
    for (int i = 0; i < message.pimgs.size(); ++i) {
        // Pictures of all pages share the hash, so a later page with the same picture name
        // replaces the earlier picture.
        const PageImg& image = message.pimgs.get(i);
        m_pieces.insert(QString::fromUtf8(image.iname.toByteArray()), image.idata.toByteArray());
    }
    if (message.ptitle.size() > 0)
        m_pieces.insert(key + QStringLiteral(":title"), message.ptitle.toByteArray());
}

// A request without a frame address is for the page itself, which is then both resource and key.
QByteArray LocalPageStore::page(const QString& frameAddress, const QString& address, bool)
{
    return page(frameAddress.isEmpty() ? address : frameAddress, address);
}
