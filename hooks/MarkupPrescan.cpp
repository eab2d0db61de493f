/*
 * Looks for signs of a mobile page in the first bytes of a document. feed() gathers bytes up to
 * the limit and runs scan() over the whole buffer again each time, so a tag split between two
 * chunks needs no saved position. The result can only turn from false to true, which makes the
 * repeated reading harmless. The scan ends at a complete body tag or a full buffer, and later
 * bytes are ignored.
 */
#include "hooks/MarkupPrescan.h"

#include <QHash>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The attributes of a tag from just after its name to its '>'; names lower case.
QHash<QByteArray, QByteArray> attributesOf(const QByteArray& text, int from, int end, QHash<QByteArray, bool>& present)
{
    // An attribute without "=" and one with an empty value both give an empty value here; the
    // second table tells them apart.
    QHash<QByteArray, QByteArray> out;
    int i = from;
    while (i < end) {
        while (i < end && (isSpace(text[i]) || text[i] == '/'))
            ++i;
        const int nameStart = i;
        while (i < end && !isSpace(text[i]) && text[i] != '=' && text[i] != '/')
            ++i;
        const QByteArray name = text.mid(nameStart, i - nameStart).toLower();
        while (i < end && isSpace(text[i]))
            ++i;
        QByteArray value;
        bool hasValue = false;
        if (i < end && text[i] == '=') {
            hasValue = true;
            ++i;
            while (i < end && isSpace(text[i]))
                ++i;
            if (i < end && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i++];
                const int valueStart = i;
                while (i < end && text[i] != quote)
                    ++i;
                value = text.mid(valueStart, i - valueStart);
                if (i < end)
                    ++i;
            } else {
                const int valueStart = i;
                // An unquoted value runs to the next space and keeps its slashes, so
                // content=application/xhtml+xml is read whole, while a slash ends a name.
                while (i < end && !isSpace(text[i]))
                    ++i;
                value = text.mid(valueStart, i - valueStart);
            }
        }
        // The name is empty only at a stray "=" or at the end of the tag; whatever value was read
        // is dropped.
        if (name.isEmpty()) {
            ++i;
            continue;
        }
        // The first of two attributes with the same name wins, as in HTML parsing.
        if (!out.contains(name)) {
            out.insert(name, value);
            present.insert(name, hasValue);
        }
    }
    return out;
}

} // namespace

bool MarkupPrescan::metaMarksMobilePage(const QString& name, const QString& httpEquiv, const QString& content, bool hasContent)
{
    // A meta without a content attribute never counts, not even "MobileOptimized"; an empty
    // content is enough for that one.
    if (!hasContent)
        return false;
    if (name.compare(QLatin1String("MobileOptimized"), Qt::CaseInsensitive) == 0)
        return true;
    return httpEquiv.compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0
        && (content.contains(QLatin1String("application/xhtml+xml")) || content.contains(QLatin1String("application/vnd.wap.xhtml+xml")));
}

bool MarkupPrescan::doctypeMarksMobilePage(const QString& publicId)
{
    return publicId.contains(QLatin1String("XHTML Mobile"), Qt::CaseInsensitive);
}

bool MarkupPrescan::feed(const QByteArray& bytes)
{
    if (m_done)
        return false;
    // With 16000 bytes held, only 384 more are taken. The difference stays positive because a full
    // buffer sets m_done, and feed() then returns before reaching this line.
    m_head.append(bytes.left(kLimit - m_head.size()));
    scan();
    return !m_done;
}

void MarkupPrescan::scan()
{
    const QByteArray& text = m_head;
    const int size = text.size();
    int i = 0;
    while (i < size) {
        const int open = text.indexOf('<', i);
        if (open < 0)
            break;
        // Comments are skipped whole so that a meta inside one does not count. One that is still
        // open stops the scan until more bytes bring its end.
        if (text.mid(open, 4) == "<!--") {
            const int close = text.indexOf("-->", open + 4);
            if (close < 0) {
                break;
            }
            i = close + 3;
            continue;
        }
        const int close = text.indexOf('>', open + 1);
        if (close < 0) {
            break;
        }
        int nameEnd = open + 1;
        while (nameEnd < close && !isSpace(text[nameEnd]) && text[nameEnd] != '/')
            ++nameEnd;
        const QByteArray tag = text.mid(open + 1, nameEnd - open - 1).toLower();
        // Counts only once the tag's ">" has arrived; until then the scan stays open.
        if (tag == "body") {
            m_done = true;
            return;
        }
        if (tag == "!doctype") {
            const QByteArray inner = text.mid(nameEnd, close - nameEnd);
            const int publicAt = inner.toUpper().indexOf("PUBLIC");
            if (publicAt >= 0) {
                // Six is the length of "PUBLIC". In ' PUBLIC "id"' the word is at 1, so q starts
                // at 7 and moves over the space to the quote at 8. Only the search uses the
                // upper-case copy; the id keeps its case.
                int q = publicAt + 6;
                while (q < inner.size() && isSpace(inner[q]))
                    ++q;
                if (q < inner.size() && (inner[q] == '"' || inner[q] == '\'')) {
                    const int end = inner.indexOf(inner[q], q + 1);
                    // Without a closing quote the length is -1, which takes everything up to the
                    // end of the doctype.
                    const QByteArray id = inner.mid(q + 1, end < 0 ? -1 : end - q - 1);
                    m_mobile = m_mobile || doctypeMarksMobilePage(QString::fromLatin1(id));
                }
            }
        } else if (tag == "meta") {
            QHash<QByteArray, bool> present;
            const auto attributes = attributesOf(text, nameEnd, close, present);
            m_mobile = m_mobile
                || metaMarksMobilePage(QString::fromLatin1(attributes.value("name")), QString::fromLatin1(attributes.value("http-equiv")),
                    QString::fromLatin1(attributes.value("content")), present.value("content"));
        }
        i = close + 1;
    }
    // Only what the limit cut off is left unread.
    if (size >= kLimit)
        m_done = true;
}
