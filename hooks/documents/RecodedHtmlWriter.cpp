/*
 * Writes the tokens of a recoded page as HTML bytes in the page's charset. write() needs the
 * tokens in document order, because it remembers between calls which raw text element is open and
 * whether the charset is settled. Text and attribute values go through encode(), where a character
 * the charset lacks becomes an escape suited to markup, script or style. Until a charset is
 * accepted from the response or a meta tag, the converter is US-ASCII and everything beyond ASCII
 * is written as escapes.
 */
#include "hooks/documents/RecodedHtmlWriter.h"

#include "hooks/documents/RecodedCharsetSniff.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <QtDebug>

namespace {

// Labels the engine reads as another encoding than ICU's same name would.
QByteArray engineEncodingName(const QByteArray& label)
{
    // Trimmed and lowercased first, so " GB2312" is compared as "gb2312" and comes back as "GBK".
    const QByteArray l = label.trimmed().toLower();
    if (l == "gb2312" || l == "gb_2312-80" || l == "csgb2312" || l == "chinese" || l == "x-gbk" || l == "iso-ir-58")
        return "GBK";
    // The two differ in the bytes 0x80..0x9F: a Latin-1 converter writes U+0085 as 0x85, which a
    // windows-1252 reader takes for an ellipsis.
    if (l == "iso-8859-1" || l == "latin1" || l == "l1" || l == "us-ascii" || l == "ascii" || l == "iso8859-1")
        return "windows-1252";
    if (l == "big5-hkscs")
        return "Big5-HKSCS";
    return l;
}

// Expects a lowercase name. An HTML parser reads noscript content as plain text only while scripts
// are on, hence the flag.
bool isRawTextName(const QString& name, bool scripts)
{
    static const char* names[] = {"script", "style", "xmp", "iframe", "noembed", "noframes"};
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return scripts && name == QLatin1String("noscript");
}

// Every character is looked at once, so the ampersand of an added entity isn't escaped again.
// Double quotes matter only in attributes, whose values writeStartTag puts between them; angle
// brackets matter only in text.
QString escaped(const QString& text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == 0)
            continue; // the engine's tokenizer drops it anyway
        if (c.isSurrogate()) {
            out.append(c); // paired surrogates pass; lone ones are mended below
            continue;
        }
        if (u == '&')
            out.append(QLatin1String("&amp;"));
        else if (attribute && u == '"')
            out.append(QLatin1String("&quot;"));
        else if (!attribute && u == '<')
            out.append(QLatin1String("&lt;"));
        else if (!attribute && u == '>')
            out.append(QLatin1String("&gt;"));
        else
            out.append(c);
    }
    return out;
}

// Lone surrogates become U+FFFD, so every converter sees well-formed text.
QString wellFormed(const QString& text)
{
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A valid pair is stepped over as a whole; otherwise its low half would be met alone in
        // the next round and replaced.
        if (c.isHighSurrogate() && i + 1 < out.size() && QChar(out[i + 1]).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            out[i] = QChar(0xFFFD);
    }
    return out;
}

} // namespace

// A usable response charset settles the matter, and meta tags are no longer searched. With none,
// or one that useCharset rejects, the page starts in US-ASCII and a meta tag can still change
// that.
RecodedHtmlWriter::RecodedHtmlWriter(const QByteArray& responseCharset, bool scriptsEnabled)
    : m_scriptsEnabled(scriptsEnabled)
{
    if (!responseCharset.trimmed().isEmpty() && useCharset(responseCharset))
        m_charsetDone = true;
    if (!m_converter) {
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open("US-ASCII", &status);
    }
}

RecodedHtmlWriter::~RecodedHtmlWriter()
{
    if (m_converter)
        ucnv_close(m_converter);
}

