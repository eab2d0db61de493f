/*
 * Saves a page as markup, as plain text, or as markup with its resources in a folder beside it.
 * The work on the document is done by scripts run in each frame; this side turns their results
 * into bytes, names and files. For a full save, each frame's resources are named first, the names
 * go into the serialised markup, and then the document and the resource bytes are written. The
 * bytes come from the function given to setResourceBytes, which must be set before saving or only
 * the documents are written.
 */
#include "port/save/PageSaver.h"

#include "foundation/files/AppFolders.h"
#include "foundation/files/WholeFileWriter.h"
#include "port/save/PageSaveScripts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <map>

namespace {

// The UTF-8 mark put ahead of saved content, which is written as UTF-8 even if the page's own
// markup declares another charset.
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

QString joinPath(const QString& folder, const QString& name)
{
    // An empty result means there is nowhere to write, and savePageToFolder turns it into a
    // failure.
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The walk and the serialiser are scripts: with scripts off on the page they
// are still ours to run, so scripts are on for the moment of the call.
QVariant runScript(QWebFrame& frame, const QString& script)
{
    QWebSettings* settings = frame.page()->settings();
    const bool enabled = settings->testAttribute(QWebSettings::JavascriptEnabled);
    if (!enabled)
        settings->setAttribute(QWebSettings::JavascriptEnabled, true);
    const QVariant result = frame.evaluateJavaScript(script);
    if (!enabled)
        settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    return result;
}

// A name from a page address that may become a file in the folder.
bool isPlainName(const QString& name)
{
    // A dot name, a separator or a control character would lead out of the folder or break the
    // path.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

// File names of one save, one per address: an address keeps the name it got
// first; a name another address holds gets "(n)" before its extension.
class SaveNames {
public:
    QString nameFor(const QUrl& address, const QString& wanted, const char* generatedStem, const char* generatedSuffix)
    {
        // The fragment is dropped because it names a place within a resource: "a.svg#x" and
        // "a.svg" share one file.
        const QString key = address.toString(QUrl::RemoveFragment);
        const auto found = m_byAddress.find(key);
        if (found != m_byAddress.end())
            return found->second;
        // One counter serves both stems, so generated names may run "resource1", "frame2.html".
        QString name = isPlainName(wanted)
            ? wanted
            : QStringLiteral("%1%2%3").arg(QLatin1String(generatedStem)).arg(++m_generated).arg(QLatin1String(generatedSuffix));
        // With "logo.png" taken, the next address gets "logo(1).png" and the one after it
        // "logo(2).png". A dot in first place does not start an extension, so ".png" becomes
        // ".png(1)".
        if (m_taken.contains(name)) {
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            const QString stem = dot > 0 ? name.left(dot) : name;
            const QString extension = dot > 0 ? name.mid(dot) : QString();
            for (int n = 1;; ++n) {
                const QString candidate = QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(extension);
                if (!m_taken.contains(candidate)) {
                    name = candidate;
                    break;
                }
            }
        }
        m_taken.insert(name);
        m_byAddress.emplace(key, name);
        return name;
    }

private:
    std::map<QString, QString> m_byAddress;
    QSet<QString> m_taken;
    int m_generated = 0;
};

// Appends a parent before its children. saveWithResources relies on this: the main frame comes
// first, and a frame's file name is settled by the parent that refers to it.
void allFrames(QWebFrame* frame, QList<QWebFrame*>& out)
{
    out.append(frame);
    for (QWebFrame* child : frame->childFrames())
        allFrames(child, out);
}

} // namespace

PageSaver::PageSaver(QWebPage& page)
    : m_page(page)
{
}

bool PageSaver::savePageToFolder(const QString& folderIn, const QString& name, int type)
{
    const QString folder = folderIn.isEmpty() ? productDataDirectory() : folderIn;
    const QString path = joinPath(folder, name);
    if (path.isEmpty())
        return false;
    // 0 is markup only, 1 is text, 2 is markup with resources; another value writes nothing and
    // fails.
    switch (type) {
    case 0:
        return saveMarkup(path);
    case 1:
        return saveText(path);
    case 2:
        return saveWithResources(folder, name);
    default:
        return false;
    }
}

bool PageSaver::saveMarkup(const QString& path)
{
    QWebFrame* frame = m_page.mainFrame();
    if (!frame)
        return false;
    // This is the document as it stands now, with changes made by scripts, not the bytes first
    // received.
    return writeBytesToFile(path, kByteOrderMark + frame->toHtml().toUtf8());
}

bool PageSaver::saveText(const QString& path)
{
    QWebFrame* frame = m_page.mainFrame();
    if (!frame)
        return false;
    QByteArray buffer = kByteOrderMark;
    extractPageText(*frame, buffer, true);
    return writeBytesToFile(path, buffer);
}

bool PageSaver::requestImageResource(const QString& address)
{
    if (address.isEmpty())
        return false;
    QWebFrame* frame = m_page.currentFrame() ? m_page.currentFrame() : m_page.mainFrame();
    if (!frame || frame->documentElement().isNull() || !m_page.networkAccessManager())
        return false;
    // A relative address is resolved against the frame's base; what still has no scheme cannot be
    // requested.
    const QUrl url = frame->baseUrl().resolved(QUrl(address));
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    QNetworkRequest request(url);
    // The frame's own sub-resource request: its page keeps the bytes.
    request.setOriginatingObject(frame);
    request.setRawHeader("Accept", "image/png,image/svg+xml,image/*;q=0.8,*/*;q=0.5");
    if (!frame->url().isEmpty())
        request.setRawHeader("Referer", frame->url().toEncoded());
    QNetworkReply* reply = m_page.networkAccessManager()->get(request);
    if (!reply)
        return false;
    // Nobody here reads the reply, so it deletes itself once finished. True therefore means only
    // that the request was started, not that the image arrived.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return true;
}

void PageSaver::extractPageText(QWebFrame& frame, QByteArray& buffer, bool includeChildFrames)
{
    // Child frames are matched to the "F" operations by position, each one taken once. Every call
    // has its own list, so nested frames do not disturb their parent's order.
    QList<QWebFrame*> children = includeChildFrames ? frame.childFrames() : QList<QWebFrame*>();
    auto lineBreak = [&buffer] {
        // Breaks do not pile up: the operations "Ta", "L", "L", "P", "Tb" give a, one line end,
        // one blank line, then b.
        if (!buffer.endsWith('\n'))
            buffer.append('\n');
    };
    const QVariantList ops = runScript(frame, PageSaveScripts::textOperations()).toList();
    for (const QVariant& item : ops) {
        const QString op = item.toString();
        if (op.isEmpty())
            continue;
        switch (op.at(0).unicode()) {
        case 'T':
            buffer.append(op.mid(1).toUtf8());
            break;
        case 'L':
            lineBreak();
            break;
        case 'P':
            lineBreak();
            buffer.append('\n');
            break;
        case 'F':
            // An iframe beyond the known children, or any iframe when child frames are excluded,
            // adds nothing.
            if (!children.isEmpty()) {
                lineBreak();
                extractPageText(*children.takeFirst(), buffer, true);
            }
            break;
        default:
            break;
        }
    }
}

bool PageSaver::saveWithResources(const QString& folder, const QString& name)
{
    QWebFrame* main = m_page.mainFrame();
    if (!main)
        return false;
    // "page.html" gets its resources in "page_html" next to it, and the markup refers to them as
    // "./page_html/logo.png". Replacing the dots keeps the folder from having the same path as a
    // file whose name has an extension.
    QString resourceFolder = name.trimmed();
    resourceFolder.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (!isPlainName(resourceFolder))
        return false;
    const QString prefix = QStringLiteral("./") + resourceFolder;
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString directory = base + resourceFolder + QLatin1Char('/');

    // Shared by all frames, so a resource used in several of them has one name and one file.
    SaveNames names;
    QList<QWebFrame*> frames;
    allFrames(main, frames);
    for (QWebFrame* frame : frames) {
        // A child frame may not report its address yet; its request or base holds it.
        QUrl frameUrl = frame->url();
        if (frameUrl.isEmpty())
            frameUrl = frame->requestedUrl();
        if (frameUrl.isEmpty())
            frameUrl = frame->baseUrl();
        // Names for every resource value of this frame, by its address.
        QJsonObject mapping;
        QList<QPair<QUrl, QString>> resources;
        const QVariantList found = runScript(*frame, PageSaveScripts::resourceAttributes()).toList();
        for (const QVariant& entry : found) {
            const QVariantList pair = entry.toList();
            if (pair.size() != 2)
                continue;
            const QString value = pair.at(0).toString();
            const bool isFrame = pair.at(1).toString() == QLatin1String("iframe") || pair.at(1).toString() == QLatin1String("frame");
            // Only the lookup address is trimmed and resolved; the mapping below keeps the raw
            // value, because serialise searches for it exactly as written.
            const QUrl address = frameUrl.resolved(QUrl(value.trimmed()));
            const QString file = names.nameFor(address, fileNameOfAddress(value), isFrame ? "frame" : "resource", isFrame ? ".html" : "");
            mapping.insert(QLatin1Char('~') + value, prefix + QLatin1Char('/') + file);
            resources.append({ address, file });
        }
        const QString markup = runScript(*frame, PageSaveScripts::serialise(QString::fromUtf8(QJsonDocument(mapping).toJson(QJsonDocument::Compact)))).toString();
        const QByteArray content = kByteOrderMark + markup.toUtf8();

        QString target;
        if (frame == main) {
            target = base + name;
        } else {
            // When the frame's address is the one its parent's src resolved to, this returns the
            // name given then, so the parent's reference leads to this file.
            target = directory + names.nameFor(frameUrl, fileNameOfAddress(frameUrl.toString()), "frame", ".html");
        }
        // The folder must exist before any file goes into it. A main page without resources does
        // not create one for itself.
        if (!resources.isEmpty() && !QDir().mkpath(directory))
            return false;
        if (frame != main && !QDir(directory).exists() && !QDir().mkpath(directory))
            return false;
        const bool written = writeBytesToFile(target, content);
        if (frame == main && !written)
            return false; // a save without its page is no save
        if (!m_resourceBytes)
            continue;
        for (const auto& [address, file] : resources) {
            // For an iframe's address these are its raw bytes. The frame's own turn comes later in
            // the loop and replaces them with its serialised markup when both have the same name.
            const QByteArray bytes = m_resourceBytes(address);
            if (!bytes.isEmpty())
                writeBytesToFile(directory + file, bytes); // best effort
        }
    }
    return true;
}

bool PageSaver::writeBytesToFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    return writeWholeFile(path, bytes);
}

// Cuts the query and keeps what follows the last slash: "img/a.png?v=2" gives "a.png". An address
// ending in a slash gives an empty name, for which nameFor generates one.
QString PageSaver::fileNameOfAddress(const QString& address)
{
    QString s = address;
    const int query = s.indexOf(QLatin1Char('?'));
    if (query >= 0)
        s.truncate(query);
    // File addresses may be written with backslashes, which would otherwise leave the whole path
    // as the name.
    if (s.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}
