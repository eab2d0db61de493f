/*
 * Turns a buffered feed into one UTF-8 HTML page. feed() gathers bytes up to the cap, and finish()
 * parses them with libxml2, walks the tree with Writer and gives back the whole page, so there is
 * nothing to show before finish(). Element tags are not copied: their text is escaped and joined,
 * and only link elements gain an anchor. A body without a root element is shown as preformatted
 * text instead.
 */
#include "hooks/documents/RssTranscoder.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QString>

namespace {

// Escapes angle brackets, ampersands and double quotes, so the result fits both body text and the
// double-quoted attributes written here. UTF-8 matches the page's meta charset.
QByteArray escapedText(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QString nodeText(const xmlNode* node)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST ""));
}

bool isTextNode(const xmlNode* node)
{
    return node && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE);
}

class Writer {
public:
    Writer(const QUrl& feed, QByteArray& out)
        : m_feed(feed)
        , m_out(out)
    {
    }

    // Takes the first node of a sibling list, not a parent; null, as for an empty element, writes
    // nothing.
    void writeChildren(const xmlNode* node, int depth)
    {
        for (const xmlNode* child = node; child; child = child->next)
            write(child, depth);
    }

private:
    // The link's address, or empty when it gives none.
    QString linkAddress(const xmlNode* element) const
    {
        // Exactly "link": no prefix, same case.
        if (element->ns && element->ns->prefix)
            return QString();
        if (xmlStrcmp(element->name, BAD_CAST "link") != 0 || !isTextNode(element->children))
            return QString();
        const QString address = nodeText(element->children).trimmed();
        // Resolving is only for the check: "/news/1" takes the feed's scheme and can pass, while
        // "mailto:x" keeps its own and fails.
        const QUrl resolved = m_feed.resolved(QUrl(address));
        const QString scheme = resolved.scheme().toLower();
        // A feed never ran as a page: only web addresses become links.
        if (address.isEmpty() || !resolved.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return QString();
        // Returned as written; a relative address works because finish() makes the feed's address
        // the page's base.
        return address;
    }

    void write(const xmlNode* node, int depth)
    {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            m_out += escapedText(nodeText(node));
            break;
        case XML_ELEMENT_NODE: {
            // Deeply nested input is flattened, not recursed into without end.
            if (depth > 256)
                return;
            const QString address = linkAddress(node);
            if (!address.isEmpty())
                m_out += "<a rel=\"noreferrer\" href=\"" + escapedText(address) + "\">";
            writeChildren(node->children, depth + 1);
            if (!address.isEmpty())
                m_out += "</a>";
            break;
        }
        default:
            // Comments, processing instructions, entity references, DTD nodes.
            break;
        }
    }

    const QUrl& m_feed;
    QByteArray& m_out;
};

} // namespace

RssTranscoder::RssTranscoder(const QUrl& feedAddress, const QByteArray& charset)
    : m_feed(feedAddress)
    , m_charset(charset.trimmed())
{
}

void RssTranscoder::feed(const QByteArray& bytes)
{
    // m_body never grows past the cap, so room is never negative; once it is 0, left(0) adds
    // nothing.
    const int room = kBodyCap - m_body.size();
    if (bytes.size() > room)
        m_truncated = true;
    m_body += bytes.left(room);
}

QByteArray RssTranscoder::finish()
{
    QByteArray out = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><base href=\"";
    out += escapedText(m_feed.toString(QUrl::FullyEncoded)) + "\"></head><body>";
    // No network, no DTD, no entity substitution; errors only recovered from.
    const int options = XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // A null encoding lets libxml2 detect it from the byte order mark or the XML declaration; a
    // given charset overrides the declaration.
    xmlDoc* doc = xmlReadMemory(m_body.constData(), m_body.size(), m_feed.toString().toUtf8().constData(),
        m_charset.isEmpty() ? nullptr : m_charset.constData(), options);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (root)
        Writer(m_feed, out).writeChildren(root, 0);
    // The nodes belong to doc, so it is freed only after the walk; from here on root is just
    // tested for null.
    if (doc)
        xmlFreeDoc(doc);
    if (!root) {
        // Not XML at all: its text, so nothing is lost from view.
        out += "<pre>" + escapedText(QString::fromUtf8(m_body)) + "</pre>";
    }
    out += "</body></html>";
    m_body.clear();
    return out;
}

QByteArray RssTranscoder::transcode(const QByteArray& body, const QUrl& feedAddress, const QByteArray& charset)
{
    RssTranscoder transcoder(feedAddress, charset);
    transcoder.feed(body);
    return transcoder.finish();
}
