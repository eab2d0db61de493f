#pragma once
// The large local pages the benchmarks load: a plain <pre> document and a real
// document (Debian's python3.11-doc library pages, one after another, under
// the first page's head), each written to a size.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace benchpages {

inline const QString kDocRoot = QStringLiteral("/usr/share/doc/python3.11/html");

inline QByteArray preDocument(int bytes)
{
    QByteArray body = "<html><head><title>pre</title></head><body><pre>\n";
    int line = 0;
    while (body.size() < bytes - 40)
        body += "line " + QByteArray::number(line++) + ": the quick brown fox jumps over the lazy dog 0123456789\n";
    body += "</pre></body></html>\n";
    return body;
}

// Empty when the documentation is not installed.
inline QByteArray realDocument(int bytes)
{
    const QString library = kDocRoot + QStringLiteral("/library/");
    const QStringList names = QDir(library).entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name);
    if (names.isEmpty())
        return {};
    static const QRegularExpression scripts(QStringLiteral("<script[^>]*>.*?</script>"), QRegularExpression::DotMatchesEverythingOption);
    QByteArray head;
    QByteArray doc;
    for (int i = 0; doc.size() < bytes; i = (i + 1) % names.size()) {
        QFile f(library + names[i]);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(f.readAll());
        const int bodyStart = text.indexOf(QStringLiteral("<body"));
        const int bodyEnd = text.lastIndexOf(QStringLiteral("</body>"));
        if (bodyStart < 0 || bodyEnd < bodyStart)
            continue;
        if (head.isEmpty()) {
            QString h = text.left(bodyStart);
            h.remove(scripts);
            // Style sheets and images as the documentation has them.
            h.replace(QStringLiteral("<head>"), QStringLiteral("<head><base href=\"file://") + library + QStringLiteral("\">"));
            head = h.toUtf8() + "<body>\n";
            doc = head;
        }
        const int from = text.indexOf(QLatin1Char('>'), bodyStart) + 1;
        QString body = text.mid(from, bodyEnd - from);
        body.remove(scripts);
        doc += body.toUtf8();
    }
    doc.truncate(bytes - 20);
    // Cut at a tag boundary so the tail is not half a tag.
    doc.truncate(doc.lastIndexOf('<'));
    return doc + "\n</body></html>\n";
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Page {
    const char* label;
    bool real;
    int bytes;
};

inline const Page kLargePages[] = {
    { "100 KiB <pre>", false, 100 * 1024 }, { "1 MiB <pre>", false, 1 << 20 }, { "4 MiB <pre>", false, 4 << 20 }, { "8 MiB <pre>", false, 8 << 20 },
    { "100 KiB document", true, 100 * 1024 }, { "1 MiB document", true, 1 << 20 }, { "4 MiB document", true, 4 << 20 }, { "8 MiB document", true, 8 << 20 },
};

// Writes the page into the folder; its path, or empty when it cannot be made.
inline QString make(const QString& folder, const Page& page)
{
    const QString path = folder + QStringLiteral("/%1-%2.html").arg(page.real ? QStringLiteral("doc") : QStringLiteral("pre")).arg(page.bytes);
    if (QFile::exists(path))
        return path;
    return write(path, page.real ? realDocument(page.bytes) : preDocument(page.bytes)) ? path : QString();
}

} // namespace benchpages
