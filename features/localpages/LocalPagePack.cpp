/*
 * Builds one message from a page's markup, title and pictures, then serializes and scrambles it
 * into the output. The markup is scanned as text but stored as the bytes given. Work stops at the
 * first picture that does not open, before the output is passed to anything.
 */
#include "features/localpages/LocalPagePack.h"

#include "net/codec/XorScrambler.h"
#include "services/proto/ResourceMessages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {
QByteArray titleOf(const QString& markup)
{
    static const QRegularExpression title(QStringLiteral("<title[^>]*>([^<]*)</title>"), QRegularExpression::CaseInsensitiveOption);
    return title.match(markup).captured(1).trimmed().toUtf8();
}
} // namespace

bool packLocalPage(const QByteArray& markup, const QString& pictureFolder, QByteArray& out, QString* error)
{
    Xhtml2 message;
    message.ptext.assign(markup);
    const QString text = QString::fromUtf8(markup);
    const QByteArray title = titleOf(text);
    if (!title.isEmpty())
        message.ptitle.assign(title);
    // The name ends at the first other character, so it holds no folder separator.
    static const QRegularExpression picture(QStringLiteral("ext:localimg:([A-Za-z0-9_.-]+)"));
    QSet<QString> seen;
    for (auto it = picture.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (seen.contains(match.captured(0)))
            continue;
        seen.insert(match.captured(0));
        QFile file(QDir(pictureFolder).filePath(match.captured(1)));
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("missing picture ") + file.fileName();
            return false;
        }
        PageImg* image = message.pimgs.add();
        // The whole address is the name, since LocalPageStore keeps a picture under it and looks
        // it up by the address the page asks for.
        image->iname.assign(match.captured(0).toUtf8());
        image->idata.assign(file.readAll());
    }
    QByteArray plain;
    if (!message.serializeToBytes(plain) || !XorScrambler::encode(plain.constData(), plain.size(), out)) {
        if (error)
            *error = QStringLiteral("no keys installed");
        return false;
    }
    return true;
}