// The new converter takes over only after it has passed each check. On failure the old converter
// and m_charset stay as they were, so writing can go on.
bool RecodedHtmlWriter::useCharset(const QByteArray& label)
{
    const QByteArray name = engineEncodingName(label);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name.constData(), &status);
    if (U_FAILURE(status) || !converter) {
        qWarning("recoded page: charset \"%s\" is unknown; the page stays ASCII", name.constData());
        return false;
    }
    // Only a charset that writes ASCII as ASCII keeps the markup readable.
    static const char16_t probe[] = u"<a b=\"&'\"/>;";
    char bytes[32];
    status = U_ZERO_ERROR;
    // The probe has 12 characters and must come out as the same 12 bytes. UTF-16LE gives 24 and is
    // turned down.
    const int32_t n = ucnv_fromUChars(converter, bytes, sizeof bytes, reinterpret_cast<const UChar*>(probe),
        int32_t(std::size(probe) - 1), &status);
    if (U_FAILURE(status) || n != int32_t(std::size(probe) - 1) || QByteArray(bytes, n) != "<a b=\"&'\"/>;") {
        ucnv_close(converter);
        return false;
    }
    if (m_converter)
        ucnv_close(m_converter);
    m_converter = converter;
    m_charset = name;
    return true;
}

void RecodedHtmlWriter::encode(const QString& input, Context context, QByteArray& out)
{
    if (input.isEmpty() || !m_converter)
        return;
    const QString text = wellFormed(input);
    const char* escape = UCNV_ESCAPE_XML_DEC;
    if (context == Context::Script)
        escape = UCNV_ESCAPE_JAVA;
    else if (context == Context::Style)
        escape = UCNV_ESCAPE_CSS2;
    UErrorCode status = U_ZERO_ERROR;
    // Set on every call, because the context changes from one string to the next and useCharset
    // may have put in a new converter.
    ucnv_setFromUCallBack(m_converter, UCNV_FROM_U_CALLBACK_ESCAPE, escape, nullptr, nullptr, &status);
    ucnv_resetFromUnicode(m_converter);
    // Escapes are at most 10 bytes per unit; a multi-byte charset at most 4.
    QByteArray buffer(text.size() * 12 + 16, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(m_converter, buffer.data(), buffer.size(),
        reinterpret_cast<const UChar*>(text.utf16()), text.size(), &status);
    // A failed conversion drops the whole string and leaves out as it was.
    if (U_FAILURE(status))
        return;
    out.append(buffer.constData(), n);
}

// Tag names are written without escaping, so a space or an angle bracket in one would change the
// markup around it. The first character has to be an ASCII letter, or an HTML parser wouldn't see
// a tag at all.
bool RecodedHtmlWriter::isValidTagName(const QString& name)
{
    if (name.isEmpty() || !name[0].isLetter() || name[0].unicode() > 0x7F)
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_' || u == ':' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

// Narrower than HTML itself: only printable ASCII passes, so toLatin1 in writeStartTag loses
// nothing. A name that fails costs the attribute, not the tag.
bool RecodedHtmlWriter::isValidAttributeName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u >= 0x7F || u == '"' || u == '\'' || u == '<' || u == '>' || u == '/' || u == '=')
            return false;
    }
    return true;
}

void RecodedHtmlWriter::writeStartTag(const RecodedToken& token, QByteArray& out)
{
    out.append('<');
    out.append(token.name.toLatin1());
    for (const auto& attribute : token.attributes) {
        if (!isValidAttributeName(attribute.name))
            continue;
        out.append(' ');
        out.append(attribute.name.toLatin1());
        out.append("=\"");
        encode(escaped(attribute.value, true), Context::Markup, out);
        out.append('"');
    }
    out.append('>');
}

