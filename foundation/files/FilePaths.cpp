/*
 * Edits path strings in place or by copy without asking the file system whether anything exists.
 */
#include "foundation/files/FilePaths.h"

void normalizeSlashes(QString& path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool hasTrailingSlash(const QString& path)
{
    return !path.isEmpty() && path.endsWith(QLatin1Char('/'));
}

void stripTrailingSlash(QString& path)
{
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
}

void ensureTrailingSlash(QString& path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
}

void joinPath(QString& base, const QString& relative)
{
    QString rest = relative;
    normalizeSlashes(base);
    normalizeSlashes(rest);
    // "/a" joined with "\\b\c" gives "/a/b/c". An empty base becomes "/", which makes the result
    // absolute.
    int lead = 0;
    while (lead < rest.size() && rest.at(lead) == QLatin1Char('/'))
        ++lead;
    rest.remove(0, lead);
    ensureTrailingSlash(base);
    base.append(rest);
}

QString normalizeFilePath(const QString& path)
{
    if (path.isNull())
        return QStringLiteral("");
    QString result = path;
    normalizeSlashes(result);
    if (result.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        result.remove(0, 7);
    return result;
}

QByteArray nativePath(const QString& path)
{
    return path.toUtf8();
}