// A parser doesn't decode entities in raw text, so escaped() can't be used here. A closing
// sequence gets a backslash before its slash instead, which a JavaScript string reads as the same
// text.
void RecodedHtmlWriter::writeRawText(const QString& text, QByteArray& out)
{
    // Only "</" before the element's own name would end it early.
    QString safe;
    safe.reserve(text.size());
    const QString closer = QLatin1String("</") + m_rawTextElement;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('<') && text.midRef(i, closer.size()).compare(closer, Qt::CaseInsensitive) == 0) {
            safe.append(QLatin1String("<\\/"));
            // Skips the slash, which has just been written; the name after it is copied by the
            // following rounds.
            ++i;
            continue;
        }
        if (text[i].unicode() != 0)
            safe.append(text[i]);
    }
    Context context = Context::OtherRawText;
    if (m_rawTextElement == QLatin1String("script"))
        context = Context::Script;
    else if (m_rawTextElement == QLatin1String("style"))
        context = Context::Style;
    encode(safe, context, out);
}

// Start and end tags leave the switch by break and reach the charset search below; the other
// tokens return early, and so do tags with an invalid name, which are dropped.
void RecodedHtmlWriter::write(const RecodedToken& token, QByteArray& out)
{
    using Type = RecodedToken::Type;
    switch (token.type) {
    case Type::Character:
        if (!m_rawTextElement.isEmpty())
            writeRawText(token.data, out);
        else
            encode(escaped(token.data, false), Context::Markup, out);
        return;
    case Type::StartTag:
        if (!isValidTagName(token.name))
            return;
        writeStartTag(token, out);
        // An element that is already open stays in charge: a start tag inside raw text must not
        // change which end tag is waited for.
        if (m_rawTextElement.isEmpty() && isRawTextName(token.name.toLower(), m_scriptsEnabled))
            m_rawTextElement = token.name.toLower();
        break;
    case Type::EndTag:
        if (!isValidTagName(token.name))
            return;
        out.append("</");
        out.append(token.name.toLatin1());
        out.append('>');
        // Only the end tag of the open element brings back normal escaping.
        if (token.name.toLower() == m_rawTextElement)
            m_rawTextElement.clear();
        break;
    case Type::Doctype: {
        // Drops the characters that would close a quoted identifier or the doctype itself. The
        // name also loses its whitespace, since it stands unquoted and would end there.
        auto clean = [](const QString& s, bool name) {
            QString r;
            for (QChar c : s)
                if (c != QLatin1Char('"') && c != QLatin1Char('>') && c.unicode() != 0 && !(name && c.isSpace()))
                    r.append(c);
            return r;
        };
        QByteArray doctype = "<!DOCTYPE";
        const QString name = clean(token.name, true);
        if (!name.isEmpty()) {
            doctype.append(' ');
            encode(name, Context::Markup, doctype);
        }
        const QString pub = clean(token.publicIdentifier, false);
        const QString sys = clean(token.systemIdentifier, false);
        if (!pub.isEmpty()) {
            doctype.append(" PUBLIC \"");
            encode(pub, Context::Markup, doctype);
            doctype.append('"');
            if (!sys.isEmpty()) {
                doctype.append(" \"");
                encode(sys, Context::Markup, doctype);
                doctype.append('"');
            }
        } else if (!sys.isEmpty()) {
            doctype.append(" SYSTEM \"");
            encode(sys, Context::Markup, doctype);
            doctype.append('"');
        }
        doctype.append('>');
        out.append(doctype);
        return;
    }
    case Type::Uninitialized:
        return;
    }
    // Runs after the tag was written, so the added meta tag directly follows the declaring one; a
    // page that says gb2312 gets GBK there. What went out before is pure ASCII and stays readable,
    // as useCharset only accepts charsets that keep the probe's ASCII unchanged. sniffCharset sets
    // m_charsetDone even if the charset is then rejected, so only the first declaration counts.
    if (!m_charsetDone) {
        const QByteArray charset = recoded::sniffCharset(token, m_charsetDone);
        // The engine reads a content value only beside http-equiv: it is told
        // the charset in the form it always reads, so both sides agree.
        if (!charset.isEmpty() && useCharset(charset))
            out.append("<meta charset=\"" + m_charset + "\">");
    }
}
